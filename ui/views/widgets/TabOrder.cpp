#include "ui/views/widgets/TabOrder.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace TabOrder {

namespace {

bool takesTab(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

void addWidget(QWidget *widget, QList<QWidget *> &found);

// A grid or form lists its items in the order they were added; the page reads row by row.
QList<QLayoutItem *> itemsInReadingOrder(QLayout &layout)
{
    QList<std::tuple<int, int, QLayoutItem *>> placed;
    for (int i = 0; i < layout.count(); ++i) {
        int row = 0;
        int column = i;
        if (auto *grid = qobject_cast<QGridLayout *>(&layout)) {
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        } else if (auto *form = qobject_cast<QFormLayout *>(&layout)) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &row, &role);
            column = int(role);
        }
        placed.append({row, column, layout.itemAt(i)});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    QList<QLayoutItem *> items;
    for (const auto &each : placed)
        items.append(std::get<2>(each));
    return items;
}

void addLayout(QLayout &layout, QList<QWidget *> &found)
{
    for (QLayoutItem *item : itemsInReadingOrder(layout)) {
        if (!item)
            continue;
        if (QWidget *widget = item->widget())
            addWidget(widget, found);
        else if (QLayout *inner = item->layout())
            addLayout(*inner, found);
    }
}

void addWidget(QWidget *widget, QList<QWidget *> &found)
{
    if (widget->isWindow())
        return;
    if (takesTab(*widget))
        found.append(widget);
    if (QLayout *layout = widget->layout()) {
        addLayout(*layout, found);
    } else if (auto *splitter = qobject_cast<QSplitter *>(widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            addWidget(splitter->widget(i), found);
    } else if (auto *scroll = qobject_cast<QScrollArea *>(widget); scroll && scroll->widget()) {
        addWidget(scroll->widget(), found);
    }
}

// The stop that Tab reaches after `stop` and what lies inside it.
QWidget *nextStop(QWidget *stop)
{
    for (QWidget *next = stop->nextInFocusChain(); next && next != stop;
         next = next->nextInFocusChain()) {
        if (takesTab(*next) && !stop->isAncestorOf(next))
            return next;
    }
    return nullptr;
}

// The stop before `area` in its window's chain, taken whole where it lies inside another stop
// (a spin box's field), or null.
QWidget *stopBefore(QWidget &area)
{
    for (QWidget *previous = area.previousInFocusChain(); previous && previous != &area;
         previous = previous->previousInFocusChain()) {
        if (previous->isWindow())
            return nullptr;
        if (!takesTab(*previous) || area.isAncestorOf(previous))
            continue;
        while (previous->parentWidget() && !previous->parentWidget()->isWindow()
               && takesTab(*previous->parentWidget()))
            previous = previous->parentWidget();
        return previous;
    }
    return nullptr;
}

} // namespace

QList<QWidget *> stops(QWidget &area)
{
    QList<QWidget *> found;
    if (QLayout *layout = area.layout())
        addLayout(*layout, found);
    else
        addWidget(&area, found);
    found.removeAll(&area);
    return found;
}

void follow(QWidget &area)
{
    const QList<QWidget *> order = stops(area);
    if (order.isEmpty())
        return;
    QWidget *previous = stopBefore(area);
    for (QWidget *stop : order) {
        if (previous && nextStop(previous) != stop)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

} // namespace TabOrder
