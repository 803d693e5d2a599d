#pragma once

#include <QStyledItemDelegate>

// Draws the catalog table's cells: dimmed text where the table model marks a cell
// secondary, and under an item's name its details on one line in a smaller, dimmed font.
class CatalogCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Two lines of text, so rows with and without details are the same height.
    [[nodiscard]] static int rowHeight(const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
