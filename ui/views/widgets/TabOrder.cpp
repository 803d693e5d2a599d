#include "ui/views/widgets/TabOrder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <tuple>
#include <utility>

namespace TabOrder {

namespace {

bool takesTab(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

struct Walk
{
    QList<QWidget *> found;
    QSet<const QWidget *> seen;
};

void addWidget(QWidget *widget, Walk &walk);
void addInside(QWidget &widget, Walk &walk);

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
    if (auto *box = qobject_cast<QBoxLayout *>(&layout); box
        && (box->direction() == QBoxLayout::RightToLeft
            || box->direction() == QBoxLayout::BottomToTop))
        std::reverse(placed.begin(), placed.end());
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    QList<QLayoutItem *> items;
    for (const auto &each : placed)
        items.append(std::get<2>(each));
    return items;
}

void addLayout(QLayout &layout, Walk &walk)
{
    for (QLayoutItem *item : itemsInReadingOrder(layout)) {
        if (!item)
            continue;
        if (QWidget *widget = item->widget())
            addWidget(widget, walk);
        else if (QLayout *inner = item->layout())
            addLayout(*inner, walk);
    }
}

// What lies inside `widget`: its layout's items, a splitter's or scroll area's pages, then what
// a container places by hand (an overlay).
void addInside(QWidget &widget, Walk &walk)
{
    if (QLayout *layout = widget.layout()) {
        addLayout(*layout, walk);
    } else if (auto *splitter = qobject_cast<QSplitter *>(&widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            addWidget(splitter->widget(i), walk);
    } else if (auto *scroll = qobject_cast<QScrollArea *>(&widget); scroll && scroll->widget()) {
        addWidget(scroll->widget(), walk);
    } else if (takesTab(widget)) {
        // A control's own parts (a spin box's field) are its business.
        return;
    }
    for (QObject *child : widget.children()) {
        if (child->isWidgetType())
            addWidget(static_cast<QWidget *>(child), walk);
    }
}

void addWidget(QWidget *widget, Walk &walk)
{
    if (widget->isWindow() || walk.seen.contains(widget))
        return;
    walk.seen.insert(widget);
    // One that hands its focus on is no stop of its own; where it hands it is.
    if (takesTab(*widget) && !widget->focusProxy())
        walk.found.append(widget);
    addInside(*widget, walk);
}

// The widget Tab looks at after `widget`.
QWidget *nextTab(QWidget *widget)
{
    for (QWidget *next = widget->nextInFocusChain(); next && next != widget;
         next = next->nextInFocusChain()) {
        if (takesTab(*next))
            return next;
    }
    return nullptr;
}

// The stop a control that hands its focus on (a spin box's field, whose focus goes to the box)
// belongs to, else the stop holding it (a table's own parts), or null.
QWidget *ownerOf(QWidget &part, const QSet<const QWidget *> &listed)
{
    QWidget *owner = part.focusProxy();
    for (int depth = 0; owner && owner->focusProxy() && depth < 8; ++depth)
        owner = owner->focusProxy();
    if (owner && listed.contains(owner))
        return owner;
    for (owner = part.parentWidget(); owner && !owner->isWindow(); owner = owner->parentWidget()) {
        if (listed.contains(owner))
            return owner;
    }
    return nullptr;
}

// Puts the widgets of `chained` that stand out of that order in the window's chain right after
// the one before them, keeping the longest run already in order where it is. Each move costs
// Qt a walk along the chain, and moving every widget behind a few misplaced ones (the buttons
// made before the rows they come after) made thousands of moves of a long list.
void moveOutOfPlace(QWidget &window, const QList<QWidget *> &chained)
{
    QHash<const QWidget *, qsizetype> place;
    place.reserve(chained.size());
    for (qsizetype i = 0; i < chained.size(); ++i)
        place.insert(chained[i], i);
    // The places in `chained` of its widgets in the window's chain order.
    QList<qsizetype> current;
    current.reserve(chained.size());
    QWidget *widget = &window;
    do {
        const auto found = place.constFind(widget);
        if (found != place.cend())
            current.append(*found);
        widget = widget->nextInFocusChain();
    } while (widget && widget != &window);

    // The longest increasing run (patience sorting); `before` links each to its predecessor.
    QList<qsizetype> tails;
    QList<qsizetype> tailAt;
    QList<qsizetype> before(current.size(), -1);
    for (qsizetype i = 0; i < current.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), current[i]);
        const qsizetype length = at - tails.begin();
        if (length > 0)
            before[i] = tailAt[length - 1];
        if (at == tails.end()) {
            tails.append(current[i]);
            tailAt.append(i);
        } else {
            *at = current[i];
            tailAt[length] = i;
        }
    }
    QList<bool> staying(chained.size(), false);
    for (qsizetype i = tailAt.isEmpty() ? -1 : tailAt.last(); i >= 0; i = before[i])
        staying[current[i]] = true;
    for (qsizetype i = 1; i < chained.size(); ++i) {
        if (!staying[i])
            QWidget::setTabOrder(chained[i - 1], chained[i]);
    }
}

// The widgets of `window` in the order findChildren() gives them, without other windows (a
// dialog, a menu) and what they hold. One walk: asking every widget of a long document's
// editor for its window, twice, took as long as the rest of the chaining.
void addOwnWidgets(QWidget &parent, QList<QWidget *> &found)
{
    for (QObject *child : parent.children()) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (widget->isWindow())
            continue;
        found.append(widget);
        addOwnWidgets(*widget, found);
    }
}

// The areas held now.
QList<QPointer<QWidget>> &heldAreas()
{
    static QList<QPointer<QWidget>> held;
    return held;
}

bool isHeld(const QWidget &window)
{
    for (const QPointer<QWidget> &area : std::as_const(heldAreas())) {
        if (area && area->window() == &window)
            return true;
    }
    return false;
}

} // namespace

void chain(QWidget *after, const QList<QWidget *> &stops)
{
    QWidget *previous = after;
    for (QWidget *next : stops) {
        if (previous && nextTab(previous) != next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void hold(QWidget &area)
{
    heldAreas().removeAll(nullptr);
    if (!heldAreas().contains(&area))
        heldAreas().append(&area);
}

void release(QWidget &area)
{
    heldAreas().removeAll(nullptr);
    heldAreas().removeAll(&area);
    QWidget *window = area.window();
    if (window->isVisible() && !isHeld(*window))
        follow(*window);
}

QList<QWidget *> stops(QWidget &area)
{
    Walk walk;
    walk.seen.insert(&area);
    addInside(area, walk);
    return walk.found;
}

QWidget *firstShownStop(QWidget &area)
{
    for (QWidget *stop : stops(area)) {
        if (stop->isVisible() && stop->isEnabled())
            return stop;
    }
    return nullptr;
}

void follow(QWidget &area)
{
    QWidget &window = *area.window();
    // Qt moves a widget that hands its focus to a child of its own (a composite) together with
    // everything up to that child, which tears the chain once the child stands before it. For
    // the time of the chaining such a widget is a stop of its own, right before the child.
    struct Composite
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> proxy;
        Qt::FocusPolicy policy;
    };
    QList<QWidget *> widgets;
    addOwnWidgets(window, widgets);
    QList<Composite> composites;
    for (QWidget *widget : std::as_const(widgets)) {
        QWidget *proxy = widget->focusProxy();
        if (!proxy || !widget->isAncestorOf(proxy))
            continue;
        composites.append({widget, proxy, widget->focusPolicy()});
        widget->setFocusProxy(nullptr);
        widget->setFocusPolicy(Qt::TabFocus);
    }

    const QList<QWidget *> order = stops(window);
    const QSet<const QWidget *> listed(order.cbegin(), order.cend());
    // What Qt chains apart from its control (a spin box's field) goes right after it: Tab
    // would otherwise land there, far from the control, and hand the control its focus.
    QHash<const QWidget *, QList<QWidget *>> parts;
    for (QWidget *widget : std::as_const(widgets)) {
        if (listed.contains(widget) || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // Qt's Tab stops on a widget for the policy of the one it hands its focus to.
        const QWidget *target = widget;
        for (int depth = 0; target->focusProxy() && depth < 8; ++depth)
            target = target->focusProxy();
        if (!takesTab(*target))
            continue;
        if (const QWidget *owner = ownerOf(*widget, listed))
            parts[owner].append(widget);
    }
    QList<QWidget *> chained;
    chained.reserve(order.size());
    for (QWidget *stop : order) {
        chained.append(stop);
        chained.append(parts.value(stop));
    }
    moveOutOfPlace(window, chained);
    QWidget *previous = nullptr;
    for (QWidget *next : std::as_const(chained)) {
        if (previous && nextTab(previous) != next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }

    for (const Composite &composite : std::as_const(composites)) {
        if (!composite.widget)
            continue;
        composite.widget->setFocusPolicy(composite.policy);
        composite.widget->setFocusProxy(composite.proxy);
    }
}

Keeper::Keeper(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool Keeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::LayoutRequest && type != QEvent::Show && type != QEvent::ParentChange)
        || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    QWidget *window = widget->window();
    // Menus and tool tips are no part of the chain; Qt's file dialog chains its own.
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip
        || window->inherits("QFileDialog"))
        return false;
    if (type == QEvent::Show && widget == window) {
        // Before it is first seen, so that the first Tab goes the right way.
        if (!event->spontaneous())
            follow(*window);
        return false;
    }
    for (const QPointer<QWidget> &waiting : std::as_const(m_waiting)) {
        if (waiting == window)
            return false;
    }
    if (m_waiting.isEmpty())
        QMetaObject::invokeMethod(this, &Keeper::followWaiting, Qt::QueuedConnection);
    m_waiting.append(window);
    return false;
}

void Keeper::followWaiting()
{
    const QList<QPointer<QWidget>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QWidget> &window : waiting) {
        // A hidden window is put in order when it shows, one holding an area on its release.
        if (window && window->isVisible() && !isHeld(*window))
            follow(*window);
    }
}

} // namespace TabOrder

#include "moc_TabOrder.cpp"
