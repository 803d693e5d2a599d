#include "ui/views/widgets/FieldInput.h"

#include "ui/views/widgets/MimeText.h"

#include "core/values/PlainText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace {

constexpr PlainText::Lines oneLine = PlainText::Lines::asSpaces;

bool needsCleaning(const QString &text)
{
    return PlainText::needsCleaning(text, oneLine);
}

// Sends `cleaned` in place of `original`, which counts as handled as the copy was.
void forward(QLineEdit &field, QEvent &original, QEvent &cleaned)
{
    QCoreApplication::sendEvent(&field, &cleaned);
    original.setAccepted(cleaned.isAccepted());
}

// A drag over `field` offering plain text only in a form Qt's line edit doesn't take (it asks
// for "text/plain" itself) is offered to it as that form, so that it takes the drag and shows
// where the text would go; the drop brings the text in whichever form it comes.
template<typename Drag>
bool offerDrag(QLineEdit &field, Drag &drag)
{
    static const QString textPlain = QStringLiteral("text/plain");
    const QMimeData *data = drag.mimeData();
    if (!data || data->hasFormat(textPlain) || !MimeText::offersPlain(*data))
        return false;
    // Never read while the drag moves: the line edit asks only that the form is there.
    QMimeData text;
    text.setData(textPlain, QByteArray());
    Drag offered(drag.position().toPoint(), drag.possibleActions(), &text, drag.buttons(),
        drag.modifiers());
    forward(field, drag, offered);
    drag.setDropAction(offered.dropAction());
    return true;
}

} // namespace

FieldInput::FieldInput(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void FieldInput::replace(QLineEdit &field, int start, int end, const QString &text)
{
    if (field.isReadOnly() || !field.isEnabled())
        return;
    const int length = int(field.text().size());
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, start, length);
    if (end > start)
        field.setSelection(start, end - start);
    else
        field.setCursorPosition(start);
    // insert() is the edit a paste makes: it replaces the selection, validates, takes an undo
    // step and reports textEdited().
    field.insert(PlainText::entered(text, oneLine));
}

void FieldInput::paste(QLineEdit &field)
{
    if (field.isReadOnly())
        return;
    if (!pasteCleaned(field, QClipboard::Clipboard))
        field.paste();
}

bool FieldInput::pasteCleaned(QLineEdit &field, QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData(mode);
    const QString text = data ? MimeText::plain(*data) : QString();
    // Qt pastes what it reads itself when it is clean; it reads no other character set.
    if (text.isEmpty() || (!needsCleaning(text) && text == clipboard->text(mode)))
        return false;
    // A middle click pastes where it points, not over the selection.
    if (mode == QClipboard::Selection)
        field.deselect();
    field.insert(PlainText::entered(text, oneLine));
    return true;
}

bool FieldInput::showMenu(QLineEdit &field, const QPoint &at)
{
    QMenu *menu = field.createStandardContextMenu();
    if (!menu)
        return false;
    // Qt 6.4 names none of the menu's actions: Paste is known by its text, shortcut after a tab.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) != paste)
            continue;
        disconnect(action, &QAction::triggered, &field, nullptr);
        connect(action, &QAction::triggered, &field, [target = QPointer<QLineEdit>(&field)] {
            if (target)
                FieldInput::paste(*target);
        });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
    return true;
}

bool FieldInput::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ContextMenu
        && type != QEvent::MouseButtonRelease && type != QEvent::DragEnter
        && type != QEvent::DragMove && type != QEvent::Drop && type != QEvent::InputMethod)
        return false;
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || field->isReadOnly())
        return false;
    switch (type) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return pasteCleaned(*field, QClipboard::Clipboard);
        // Qt checks only the first character of a key's text; a single control character is a
        // command key's (Return, Backspace).
        if (key->text().size() < 2 || !needsCleaning(key->text()))
            return false;
        QKeyEvent cleaned(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
            key->nativeVirtualKey(), key->nativeModifiers(),
            PlainText::entered(key->text(), oneLine), key->isAutoRepeat(), key->count());
        forward(*field, *event, cleaned);
        return true;
    }
    case QEvent::ContextMenu:
        if (field->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        return showMenu(*field, static_cast<QContextMenuEvent *>(event)->globalPos());
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton
            || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        return pasteCleaned(*field, QClipboard::Selection);
    case QEvent::DragEnter:
        return offerDrag<QDragEnterEvent>(*field, *static_cast<QDragEnterEvent *>(event));
    case QEvent::DragMove:
        return offerDrag<QDragMoveEvent>(*field, *static_cast<QDragMoveEvent *>(event));
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        const QString dropped = data ? MimeText::plain(*data) : QString();
        // Qt drops what it reads itself when it is clean; it reads no other form.
        if (dropped.isEmpty() || (!needsCleaning(dropped) && dropped == data->text()))
            return false;
        QMimeData text;
        text.setText(PlainText::entered(dropped, oneLine));
        QDropEvent cleaned(drop->position(), drop->possibleActions(), &text, drop->buttons(),
            drop->modifiers());
        cleaned.setDropAction(drop->proposedAction());
        forward(*field, *event, cleaned);
        drop->setDropAction(cleaned.dropAction());
        return true;
    }
    case QEvent::InputMethod: {
        auto *input = static_cast<QInputMethodEvent *>(event);
        if (!needsCleaning(input->commitString()))
            return false;
        QInputMethodEvent cleaned(input->preeditString(), input->attributes());
        cleaned.setCommitString(PlainText::entered(input->commitString(), oneLine),
            input->replacementStart(), input->replacementLength());
        forward(*field, *event, cleaned);
        return true;
    }
    default:
        return false;
    }
}

#include "moc_FieldInput.cpp"
