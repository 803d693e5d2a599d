#pragma once

#include <QWidget>

#include <functional>

class Bindings;
class CustomUnit;
class QLabel;
class QLineEdit;
class QToolButton;

// One custom unit of the Units pane: singular, plural and UN/ECE code with a delete button,
// and a warning under them while the code is not one. The fields write into the unit as
// typed; an invalid code is stored all the same.
class CustomUnitRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int codeFieldWidth = 64;

    // The unit's context must outlive the row.
    CustomUnitRow(CustomUnit *unit, std::function<void()> remove, QWidget *parent = nullptr);

    [[nodiscard]] CustomUnit *unit() const { return m_unit; }
    [[nodiscard]] QLineEdit *singularField() const { return m_singular; }
    [[nodiscard]] QLineEdit *pluralField() const { return m_plural; }
    [[nodiscard]] QLineEdit *codeField() const { return m_code; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QLabel *codeWarning() const { return m_warning; }

    // Shows the unit's values again, leaving alone the field being edited.
    void refresh();
    // The unit's place in the list, from 1, which names its controls while it has no name.
    void setNumber(qsizetype number);

private:
    void showWarning(const QString &code);
    void showNames();

    CustomUnit *const m_unit;
    Bindings *const m_bindings;
    QLineEdit *const m_singular;
    QLineEdit *const m_plural;
    QLineEdit *const m_code;
    QToolButton *const m_delete;
    QLabel *const m_warning;
    qsizetype m_number = 0;
};
