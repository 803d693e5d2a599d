/*
 * Places a dialog through an event filter that lives in it as its child and acts on its first show
 * from within the application. The filter centres the dialog's frame on the parent's window,
 * shifts it onto that window's screen, then removes itself, so later shows pass it by.
 */
#include "ui/views/widgets/DialogPlacement.h"

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QScreen>

#include <algorithm>

namespace {

class Placing final : public QObject
{
public:
    explicit Placing(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the dialog's own show event, where Qt would place it.
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous()) {
            place();
            m_dialog->removeEventFilter(this);
            // Deleted later because this object's own eventFilter() is still running.
            deleteLater();
        }
        return false;
    }

private:
    void place()
    {
        QWidget *parent = m_dialog->parentWidget();
        if (!parent || m_dialog->testAttribute(Qt::WA_Moved))
            return;
        const QWidget *window = parent->window();
        const QPoint centre = window->mapToGlobal(window->rect().center());
        QRect placed(QPoint(0, 0), m_dialog->frameGeometry().size());
        placed.moveCenter(centre);
        if (const QScreen *screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            // Left and top are corrected last, so they win for a dialog larger than the screen:
            // 1200 wide on 0 to 999, it goes to -200 here and then back to 0.
            placed.moveRight(std::min(placed.right(), available.right()));
            placed.moveBottom(std::min(placed.bottom(), available.bottom()));
            placed.moveLeft(std::max(placed.left(), available.left()));
            placed.moveTop(std::max(placed.top(), available.top()));
        }
        // Sets WA_Moved, so the dialog's show event leaves it where it is.
        m_dialog->move(placed.topLeft());
    }

    QDialog *const m_dialog;
};

} // namespace

void DialogPlacement::centreOverParent(QDialog *dialog)
{
    if (!dialog)
        return;
    dialog->installEventFilter(new Placing(dialog));
}
