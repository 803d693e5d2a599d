#pragma once

#include <QString>

class FormattedField;
class QIcon;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Controls that the editor's rows and sections build alike.
namespace RowControls {

// A rounded text field for a title, named for assistive technology.
[[nodiscard]] QLineEdit *titleField(
    const QString &name, const QString &placeholder, QWidget *parent);
// A right-aligned amount field in the currency, for the user's locale.
[[nodiscard]] FormattedField *moneyField(
    const QString &currencyCode, int width, QWidget *parent);
// Shows amounts in another currency, keeping the value.
void setCurrency(FormattedField *field, const QString &currencyCode);
// The borderless "minus in a circle" button that removes a row.
[[nodiscard]] QToolButton *removeButton(const QString &name, QWidget *parent);
// A day-only date field with a calendar popup, named for assistive technology. Typing
// commits at Return or on leaving, not at each digit of a half-typed date.
[[nodiscard]] QDateEdit *dayField(const QString &name, const QString &label, QWidget *parent);
// A small symbol at the start of a row.
[[nodiscard]] QLabel *symbol(const QIcon &icon, QWidget *parent);
// A label for text that may come from the user: shown as plain text, never as markup.
[[nodiscard]] QLabel *textLabel(const QString &objectName, QWidget *parent);
// Sets the label's text only when it changes, so that an unchanged row is not laid out again.
void setText(QLabel &label, const QString &text);

} // namespace RowControls
