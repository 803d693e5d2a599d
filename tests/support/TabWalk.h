#pragma once

#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

// A keyboard user's walk round a window: Tab pressed on the focused control until the focus
// comes back to where it started.
namespace TabWalk {

struct Result
{
    QList<QPointer<QWidget>> stops;
    // Each in words, naming the controls: a trap, a stop on a hidden or unnamed control, the
    // focus leaving the window, a step against the reading order.
    QStringList faults;
};

inline QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QAccessibleInterface *readOut
        = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    const QString name = readOut ? readOut->text(QAccessible::Name) : QString();
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

// Whether `a` comes before `b` as the window reads, top to bottom and left to right: judged by
// where the two sit in the nearest widget holding both, never by the layouts that placed them.
inline bool readsBefore(const QWidget *a, const QWidget *b)
{
    if (a->isAncestorOf(b))
        return true;
    if (b->isAncestorOf(a))
        return false;
    const QWidget *holder = a->parentWidget();
    while (holder && !holder->isAncestorOf(b))
        holder = holder->parentWidget();
    if (!holder)
        return false;
    const auto placeIn = [holder](const QWidget *widget) {
        while (widget->parentWidget() != holder)
            widget = widget->parentWidget();
        return QRect(widget->mapTo(holder, QPoint(0, 0)), widget->size());
    };
    const QRect first = placeIn(a);
    const QRect second = placeIn(b);
    if (first.bottom() < second.top())
        return true;
    if (second.bottom() < first.top())
        return false;
    return first.left() < second.left();
}

// Walks from `start`, which takes the focus, at most `limit` presses of Tab.
inline Result walk(QWidget &start, int limit = 400)
{
    Result result;
    start.setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != &start) {
        result.faults << QStringLiteral("%1 doesn't take the focus").arg(nameOf(&start));
        return result;
    }
    QWidget *const window = start.window();
    result.stops.append(&start);
    int sections = 0;
    for (int step = 0; step < limit; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *stop = QApplication::focusWidget();
        if (stop == &start)
            break;
        // A date field's Tab goes through its day, month and year before it moves on.
        if (stop == result.stops.last() && ++sections < 8)
            continue;
        sections = 0;
        if (!stop || stop->window() != window) {
            result.faults << QStringLiteral("after %1 Tab leaves the window for %2")
                                 .arg(nameOf(result.stops.last()), nameOf(stop));
            return result;
        }
        if (result.stops.contains(stop)) {
            result.faults << QStringLiteral("Tab goes round from %1 to %2 and never back to %3")
                                 .arg(nameOf(result.stops.last()), nameOf(stop), nameOf(&start));
            return result;
        }
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(stop);
        const QString name = readOut ? readOut->text(QAccessible::Name) : QString();
        if (!stop->isVisible())
            result.faults << QStringLiteral("Tab stops on hidden %1").arg(nameOf(stop));
        else if (name.trimmed().isEmpty())
            result.faults << QStringLiteral("Tab stops on unnamed %1").arg(nameOf(stop));
        result.stops.append(stop);
        if (step == limit - 1)
            result.faults
                << QStringLiteral("no way back to %1 in %2 stops").arg(nameOf(&start)).arg(limit);
    }
    // Round the window once, the order read as a circle steps back exactly once: from the
    // window's last control to its first.
    QStringList backwards;
    for (qsizetype i = 0; i < result.stops.size(); ++i) {
        const QWidget *from = result.stops[i];
        const QWidget *to = result.stops[(i + 1) % result.stops.size()];
        if (from && to && !readsBefore(from, to))
            backwards << QStringLiteral("from %1 to %2").arg(nameOf(from), nameOf(to));
    }
    if (backwards.size() > 1)
        result.faults << QStringLiteral("Tab goes against the reading order:\n  %1")
                             .arg(backwards.join(QStringLiteral("\n  ")));
    return result;
}

} // namespace TabWalk
