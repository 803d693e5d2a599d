/*
 * Makes the small controls of the editor's rows, each configured in one place and returned for the
 * caller to lay out and connect. Every builder creates its widget as a child of the given parent,
 * which then owns it. The builders keep no state.
 */
#include "ui/views/editor/RowControls.h"

#include "ui/views/widgets/DayEdit.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/MoneyStyle.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

namespace RowControls {

QDateEdit *dayField(const QString &name, const QString &label, QWidget *parent)
{
    auto *edit = new DayEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setCalendarPopup(true);
    return edit;
}

QLineEdit *titleField(const QString &name, const QString &placeholder, QWidget *parent)
{
    // Here `name` is what assistive technology reads and the object name is fixed; in dayField
    // `name` is the object name and `label` is read.
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("title"));
    field->setAccessibleName(name);
    field->setPlaceholderText(placeholder);
    return field;
}

FormattedField *moneyField(const QString &currencyCode, int width, QWidget *parent)
{
    auto *field = new FormattedField(FormattedField::money(MoneyStyle(currencyCode)), parent);
    field->setObjectName(QStringLiteral("amount"));
    field->setAccessibleName(QCoreApplication::translate("RowControls", "Amount"));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(width);
    return field;
}

void setCurrency(FormattedField *field, const QString &currencyCode)
{
    field->setFormat(FormattedField::money(MoneyStyle(currencyCode)));
}

QToolButton *removeButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("remove"));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    button->setAutoRaise(true);
    // Tab reaches the button, but a click leaves the focus in the field being edited.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel *symbol(const QIcon &icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int side = label->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, label);
    label->setPixmap(icon.pixmap(side, side));
    // QIcon may return a pixmap smaller than asked, so the fixed size keeps what follows the
    // symbol aligned from row to row.
    label->setFixedSize(side, side);
    return label;
}

QLabel *textLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // QLabel's default format guesses, and would draw a title such as "<b>x</b>" in bold.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setText(QLabel &label, const QString &text)
{
    if (label.text() != text)
        label.setText(text);
}

} // namespace RowControls
