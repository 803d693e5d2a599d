#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// The focus events Qt hands assistive technology, caught where Qt makes them (under the
// offscreen platform none reaches a bridge): a widget taking the focus, and a watched item
// view's current item changing, which Qt reports as that item focused whether the view has the
// focus, or even shows, or not. A reader reads what it heard of a moment later: an item whose
// row has gone by then is as lost as a deleted widget. Main thread only.
class FocusEvents : public QObject
{
public:
    FocusEvents() { qApp->installEventFilter(this); }

    // Follows the current item of `view`'s selection model as it is now.
    void watch(QAbstractItemView &view)
    {
        connect(view.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, view = QPointer<QAbstractItemView>(&view)](const QModelIndex &current) {
                if (view && current.isValid())
                    record(*view, QStringLiteral(" row %1").arg(current.row()),
                        view->isVisible() && view->hasFocus(), current);
            });
    }

    // Follows the current item of every item view as well, from the moment it has a selection
    // model: a view made meanwhile (a dialog's lists) is followed while it is being made.
    void watchEveryView() { m_everyView = true; }

    // Those of the events whose control is hidden or gone by now, or whose item's row is: a
    // focus a reader heard on something that didn't stay, however briefly it showed.
    [[nodiscard]] QStringList shortLived() const
    {
        QStringList lost;
        for (const Event &event : m_taken) {
            const bool itemGone = event.wasItem && !event.item.isValid();
            if (!event.widget || !event.widget->isVisible() || itemGone)
                lost << event.text;
        }
        return lost;
    }

    // Forgets the events so far.
    void clear()
    {
        events.clear();
        astray.clear();
        m_taken.clear();
    }

    // Each event in words: the class and name of what got it, its row for an item.
    QStringList events;
    // Those of them on something hidden, or on an item of a view without the focus.
    QStringList astray;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A view's selection model is made as a child of it, and any later event of the view
        // (its delegate added) finds it made.
        if (m_everyView && watched->isWidgetType()) {
            auto *view = qobject_cast<QAbstractItemView *>(watched);
            QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
            if (selection && !m_followed.contains(selection)) {
                m_followed.append(selection);
                watch(*view);
            }
        }
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            record(*widget, QString(), widget->isVisible());
        }
        return false;
    }

private:
    struct Event
    {
        QPointer<const QWidget> widget;
        QString text;
        // The item of a view, invalid once its row went.
        QPersistentModelIndex item;
        bool wasItem = false;
    };

    void record(const QWidget &widget, const QString &item, bool fine,
        const QModelIndex &index = QModelIndex())
    {
        // The name a reader says: a button's text when no accessible name is given.
        QAccessibleInterface *readOut
            = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(&widget));
        const QString text = QStringLiteral("%1 \"%2\"%3")
                                 .arg(QString::fromLatin1(widget.metaObject()->className()),
                                     readOut ? readOut->text(QAccessible::Name) : QString(), item);
        events << text;
        m_taken.append({&widget, text, QPersistentModelIndex(index), index.isValid()});
        if (!fine)
            astray << text;
    }

    QList<Event> m_taken;
    bool m_everyView = false;
    QList<QPointer<QItemSelectionModel>> m_followed;
};
