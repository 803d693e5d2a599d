/*
 * Shows which invoices the recurring templates made, and keeps that note in step with the model
 * and the store. refresh() is the centre: it looks up the announced ids, keeps those that still
 * exist, builds the message and shows or hides the banner. It runs at construction, when the
 * model's announcement changes and, through follow(), once after a burst of document changes. The
 * full message stays in m_text, while the label gets a copy cut to its width, made again by
 * showMessage() whenever the label is resized.
 */
#include "ui/views/documents/MadeByRecurringBanner.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "core/model/Document.h"
#include "core/model/QuietFetch.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/values/PlainText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

namespace {

constexpr int kBannerSpacing = 10;
constexpr int kBannerHorizontalInset = 16;
constexpr int kBannerVerticalInset = 8;
constexpr qreal kBannerFillOpacity = 0.08;

// The text in at most `lines` lines of `width`, the last one elided at its end.
QString bannerLines(const QString &text, const QFont &font, int width, int lines)
{
    // Without a width no line can be laid out, so the text stays whole.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    int start = 0;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last line takes all the text that is left, not just what the layout would put there,
        // so that the elision shows that something was cut. With two lines, the first is wrapped
        // normally and the second is everything after it, elided if it is too wide.
        if (i == lines - 1) {
            shown.append(QFontMetrics(font).elidedText(text.mid(start), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at the wrap, but the start moves on by the untrimmed length;
        // otherwise the next line would repeat characters.
        shown.append(text.mid(start, line.textLength()).trimmed());
        start += line.textLength();
    }
    layout.endLayout();
    return shown.join(u'\n');
}

} // namespace

MadeByRecurringBanner::MadeByRecurringBanner(DocumentsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_icon(new QLabel(this))
    , m_message(new QLabel(this))
    , m_select(new QPushButton(tr("Select"), this))
    , m_dismiss(new QPushButton(tr("Dismiss"), this))
{
    setObjectName(QStringLiteral("madeByRecurringBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const QFont callout = Appearance::calloutFont(font());
    showIcon();
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(callout);
    // Ignored, so that the label's width comes from the layout and not from its text. The text is
    // cut to that width, and the two would otherwise depend on each other.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->installEventFilter(this);
    // Room for both lines is kept even when the message needs one, so the banner doesn't change
    // height as the text is cut again.
    m_message->setMinimumHeight(QFontMetrics(callout).lineSpacing() * maximumLines);
    m_select->setObjectName(QStringLiteral("selectMade"));
    m_select->setFont(callout);
    m_dismiss->setObjectName(QStringLiteral("dismissMade"));
    m_dismiss->setFont(callout);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(
        kBannerHorizontalInset, kBannerVerticalInset, kBannerHorizontalInset, kBannerVerticalInset);
    layout->setSpacing(kBannerSpacing);
    layout->addWidget(m_icon);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_select);
    layout->addWidget(m_dismiss);

    setVisible(false);
    if (!m_model)
        return;
    // Selects the ids that refresh() found, not the whole announcement, so deleted invoices aren't
    // among them.
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setSelection(QSet<QUuid>(m_invoices.cbegin(), m_invoices.cend()));
    });
    // Clears the model's announcement rather than hiding the banner here; hiding is left to
    // refresh(), which the model's signal calls.
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setMadeByRecurring({});
    });
    connect(
        m_model, &DocumentsModel::madeByRecurringChanged, this, &MadeByRecurringBanner::refresh);
    connect(m_model->context(), &Context::objectsDidChange, this, &MadeByRecurringBanner::follow);
    refresh();
}

QString MadeByRecurringBanner::message(const QStringList &numbers)
{
    QStringList isolated;
    for (const QString &number : numbers)
        isolated.append(PlainText::isolated(number));
    if (isolated.size() == 1)
        return tr("1 invoice was made from your recurring invoices: %1.").arg(isolated.first());
    // The count goes in first and the numbers last, so that a percent sign followed by a digit in
    // an invoice number isn't taken for a placeholder.
    return tr("%1 invoices were made from your recurring invoices: %2.")
        .arg(isolated.size())
        .arg(isolated.join(QStringLiteral(", ")));
}

void MadeByRecurringBanner::refresh()
{
    // Cleared first, so that a direct call also stands in for a refresh still waiting in the event
    // queue.
    m_refreshPending = false;
    m_invoices.clear();
    QStringList numbers;
    if (m_model && !m_model->madeByRecurring().isEmpty()) {
        const QList<QUuid> &made = m_model->madeByRecurring();
        QVariantList ids;
        for (const QUuid &id : made)
            ids.append(id);
        FetchRequest request;
        request.predicate = Predicate::in(QStringLiteral("uuid"), ids);
        // The fetch asks for no order, so its results are kept by id and the loop below goes
        // through the announcement again to restore its order.
        QHash<QUuid, QString> found;
        for (const Document *document : QuietFetch::all<Document>(m_model->context(), request))
            found.insert(document->uuid(), document->number());
        for (const QUuid &id : made) {
            const auto number = found.constFind(id);
            // Leaves out invoices that no longer exist and ids announced twice: for A, B, A with B
            // deleted, the banner names A once.
            if (number == found.cend() || m_invoices.contains(id))
                continue;
            m_invoices.append(id);
            numbers.append(*number);
        }
    }
    m_text = m_invoices.isEmpty() ? QString() : message(numbers);
    // Assistive technology gets the full message, not the lines cut for the label.
    m_message->setAccessibleName(m_text);
    showMessage();
    setVisible(!m_invoices.isEmpty());
}

// Queues one refresh however many document changes arrive before the event loop runs again. The
// banner is the call's context object, so the call is dropped if the banner is destroyed first.
void MadeByRecurringBanner::follow(const ObjectChanges &changes)
{
    if (m_refreshPending || !touchesEntities(changes, {Document::entityName}))
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh() may have run since this was queued; it cleared the flag, and
            // reading the invoices again would be wasted.
            if (m_refreshPending)
                refresh();
        },
        Qt::QueuedConnection);
}

void MadeByRecurringBanner::showIcon()
{
    // The icon is as tall as a line of the message's font, and its pixmap is made for the screen's
    // pixel ratio so that it stays sharp.
    const int side = QFontMetrics(Appearance::calloutFont(font())).height();
    const QIcon icon = Icons::tinted(Icons::bundled(QStringLiteral("recurring-circle-fill")),
        Appearance::tint(Appearance::Tint::blue, palette()));
    m_icon->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatioF()));
}

void MadeByRecurringBanner::showMessage()
{
    m_message->setText(
        bannerLines(m_text, m_message->font(), m_message->contentsRect().width(), maximumLines));
}

void MadeByRecurringBanner::changeEvent(QEvent *event)
{
    // The blue has a variant for dark windows.
    if (event->type() == QEvent::PaletteChange)
        showIcon();
    QWidget::changeEvent(event);
}

bool MadeByRecurringBanner::eventFilter(QObject *watched, QEvent *event)
{
    // The lines are cut again for each width the label gets.
    if (watched == m_message && event->type() == QEvent::Resize)
        showMessage();
    return QWidget::eventFilter(watched, event);
}

void MadeByRecurringBanner::paintEvent(QPaintEvent *)
{
    QColor fill = Appearance::tint(Appearance::Tint::blue, palette());
    fill.setAlphaF(kBannerFillOpacity);
    QPainter(this).fillRect(rect(), fill);
}

#include "moc_MadeByRecurringBanner.cpp"
