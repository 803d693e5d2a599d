/*
 * Shows a report table read-only, with cells of one line or of a line with a caption below. The
 * model supplies texts and flags through its roles, and the delegate turns them into font, colour,
 * alignment and position. The view itself only sizes things: column widths are set once, when
 * columns first exist, while row heights are worked out again after each model reset, because they
 * depend on which cells have captions.
 */
#include "ui/views/reports/ReportTableView.h"

#include "ui/models/reports/ReportTableModel.h"
#include "ui/views/widgets/Appearance.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int reportCellInset = 6;

QColor reportRed(const QPalette &palette)
{
    return Appearance::tint(Appearance::Tint::red, palette);
}

// Draws a cell's line (semibold, red as asked) and its caption under it.
class ReportCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in two passes: the style draws the cell without its text, then the line and caption
    // are drawn by hand on top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // initStyleOption() may fill in a display text; left there, the style would draw it
        // underneath the delegate's own line.
        background.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        QFont font = option.font;
        if (index.data(ReportTableModel::boldRole).toBool())
            font.setWeight(QFont::DemiBold);
        const bool red = ReportTableModel::Tone(index.data(ReportTableModel::toneRole).toInt())
            == ReportTableModel::Tone::alert;
        const QColor color = red ? reportRed(option.palette) : option.palette.color(QPalette::Text);
        const Qt::Alignment horizontal = index.data(ReportTableModel::amountRole).toBool()
            ? Qt::AlignRight
            : Qt::AlignLeft;
        const QString line = index.data(ReportTableModel::lineRole).toString();
        const QString caption = index.data(ReportTableModel::captionRole).toString();
        // The inset comes off both sides, and the text is elided to what remains: a cell 100 px
        // wide leaves 88.
        const QRect area = option.rect.adjusted(reportCellInset, 0, -reportCellInset, 0);

        // The painter is shared with the cells drawn after this one, so the font and pen set below
        // must not leak out.
        painter->save();
        const QFontMetrics lineMetrics(font);
        if (caption.isEmpty()) {
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(area, int(horizontal | Qt::AlignVCenter),
                lineMetrics.elidedText(line, Qt::ElideRight, area.width()));
        } else {
            const QFont captionFont = Appearance::captionFont(option.font);
            const QFontMetrics captionMetrics(captionFont);
            // The line, a 1 px gap and the caption are centred as one block. With a 16 px line and
            // a 13 px caption the block is 30 px, so in a 44 px cell it starts 7 px down.
            const int height = lineMetrics.height() + 1 + captionMetrics.height();
            QRect first = area;
            first.setTop(area.top() + (area.height() - height) / 2);
            // setTop() keeps the bottom edge and so changes the height, which is why the height is
            // set after it.
            first.setHeight(lineMetrics.height());
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(first, int(horizontal | Qt::AlignVCenter),
                lineMetrics.elidedText(line, Qt::ElideRight, area.width()));
            QRect second = first;
            // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves the 1 px
            // gap: a line covering 7 to 22 puts the caption at 24.
            second.moveTop(first.bottom() + 2);
            second.setHeight(captionMetrics.height());
            painter->setFont(captionFont);
            painter->setPen(Appearance::secondaryTextColor(option.palette));
            painter->drawText(second, int(horizontal | Qt::AlignVCenter),
                captionMetrics.elidedText(caption, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }
};

} // namespace

// Copies the widths, so the caller's span need only last for this call.
ReportTableView::ReportTableView(
    ReportTableModel *model, std::span<const ColumnWidth> widths, int stretch, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_widths(widths.begin(), widths.end())
    , m_stretch(stretch)
{
    setModel(model);
    // The view doesn't take ownership of a delegate, so the parent is what deletes it.
    setItemDelegate(new ReportCellDelegate(this));
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows move within the table; Tab moves on to the next control.
    setTabKeyNavigation(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    horizontalHeader()->setFixedHeight(headerHeight);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Connected after setModel(), so the view's own reset handling runs before the sizes are set
    // here.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        fitColumns();
        fitRows();
    });
    // Covers a model that already holds a table; an empty one is fitted at its first reset with
    // columns.
    fitColumns();
    fitRows();
}

int ReportTableView::fittingHeight() const
{
    return headerHeight + rowHeight * m_model->rowCount();
}

QLabel *ReportTableView::explanation(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("reportExplanation"));
    // Text that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Appearance::calloutFont(label->font()));
    Appearance::setTextColor(*label, Appearance::secondaryTextColor(*label));
    label->setContentsMargins(16, 8, 16, 8);
    return label;
}

void ReportTableView::fitColumns()
{
    // Columns exist once the first table is set; later tables keep the user's widths.
    const int columns = m_model->columnCount();
    if (m_columnsFitted || columns == 0)
        return;
    // Set only once there are columns, so a call on an empty model doesn't use up the single
    // fitting.
    m_columnsFitted = true;
    std::vector<ColumnWidth> widths = m_widths;
    // Matches the widths to the table: with two widths and five columns the last three get
    // amountWidth, and surplus widths are dropped.
    widths.resize(size_t(columns), amountWidth);
    ColumnWidths::apply(horizontalHeader(), widths, m_stretch);
}

void ReportTableView::fitRows()
{
    // Two-line cells (a credit note's number) need room for the caption.
    const int twoLines = QFontMetrics(font()).height() + 1
        + QFontMetrics(Appearance::captionFont(font())).height() + 10;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        bool captioned = false;
        // Stops at the first caption found, since one is enough to make the row taller.
        for (int column = 0; column < m_model->columnCount() && !captioned; ++column)
            captioned = !m_model->index(row, column).data(ReportTableModel::captionRole).toString().isEmpty();
        // Plain rows are set too, as a row may have held a caption in the previous table.
        setRowHeight(row, captioned ? std::max(rowHeight, twoLines) : rowHeight);
    }
}

#include "moc_ReportTableView.cpp"
