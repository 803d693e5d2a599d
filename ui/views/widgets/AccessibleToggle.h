#pragma once

#include <QAccessible>
#include <QString>

class QAbstractButton;

// A check box that acts only on `clicked` ignores the toggle action of assistive technology,
// which Qt carries out with toggle() and so without a click. follow() gives such a box an
// accessible interface whose toggle clicks it, so that a screen reader's toggle does what a
// mouse click does. Its name, role and checked state read as before, unless a role is given
// (a row of tab buttons reads as page tabs, not as switches). Main thread only.
class AccessibleToggle
{
public:
    AccessibleToggle() = delete;

    static void follow(QAbstractButton *box, QAccessible::Role role = QAccessible::CheckBox);

    // A control's text as read out: "&&" as "&", other mnemonic marks removed.
    [[nodiscard]] static QString withoutMnemonic(const QString &text);
};
