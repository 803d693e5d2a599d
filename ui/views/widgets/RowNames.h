#pragma once

#include <QString>

#include <functional>

class QWidget;

// The rows of a list repeat their controls, which a reader tells apart only when each control's
// name says its row: by the row's own text where it has one ("Delete Standard rate"), else by
// its place ("Name, rate 2"); where two rows of one list read the same, by both ("Delete
// Standard, rate 2"). The field that holds the row's text is named by the place alone: renamed
// while the user types into it, it would be read out again at every keystroke.
namespace RowNames {

// Makes `row` one of the rows of its parent widget's list: `showNames` names its controls again
// whenever another row of the list comes to read as this one, stops to, joins or leaves (is
// hidden). Call it before the first row(); `showNames` lives as long as `row`.
void watch(QWidget &row, std::function<void()> showNames);
// The row as the names read it: its text, trimmed, or `place` when it has none; its text and
// place ("Standard, rate 2") while another shown row of its list has the same text, read without
// regard to case. Records the text for the other rows of the list.
[[nodiscard]] QString row(QWidget &row, const QString &text, const QString &place);
// "Name, rate 2": a control named after the row it belongs to.
[[nodiscard]] QString of(const QString &control, const QString &row);
// Sets the accessible name only when it differs: a reader hears a renamed control again. A
// combo box's hidden label (ComboBoxLabels) follows.
void setName(QWidget &widget, const QString &name);

} // namespace RowNames
