/*
 * Gives screen readers a combo box's value as read-only text, through a factory that install()
 * registers with QAccessible. The text methods read shownText() afresh on each call; only
 * m_reported is stored, and announce() compares it with the new value when the box's
 * currentTextChanged signal arrives. An editable box has an empty shownText() and withholds the
 * text interface, so its value is read from its line edit instead.
 */
#include "ui/views/widgets/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

// A null answer leaves the object to the other factories and Qt's own interfaces.
QAccessibleInterface *comboBoxInterface(const QString &className, QObject *object)
{
    // Asked for each class of the object's hierarchy: a subclass's box is answered at QComboBox.
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new ComboBoxAccessible(box) : nullptr;
}

} // namespace

// m_reported starts as the value now shown, so the first change can already say what it replaced.
ComboBoxAccessible::ComboBoxAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
    , m_reported(shownText())
{
    // Looked up again at each change: the cache may replace this interface while the box lives.
    QObject::connect(box, &QComboBox::currentTextChanged, box, [box] {
        auto *self = dynamic_cast<ComboBoxAccessible *>(QAccessible::queryAccessibleInterface(box));
        // Null when the box is answered by another type of interface; the change then goes
        // unreported here.
        if (self)
            self->announce(self->shownText());
    });
}

void ComboBoxAccessible::install()
{
    QAccessible::installFactory(comboBoxInterface);
}

QComboBox *ComboBoxAccessible::box() const
{
    return static_cast<QComboBox *>(widget());
}

QString ComboBoxAccessible::shownText() const
{
    return box()->isEditable() ? QString() : box()->currentText();
}

// From "0%" to "19%", "19%" is inserted at 0, which makes the text "19%0%" for a reader that
// follows the events; then "0%" is removed at 3, the length of the new value.
void ComboBoxAccessible::announce(const QString &value)
{
    // Stored before the events go out, so that a change made while they are handled is compared
    // with the new value.
    const QString replaced = std::exchange(m_reported, value);
    if (replaced == value)
        return;
    // Inserted first: when a reader takes the insertion, the text is the new value throughout.
    if (!value.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, 0, value);
        QAccessible::updateAccessibility(&inserted);
    }
    if (!replaced.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, int(value.size()), replaced);
        QAccessible::updateAccessibility(&removed);
    }
}

// The popup list is child 0 and the line edit child 1; childCount() and indexOfChild() must keep
// to the same numbering.
QAccessibleInterface *ComboBoxAccessible::child(int index) const
{
    if (index == 0)
        return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable())
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::childCount() const
{
    return box()->isEditable() ? 2 : 1;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->object() == box()->view())
        return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit())
        return 1;
    return -1;
}

QAccessibleInterface *ComboBoxAccessible::childAt(int x, int y) const
{
    QLineEdit *edit = box()->lineEdit();
    // lineEdit() is null for a non-editable box, so isEditable() has to be tested before `edit` is
    // used.
    if (box()->isEditable() && edit->rect().contains(edit->mapFromGlobal(QPoint(x, y))))
        return child(1);
    return nullptr;
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    QString text;
    switch (t) {
    case QAccessible::Name:
    // On Linux the label is a relation and the name is the value.
    case QAccessible::Value:
        text = box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        break;
    case QAccessible::Accelerator:
        text = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        break;
    default:
        break;
    }
    // A box that shows nothing falls back to the widget's accessible name, as do the kinds of text
    // not handled above to the widget's own.
    return text.isEmpty() ? QAccessibleWidget::text(t) : text;
}

void *ComboBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, so the cast must pick the text base first: as the
    // second base class it has a different address from the first.
    if (type == QAccessible::TextInterface)
        return box()->isEditable() ? nullptr : static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QStringList ComboBoxAccessible::actionNames() const
{
    // Qt's own interface leaves out the focus action a reader's "grab focus" asks for.
    return QAccessibleWidget::actionNames() << showMenuAction() << pressAction();
}

QString ComboBoxAccessible::localizedActionDescription(const QString &actionName) const
{
    if (actionName == showMenuAction() || actionName == pressAction())
        return QComboBox::tr("Open the combo box selection popup");
    return QAccessibleWidget::localizedActionDescription(actionName);
}

// Both actions toggle the popup; other names, such as the focus action, go to the base class.
void ComboBoxAccessible::doAction(const QString &actionName)
{
    if (actionName != showMenuAction() && actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    if (box()->view()->isVisible())
        box()->hidePopup();
    else
        box()->showPopup();
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString & /*actionName*/) const
{
    return {};
}

// With "19%" shown and the box focused, selection 0 runs from 0 to 3. An index of selectionCount()
// or more gives the empty range 0 to 0.
void ComboBoxAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = selectionIndex < selectionCount() ? characterCount() : 0;
}

int ComboBoxAccessible::selectionCount() const
{
    return box()->hasFocus() && characterCount() > 0 ? 1 : 0;
}

// The selection follows from focus and value alone, so requests to change it do nothing.
void ComboBoxAccessible::addSelection(int /*startOffset*/, int /*endOffset*/) { }

void ComboBoxAccessible::removeSelection(int /*selectionIndex*/) { }

void ComboBoxAccessible::setSelection(
    int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/)
{ }

int ComboBoxAccessible::cursorPosition() const
{
    return 0;
}

void ComboBoxAccessible::setCursorPosition(int /*position*/) { }

QString ComboBoxAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    // A negative end means the end of the text. The end is limited first, so that the clamp of the
    // start has a valid range: 1 to 99 in "19%" gives "9%", and 5 to 2 gives an empty string.
    const qsizetype end = endOffset < 0 ? shown.size() : qMin<qsizetype>(endOffset, shown.size());
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, end);
    return shown.mid(start, end - start);
}

int ComboBoxAccessible::characterCount() const
{
    return int(shownText().size());
}

QRect ComboBoxAccessible::characterRect(int /*offset*/) const
{
    return {};
}

int ComboBoxAccessible::offsetAtPoint(const QPoint & /*point*/) const
{
    return -1;
}

void ComboBoxAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) { }

// The whole value is reported as a single run without attributes.
QString ComboBoxAccessible::attributes(int /*offset*/, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
