#pragma once

#include <QStyledItemDelegate>

class QTableView;

// What the document and recurring lists' tables share: the table's set-up and the pieces of
// their two-line cells (a line, a smaller dimmed caption under it), which the client
// chooser's list draws with too.
class ListCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int cellInset = 6;
    static constexpr int lineSpacing = 1;

    // Whole rows, several at once, no grid, alternating rows, pixel scrolling, rows of one
    // fixed height, no row numbers, header labels lined up with the cells' text; the
    // columns' widths stay the caller's.
    static void setUpTable(QTableView *table, int rowHeight);

protected:
    // The cell's selection and alternating background, without its text.
    void paintBackground(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    [[nodiscard]] static bool isSelected(const QStyleOptionViewItem &option);
    // The caption's colour; on a selected row the selection's text colour.
    [[nodiscard]] static QColor secondaryColor(const QStyleOptionViewItem &option);
    // `text` in `rect`, cut off with "…" when it doesn't fit.
    static void drawLine(QPainter *painter, const QRect &rect, Qt::Alignment horizontal,
        const QString &text, const QFont &font, const QColor &color);
};
