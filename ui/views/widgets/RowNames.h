#pragma once

#include <QString>

class QWidget;

// The rows of a list repeat their controls, which a reader tells apart only when each control's
// name says its row: by the row's own text where it has one ("Delete Standard rate"), else by
// its place ("Name, rate 2"). The field that holds the row's text is named by the place alone:
// renamed while the user types into it, it would be read out again at every keystroke.
namespace RowNames {

// The row as the names read it: its text, trimmed, or `place` when it has none.
[[nodiscard]] QString row(const QString &text, const QString &place);
// "Name, rate 2": a control named after the row it belongs to.
[[nodiscard]] QString of(const QString &control, const QString &row);
// Sets the accessible name only when it differs: a reader hears a renamed control again. A
// combo box's hidden label (ComboBoxLabels) follows.
void setName(QWidget &widget, const QString &name);

} // namespace RowNames
