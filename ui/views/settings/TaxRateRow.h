#pragma once

#include <QWidget>

#include <functional>

class Bindings;
class FormattedField;
class QLineEdit;
class QToolButton;
class TaxRate;

// One tax rate of the Taxes pane: its name, its percentage, the default marker and the
// delete button. The fields write into the rate; the buttons run the pane's actions.
class TaxRateRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rateFieldWidth = 80;

    // The rate's context must outlive the row.
    TaxRateRow(TaxRate *rate, std::function<void()> makeDefault, std::function<void()> remove,
        QWidget *parent = nullptr);

    [[nodiscard]] TaxRate *rate() const { return m_rate; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] FormattedField *rateField() const { return m_percent; }
    [[nodiscard]] QToolButton *defaultButton() const { return m_default; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }

    // Shows the rate's values again, leaving alone the field being edited.
    void refresh();
    // The rate's place in the list, from 1, which names its controls while it has no name.
    void setNumber(qsizetype number);

private:
    void showNames();

    TaxRate *const m_rate;
    Bindings *const m_bindings;
    QLineEdit *const m_name;
    FormattedField *const m_percent;
    QToolButton *const m_default;
    QToolButton *const m_delete;
    qsizetype m_number = 0;
};
