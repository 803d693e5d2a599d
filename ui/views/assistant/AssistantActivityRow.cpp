/*
 * Draws one activity entry as a tinted symbol, a summary over a one-line detail, and an Undo
 * button. The constructor builds the widgets once and hands over to setEntry(), which stores the
 * entry, redraws symbol and summary where they differ, and ends in refresh(). refresh() works from
 * the stored entry, the clock and the model, so it can run again by itself when only the time or
 * the undo state has moved on. A press on Undo sends the model the entry stored at that moment.
 */
#include "ui/views/assistant/AssistantActivityRow.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/PlainToolTip.h"

#include "core/values/RelativeTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int activitySymbolColumn = 18;
constexpr int activitySymbolSize = 16;
constexpr int summaryLines = 2;

// Wrapped text of at most two lines, the second cut with "…" when more would follow; the
// whole text stays the label's text, for tooltips and assistive technology.
class ActivitySummaryLabel final : public QLabel
{
public:
    ActivitySummaryLabel()
    {
        setTextFormat(Qt::PlainText);
        // The layout ignores the width hint, so a long summary cannot widen the row. Vertically
        // the size hint is the least height, which keeps the second line from being squeezed out.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        // Counts the same lines() that paintEvent() draws, so height and drawing agree: two lines
        // at a spacing of 17 without margins give 34. An empty text still counts as one line.
        return int(lines(width - contentsMargins().left() - contentsMargins().right()).size())
            * fontMetrics().lineSpacing()
            + contentsMargins().top() + contentsMargins().bottom();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // Before the first resize there is no width to wrap at, so QLabel's own hint stands in for
        // it.
        const int width = m_laidOutWidth > 0 ? m_laidOutWidth : QLabel::sizeHint().width();
        return {QLabel::sizeHint().width(), heightForWidth(width)};
    }

    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {0, fontMetrics().lineSpacing()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Only the width changes the wrapping. Asking for a new layout on a change of height too
        // would answer the very resize this label's own hint had caused.
        if (event->size().width() != m_laidOutWidth) {
            m_laidOutWidth = event->size().width();
            updateGeometry();
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        // Draws the lines itself instead of calling QLabel, which knows nothing of the two-line
        // limit.
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        const QStringList shown = lines(area.width());
        for (int i = 0; i < shown.size(); ++i) {
            const QRect line(area.left(), area.top() + i * fontMetrics().lineSpacing(),
                area.width(), fontMetrics().lineSpacing());
            painter.drawText(line, Qt::AlignLeading | Qt::AlignVCenter, shown[i]);
        }
    }

private:
    // The lines shown at `width`: the wrapped text, the last one elided where more follows.
    [[nodiscard]] QStringList lines(int width) const
    {
        QString whole = text();
        // Line breaks become spaces, so only the width decides where a line ends and a break in
        // the text cannot use up one of the two lines.
        whole.replace(u'\n', u' ').replace(u'\r', u' ');
        if (whole.isEmpty() || width <= 0)
            return {whole};
        QTextLayout layout(whole, font());
        layout.beginLayout();
        QStringList result;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The last permitted line takes all the remaining text, not just what the layout
            // fitted on it. With a limit of 2 this happens once one line is stored: elidedText()
            // returns a rest that fits unchanged and cuts a longer one with "…".
            if (result.size() == summaryLines - 1) {
                result.append(fontMetrics().elidedText(
                    whole.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            result.append(whole.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return result;
    }

    int m_laidOutWidth = 0;
};

} // namespace

AssistantActivityRow::AssistantActivityRow(const AssistantsModel::Activity &entry,
    AssistantsModel *model, Clock now, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_symbol(new QLabel)
    , m_summary(new ActivitySummaryLabel)
    , m_detail(new ElidingLabel)
    , m_undo(new QPushButton(tr("Undo")))
{
    setObjectName(QStringLiteral("activityRow"));
    m_symbol->setFixedWidth(activitySymbolColumn);
    m_symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_summary->setObjectName(QStringLiteral("activitySummary"));
    m_detail->setObjectName(QStringLiteral("activityDetail"));
    m_detail->setFont(Appearance::calloutFont(m_detail->font()));
    Appearance::setTextColor(*m_detail, Appearance::secondaryTextColor(*m_detail));
    m_undo->setObjectName(QStringLiteral("undoDraft"));
    m_undo->setAccessibleName(tr("Undo"));
    m_undo->setToolTip(tr("Throw away this draft"));
    m_undo->setAutoDefault(false);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_summary);
    texts->addWidget(m_detail);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(10);
    // Level with the summary's first line.
    const int symbolTop = std::max(0, (fontMetrics().lineSpacing() - activitySymbolSize) / 2);
    m_symbol->setContentsMargins(0, symbolTop, 0, 0);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addWidget(m_undo, 0, Qt::AlignVCenter);

    // The outcome comes back through the model's message and log.
    connect(m_undo, &QPushButton::clicked, this, [this] { (void)m_model->undo(m_entry); });
    // Comes last, because it fills the widgets set up above and asks the model about the entry.
    setEntry(entry);
}

AssistantActivityRow::Symbol AssistantActivityRow::symbol(const AssistantsModel::Activity &entry)
{
    // Failure is tested first, so a failed entry shows the failure symbol even when it counts as
    // the user's own.
    if (entry.failed)
        return Symbol::failed;
    return AssistantsModel::isYours(entry) ? Symbol::undone : Symbol::assistant;
}

QString AssistantActivityRow::symbolName(Symbol symbol)
{
    switch (symbol) {
    case Symbol::failed: return QStringLiteral("exclamationmark-circle");
    case Symbol::undone: return QStringLiteral("arrow-uturn-backward");
    case Symbol::assistant: return Icons::bundledName(Icons::Symbol::sparkles);
    }
    return {};
}

void AssistantActivityRow::setEntry(const AssistantsModel::Activity &entry)
{
    // Must run before m_entry is replaced, as it compares the old entry with the new. On the first
    // call the missing pixmap settles it, so the still unset m_entry is not consulted.
    const bool symbolChanged = m_symbol->pixmap().isNull() || symbol(entry) != symbol(m_entry);
    m_entry = entry;
    if (symbolChanged) {
        const Symbol shown = symbol(entry);
        QIcon icon;
        // Undone and assistant entries keep the highlight colour; only a failure replaces it.
        QColor color = palette().color(QPalette::Highlight);
        switch (shown) {
        case Symbol::failed:
            icon = Icons::themedOrBundled(
                {QStringLiteral("emblem-important-symbolic")}, symbolName(shown));
            color = Appearance::tint(Appearance::Tint::orange, palette());
            m_symbol->setAccessibleName(tr("Failed"));
            break;
        case Symbol::undone:
            icon = Icons::themedOrBundled(
                {QStringLiteral("edit-undo-symbolic"), QStringLiteral("edit-undo")},
                symbolName(shown));
            m_symbol->setAccessibleName(tr("Undone"));
            break;
        case Symbol::assistant:
            icon = Icons::symbol(Icons::Symbol::sparkles);
            m_symbol->setAccessibleName(tr("Assistant"));
            break;
        }
        m_symbol->setPixmap(Icons::tinted(icon, color)
                                .pixmap(QSize(activitySymbolSize, activitySymbolSize),
                                    devicePixelRatioF()));
    }
    // Text, accessible name and tooltip change together, and an unchanged summary causes no new
    // layout.
    if (m_summary->text() != entry.summary) {
        m_summary->setText(entry.summary);
        m_summary->setAccessibleName(entry.summary);
        // The whole summary where two lines cut it.
        m_summary->setToolTip(PlainToolTip::of(entry.summary));
    }
    refresh();
}

void AssistantActivityRow::refresh()
{
    // A log written before names were kept on one line may still hold a line break.
    const QString name
        = AssistantsModel::isYours(m_entry) ? tr("You") : AssistantsModel::shownName(m_entry.assistant);
    QString detail = name + QStringLiteral(" · ")
        + RelativeTime::phrase(m_entry.date, m_now(), locale());
    // Undo would throw the user's own changes away: the row says why it has none.
    if (m_model->changedByUserSince(m_entry))
        detail += QStringLiteral(" · ") + tr("You changed it since");
    // Repeated refreshes often yield the same phrase; the label is then left alone.
    if (m_detail->text() != detail) {
        m_detail->setText(detail);
        m_detail->setAccessibleName(detail);
    }
    // A null draft means there is nothing to undo. The button is touched only when its state is
    // wrong: hidden while undoable, or shown while not. isHidden() is asked rather than
    // isVisible(), which is also false while the window itself is not shown.
    const bool undoable = m_model->undoableDraft(m_entry) != nullptr;
    if (m_undo->isHidden() == undoable)
        m_undo->setHidden(!undoable);
}

#include "moc_AssistantActivityRow.cpp"
