/*
 * Gives a button an accessible interface whose toggle and press actions call click(), so that
 * slots on `clicked` run. follow() swaps it in for the one Qt made; from then on ClickingToggle
 * answers for the button's name, state and actions and leaves the rest to QAccessibleWidget.
 */
#include "ui/views/widgets/AccessibleToggle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class ClickingToggle final : public QAccessibleWidget
{
public:
    ClickingToggle(QAbstractButton *box, QAccessible::Role role)
        : QAccessibleWidget(box, role)
    { }

    // A name set on the widget wins. Otherwise the button's own text is read without mnemonic
    // marks, and an empty one falls through to Qt's answer.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            const QString shown = AccessibleToggle::withoutMnemonic(box()->text());
            if (!shown.isEmpty())
                return shown;
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = box()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (box()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Both actions end here even for a disabled box, so the base class can't carry them out in
        // its own way.
        if (action == toggleAction() || action == pressAction()) {
            if (box()->isEnabled())
                box()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton *box() const { return static_cast<QAbstractButton *>(widget()); }
};

} // namespace

// Turns "A && &B" into "A & B": the pair yields one ampersand and skips its second half, the
// single mark is dropped. A lone ampersand at the end is dropped too.
QString AccessibleToggle::withoutMnemonic(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" stands for one ampersand; a single one marks the next letter.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                plain.append(text[++i]);
            continue;
        }
        plain.append(text[i]);
    }
    return plain;
}

void AccessibleToggle::follow(QAbstractButton *box, QAccessible::Role role)
{
    if (!box)
        return;
    // The interface Qt made (or makes now) goes, so that the box's own takes its place.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // Registering hands the interface to Qt's accessibility cache, which manages its lifetime from
    // here on.
    QAccessible::registerAccessibleInterface(new ClickingToggle(box, role));
}
