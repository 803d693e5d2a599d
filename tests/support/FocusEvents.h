#pragma once

#include <QAccessible>
#include <QAccessibleEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// The focus events Qt hands assistive technology while one of these lives: what a screen
// reader follows, whether or not the widget focus moved with them. Main thread only, one at a
// time.
class FocusEvents
{
public:
    FocusEvents()
    {
        s_current = this;
        QAccessible::setActive(true);
        m_previous = QAccessible::installUpdateHandler(&record);
    }

    ~FocusEvents()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }

    FocusEvents(const FocusEvents &) = delete;
    FocusEvents &operator=(const FocusEvents &) = delete;

    // Each event in words: the class and name of what got it, its row for a list's row, and
    // "hidden" when it didn't show.
    QStringList events;
    // Those of the events on something hidden.
    QStringList hidden;

private:
    static void record(QAccessibleEvent *event)
    {
        if (!s_current || event->type() != QAccessible::Focus)
            return;
        QObject *object = event->object();
        const auto *widget = qobject_cast<const QWidget *>(object);
        QAccessibleInterface *readOut = event->accessibleInterface();
        const bool shown
            = widget && widget->isVisible() && !(readOut && readOut->state().invisible);
        const QString text
            = QStringLiteral("%1 \"%2\"%3%4")
                  .arg(object ? QString::fromLatin1(object->metaObject()->className())
                              : QStringLiteral("deleted"),
                      readOut ? readOut->text(QAccessible::Name) : QString(),
                      event->child() >= 0 ? QStringLiteral(" row %1").arg(event->child())
                                          : QString(),
                      shown ? QString() : QStringLiteral(" hidden"));
        s_current->events << text;
        if (!shown)
            s_current->hidden << text;
    }

    static inline FocusEvents *s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};
