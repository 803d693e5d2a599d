#pragma once

#include <QString>

class FormattedField;
class QLineEdit;
class QToolButton;
class QWidget;

// Controls that the discount and fee rows build alike.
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

} // namespace RowControls
