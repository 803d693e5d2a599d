/*
 * Shows what the open document was made from, what was made from it, and a warning when an issued
 * document has unsaved changes. lines() works this out as plain values; refresh() compares them
 * with the ones on screen and rebuilds the rows through addLine() only when they differ. Links
 * carry a document's id instead of a pointer, and open() looks it up when the click is handled,
 * since the document may have gone by then.
 */
#include "ui/views/editor/RelatedDocumentsBanner.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/LinkButton.h"
#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DisplayStatus.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/store/Context.h"
#include "core/values/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSpacing = 6;

using Line = RelatedDocumentsBanner::Line;
using Link = RelatedDocumentsBanner::Link;

QString lowerTitle(DocumentKind kind)
{
    return title(kind).toLower();
}

// A recurring template is shown by its name, any other kind by its number.
Link linkTo(const Document &document)
{
    const QString title = document.kind() == DocumentKind::recurring
        ? RecurringTemplate::name(document)
        : document.number();
    return {title, document.uuid()};
}

// Gives no line when the document has no source. A credit note is said to correct its source,
// other kinds to be made from it.
std::optional<Line> sourceLine(const Document &document)
{
    const Document *source = document.sourceDocument();
    if (source == nullptr)
        return std::nullopt;
    Line line;
    line.kind = Line::Kind::source;
    line.text = document.kind() == DocumentKind::creditNote
        ? RelatedDocumentsBanner::tr("Corrects %1").arg(lowerTitle(source->kind()))
        : RelatedDocumentsBanner::tr("Made from %1").arg(lowerTitle(source->kind()));
    line.links = {linkTo(*source)};
    return line;
}

// Only saved documents: one made in this session and not yet saved is no link to follow.
QList<Document *> savedDerived(const Document &document)
{
    QList<Document *> derived = document.derivedDocuments();
    derived.removeIf([](const Document *made) { return made->objectID().isTemporaryID(); });
    return derived;
}

// Takes the list by value because sorting reorders it. All invoices share one line with a limited
// number of links: if madeShown were 3, five invoices would give three links and "and 2 more".
Line madeLine(QList<Document *> made)
{
    // Newest issue first; undated ones after every dated one; equal dates keep creation order.
    std::stable_sort(made.begin(), made.end(), [](const Document *a, const Document *b) {
        // Reached when at least one date is missing: a dated document goes before an undated one,
        // and two undated ones compare as equal, which leaves their order to the stable sort.
        if (!a->issueDate() || !b->issueDate())
            return a->issueDate().has_value() && !b->issueDate().has_value();
        return *a->issueDate() > *b->issueDate();
    });
    Line line;
    line.kind = Line::Kind::derived;
    line.text = made.size() == 1 ? RelatedDocumentsBanner::tr("Made 1 invoice:")
                                 : RelatedDocumentsBanner::tr("Made %1 invoices:").arg(made.size());
    for (qsizetype i = 0; i < made.size() && i < RelatedDocumentsBanner::madeShown; ++i)
        line.links.append(linkTo(*made[i]));
    if (made.size() > RelatedDocumentsBanner::madeShown) {
        line.trailing = RelatedDocumentsBanner::tr("and %1 more")
                            .arg(made.size() - RelatedDocumentsBanner::madeShown);
    }
    return line;
}

Line derivedLine(const Document &made)
{
    Line line;
    line.kind = Line::Kind::derived;
    line.text = made.kind() == DocumentKind::creditNote
        ? RelatedDocumentsBanner::tr("Credit note")
        : RelatedDocumentsBanner::tr("%1 made from it").arg(title(made.kind()));
    line.links = {linkTo(made)};
    return line;
}

// The icon is as tall as a line of the label's text, so it follows the font the banner sets for
// its children.
QLabel *iconLabel(const QIcon &icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int side = label->fontMetrics().height();
    label->setPixmap(icon.pixmap(side, side));
    return label;
}

// Plain text keeps characters that look like tags from being taken as rich text.
QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

RelatedDocumentsBanner::RelatedDocumentsBanner(
    DocumentSession *session, DocumentsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(model)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("relatedDocuments"));
    // Set before the first refresh(), because the labels made there inherit this font and the
    // icons are sized by it.
    setFont(Appearance::calloutFont(font()));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSpacing);
    connect(m_session, &DocumentSession::changed, this, &RelatedDocumentsBanner::refresh);
    // Needed although refresh() sets the visibility: with no lines to show, the new list equals
    // the empty m_shown and refresh() returns before it gets there.
    hide();
    refresh();
}

QList<Line> RelatedDocumentsBanner::lines(
    const DocumentSession &session, const QDateTime &today, const DayCalendar &calendar)
{
    const Document &document = *session.document();
    const std::optional<Line> source = sourceLine(document);
    const QList<Document *> derived = savedDerived(document);
    // The question goes to the session's whole context, so an unsaved change to another record in
    // it counts as well. Drafts don't warn.
    const bool warn
        = document.status() != DocumentStatus::draft && session.context()->hasChanges();
    if (!source && derived.isEmpty() && !warn)
        return {};

    QList<Line> result;
    if (source)
        result.append(*source);
    // A template sums up its invoices in one line; any other document gets a line for each
    // document made from it.
    if (document.kind() == DocumentKind::recurring) {
        result.append(madeLine(derived));
    } else {
        for (const Document *made : derived)
            result.append(derivedLine(*made));
    }
    if (warn) {
        Line line;
        line.kind = Line::Kind::warning;
        // The condition tests the stored status, but the word shown comes from displayStatus(),
        // which also takes today's date, so the two can differ.
        line.text = tr("This %1 is marked %2. If your client already has it, send the changed "
                       "version again.")
                        .arg(lowerTitle(document.kind()),
                            title(displayStatus(document, today, calendar), document.kind())
                                .toLower());
        result.append(line);
    }
    return result;
}

// The session may report changes often, and most leave the lines as they are; returning early then
// keeps the existing buttons, along with their focus.
void RelatedDocumentsBanner::refresh()
{
    if (!m_model)
        return;
    QList<Line> wanted = lines(*m_session, m_model->now(), m_model->calendar());
    if (wanted == m_shown)
        return;
    m_shown = std::move(wanted);
    // Takes the old rows apart by hand: deleting a layout doesn't delete the widgets in it, which
    // are children of the banner and would stay on screen. A stretch has no widget, and deleting
    // null does nothing.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *piece = row->takeAt(0)) {
                delete piece->widget();
                delete piece;
            }
        }
        delete item;
    }
    for (const Line &line : std::as_const(m_shown))
        addLine(line);
    setVisible(!m_shown.isEmpty());
}

void RelatedDocumentsBanner::addLine(const Line &line)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    m_column->addLayout(row);

    // The warning is the one line that wraps, so its icon is aligned to the top, beside the first
    // line of text. It has no links and ends here.
    if (line.kind == Line::Kind::warning) {
        row->addWidget(iconLabel(Icons::warning(*this), this), 0, Qt::AlignTop);
        QLabel *text = textLabel(line.text, this);
        text->setWordWrap(true);
        Appearance::setTextColor(*text, Appearance::warningColor());
        row->addWidget(text, 1);
        return;
    }

    const QColor secondary = Appearance::secondaryTextColor(*this);
    row->addWidget(iconLabel(Icons::bundled(line.kind == Line::Kind::source
                                     ? QStringLiteral("arrow-turn-up-left")
                                     : QStringLiteral("arrow-turn-down-right")),
        this));
    QLabel *text = textLabel(line.text, this);
    Appearance::setTextColor(*text, secondary);
    row->addWidget(text);
    for (const Link &link : line.links) {
        QPushButton *button = LinkButton::make(link.title, this);
        button->setAccessibleName(tr("Open %1").arg(PlainText::isolated(link.title)));
        // The id is copied into the handler, as the link belongs to a list that a later refresh()
        // replaces.
        connect(button, &QPushButton::clicked, this, [this, id = link.id] { open(id); });
        row->addWidget(button);
    }
    if (!line.trailing.isEmpty()) {
        QLabel *trailing = textLabel(line.trailing, this);
        Appearance::setTextColor(*trailing, secondary);
        row->addWidget(trailing);
    }
    // Takes up the spare width, so the texts and links stay together at the leading edge.
    row->addStretch(1);
}

void RelatedDocumentsBanner::open(const QUuid &id)
{
    // Opening may close this session and the editor with this banner: leave the click first.
    QMetaObject::invokeMethod(
        m_model.data(),
        [model = m_model, id] {
            // The guarded pointer is copied and the banner isn't captured, so the call can still
            // run after the banner is gone.
            if (!model)
                return;
            // The lookup happens only now; an id that no longer matches a document opens nothing.
            if (const Document *found = model->document(id))
                model->openRelated(*found);
        },
        Qt::QueuedConnection);
}

#include "moc_RelatedDocumentsBanner.cpp"
