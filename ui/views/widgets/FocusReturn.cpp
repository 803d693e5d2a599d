#include "ui/views/widgets/FocusReturn.h"

#include "ui/views/widgets/QuietFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Enough to get past a deleted row's controls without walking a whole busy window.
constexpr int followingStops = 200;

bool takesTab(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

bool usable(const QWidget *widget, const QWidget *window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled()
        && widget->focusPolicy() != Qt::NoFocus;
}

// Lives in a shown dialog: where its window's focus was when it showed.
class Opener : public QObject
{
public:
    Opener(QDialog &dialog, QWidget *window, QWidget *opener)
        : QObject(&dialog)
        , window(window)
        , opener(opener)
    {
        if (!opener)
            return;
        for (QWidget *next = opener->nextInFocusChain();
             next && next != opener && following.size() < followingStops;
             next = next->nextInFocusChain()) {
            if (takesTab(*next) && next != window && !opener->isAncestorOf(next))
                following.append(next);
        }
    }

    static Opener *of(const QDialog &dialog)
    {
        // Not findChild: without a meta-object of its own, any child would pass for one.
        for (QObject *child : dialog.children()) {
            if (auto *opener = dynamic_cast<Opener *>(child))
                return opener;
        }
        return nullptr;
    }

    const QPointer<QWidget> window;
    const QPointer<QWidget> opener;
    QList<QPointer<QWidget>> following;
};

void noteOpener(QDialog &dialog)
{
    delete Opener::of(dialog);
    QWidget *parent = dialog.parentWidget();
    if (!parent)
        return;
    QWidget *window = parent->window();
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = window->focusWidget();
    // A dialog that opens over a dialog, once the first shows, is the first's.
    new Opener(dialog, window, focus);
}

// Gives `window`'s focus back to `opener`, else to the first of `following` that still shows,
// unless the dialog's answer put the focus somewhere itself.
void returnFocus(const QPointer<QWidget> &window, const QPointer<QWidget> &opener,
    const QList<QPointer<QWidget>> &following, bool wasActive, bool waited)
{
    // Another dialog that showed meanwhile gives the focus back when it ends.
    if (!window || !window->isVisible() || QApplication::activeModalWidget())
        return;
    // The answer let go of the focus along with the opener's screen (an editor closed by its
    // question): the screen that comes puts it in the next turn, and a stop after the opener
    // taking it first would have a reader hear that stop on the way. The window is made active
    // only then: activated without a focus, Qt gives it to its first control.
    QWidget *now = window->focusWidget();
    if (!now && !usable(opener, window) && !waited) {
        QTimer::singleShot(0, window, [window, opener, following, wasActive] {
            returnFocus(window, opener, following, wasActive, true);
        });
        return;
    }
    // No window manager may hand the window the keyboard back, and the window system may
    // still be about to say that no window is active.
    if (wasActive)
        window->activateWindow();
    // The window keeps its focus on the opener while a dialog shows; focus elsewhere was put
    // there by the dialog's answer.
    now = window->focusWidget();
    if (now && now != opener && usable(now, window))
        return;
    QWidget *target = usable(opener, window) ? opener.data() : nullptr;
    for (const QPointer<QWidget> &next : following) {
        if (target)
            break;
        if (usable(next, window))
            target = next;
    }
    if (!target)
        return;
    if (window->focusWidget() != target || QApplication::focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
}

void giveBack(const QDialog &dialog)
{
    const Opener *noted = Opener::of(dialog);
    if (!noted || !noted->window)
        return;
    // Qt may have dropped the hidden dialog as the active window already, before the window
    // system moved its focus away (the offscreen platform does, and Xvfb with no manager).
    const bool wasActive = QApplication::activeWindow() == &dialog
        || QApplication::activeWindow() == noted->window
        || (dialog.windowHandle() && QGuiApplication::focusWindow() == dialog.windowHandle());
    const QPointer<QWidget> window = noted->window;
    const QPointer<QWidget> opener = noted->opener;
    const QList<QPointer<QWidget>> following = noted->following;
    // After the dialog's answer has run: it may delete the opener or move the focus itself.
    QTimer::singleShot(0, window, [window, opener, following, wasActive] {
        returnFocus(window, opener, following, wasActive, false);
    });
}

// A window keeps its focus on a control that was hidden while the window wasn't active (Qt
// moves only the application's focus on), and hands that control the focus, and a reader a
// focus event on something hidden, once the window is active again. After the turn in which
// the control went, unless it shows again or the focus went elsewhere meanwhile (a stack
// moving it to its new page), the focus goes on to the next stop that shows.
void moveOffHidden(QWidget &hidden)
{
    QWidget *window = hidden.window();
    QWidget *focus = window->focusWidget();
    if (!focus || (focus != &hidden && !hidden.isAncestorOf(focus)))
        return;
    QTimer::singleShot(
        0, window, [window = QPointer<QWidget>(window), focus = QPointer<QWidget>(focus)] {
            if (!window || !focus || window->focusWidget() != focus || focus->isVisible()
                || !window->isVisible())
                return;
            for (QWidget *next = focus->nextInFocusChain(); next && next != focus;
                 next = next->nextInFocusChain()) {
                if (takesTab(*next) && usable(next, window) && !next->focusProxy()) {
                    next->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
            QuietFocus::clear(*focus);
        });
}

} // namespace

FocusReturn::FocusReturn(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

QWidget *FocusReturn::opener(const QDialog &dialog)
{
    const Opener *noted = Opener::of(dialog);
    return noted ? noted->opener.data() : nullptr;
}

void FocusReturn::setOpener(QDialog &dialog, QWidget *control)
{
    delete Opener::of(dialog);
    if (control)
        new Opener(dialog, control->window(), control);
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous()
        || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow()) {
        if (type == QEvent::Hide && !static_cast<QWidget *>(watched)->isWindow())
            moveOffHidden(*static_cast<QWidget *>(watched));
        return false;
    }
    if (type == QEvent::Show)
        noteOpener(*dialog);
    else
        giveBack(*dialog);
    return false;
}

#include "moc_FocusReturn.cpp"
