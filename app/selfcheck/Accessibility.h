#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAccessibleInterface;
class QWidget;

// Reads and presses the app's windows through Qt's accessibility interfaces, in process, as a
// screen reader sees them (no accessibility bus involved). A walk goes depth-first from the
// window and stops 60 levels down; hidden subtrees (other pages and tabs, hidden warnings) and
// the menu bar are left out. Item views give only their rows within the viewport, as the texts
// of their cells (AccessibleTextRole, else DisplayRole), and the widgets placed on those rows;
// a long list costs what its visible part costs. Main thread only; nothing here waits.
namespace Accessibility {

inline constexpr int depthLimit = 60;

// One element of a walk: an accessibility interface, or the text of an item view's cell.
struct Element
{
    QAccessibleInterface *interface = nullptr;
    QString cellText;

    [[nodiscard]] QAccessible::Role role() const;
    // The accessible name.
    [[nodiscard]] QString label() const;
    // A button's own text without its mnemonic "&"; empty for anything else.
    [[nodiscard]] QString title() const;
    // The accessible value as text (a field's text, a picker's choice).
    [[nodiscard]] QString value() const;
    [[nodiscard]] bool isEnabled() const;
};

// Returns true to end the walk.
using Visitor = std::function<bool(const Element &)>;
void visit(QWidget *root, const Visitor &visitor);

// Every non-empty label, title and value, in walk order; the window's title comes first.
[[nodiscard]] QStringList texts(QWidget *window);
// The texts of the window's visible item views, view after view.
[[nodiscard]] QStringList tableTexts(QWidget *window);

// Presses the first element of one of `roles` whose label or title is exactly `name`. True only
// when such an element was found and an action ran (a disabled one offers none).
bool press(const QString &name, QWidget *window,
    const QList<QAccessible::Role> &roles = {QAccessible::Button});
// Presses the first button whose label and title, joined by a space, contain `fragment`.
bool pressContaining(const QString &fragment, QWidget *window);
// Whether the first button named exactly `name` is enabled; false when there is none.
[[nodiscard]] bool isEnabled(const QString &name, QWidget *window);
// One name per check box in walk order: its label, else the texts of the label that names it,
// else "".
[[nodiscard]] QStringList switchNames(QWidget *window);
// A line per element whose label or title contains `fragment`, and per check box: role, label,
// title and its labelling element's texts, joined by "; ".
[[nodiscard]] QString describe(const QString &fragment, QWidget *window);

} // namespace Accessibility
