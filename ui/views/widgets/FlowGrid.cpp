/*
 * A layout whose height depends on its width, with the arithmetic for both measuring and placing
 * in arrange(). heightForWidth() runs it without touching the items and setGeometry() runs it to
 * place them, so the height promised matches the rows laid out. The layout owns the items in
 * m_items until takeAt() hands one over.
 */
#include "ui/views/widgets/FlowGrid.h"

#include <QWidget>

#include <algorithm>

FlowGrid::FlowGrid(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(gridSpacing);
}

FlowGrid::~FlowGrid()
{
    qDeleteAll(m_items);
}

int FlowGrid::columns(int width)
{
    // The last column needs no gap after it, so one gap is added to the width: 848 gives 864 / 216
    // = 4 columns, 847 gives 3. At least one, as arrange() divides by the result.
    return std::max(1, (width + gridSpacing) / (minimumColumnWidth + gridSpacing));
}

void FlowGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowGrid::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowGrid::itemAt(int index) const
{
    // Null for an index out of range, which is how Qt's loops over a layout find its end.
    return m_items.value(index);
}

QLayoutItem *FlowGrid::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowGrid::expandingDirections() const
{
    return Qt::Horizontal;
}

int FlowGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowGrid::minimumSize() const
{
    int height = 0;
    for (const QLayoutItem *item : m_items)
        height = std::max(height, item->minimumSize().height());
    return {minimumColumnWidth, height};
}

QSize FlowGrid::sizeHint() const
{
    const int width = 4 * minimumColumnWidth + 3 * gridSpacing;
    return {width, heightForWidth(width)};
}

void FlowGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowGrid::arrange(const QRect &rect, bool apply) const
{
    const int columnCount = columns(rect.width());
    const int columnWidth = (rect.width() - (columnCount - 1) * gridSpacing) / columnCount;
    int top = rect.top();
    int used = 0;
    for (qsizetype first = 0; first < m_items.size(); first += columnCount) {
        const qsizetype last = std::min<qsizetype>(first + columnCount, m_items.size());
        int rowHeight = 0;
        for (qsizetype index = first; index < last; ++index) {
            QLayoutItem *item = m_items[index];
            // The whole row is measured before any of it is placed, since its items share the
            // tallest one's height.
            rowHeight = std::max(rowHeight,
                item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                          : item->sizeHint().height());
        }
        if (apply) {
            for (qsizetype index = first; index < last; ++index) {
                const int left = rect.left() + int(index - first) * (columnWidth + gridSpacing);
                m_items[index]->setGeometry(QRect(left, top, columnWidth, rowHeight));
            }
        }
        top += rowHeight + gridSpacing;
        // Leaves out the gap after the last row: rows of 50 and 30 use 96, and no items use 0.
        used = top - gridSpacing - rect.top();
    }
    return used;
}

#include "moc_FlowGrid.cpp"
