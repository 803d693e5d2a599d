#pragma once

#include <QWidget>

class Business;
class CheckedField;
class CountryPicker;
class DialogPresenter;
class LogoWell;
class QFormLayout;
class QLabel;
class QLineEdit;
class RecordBindings;
struct ObjectChanges;

// The Business tab: logo, name and contact, address and tax identifiers of the one business
// record. Every control writes its attribute as typed; the pane follows the record, so edits
// made elsewhere (the tax name in Taxes) show at once.
class BusinessSettings : public QWidget
{
    Q_OBJECT

public:
    // Neither is owned; the record's context must outlive the pane.
    BusinessSettings(Business *business, DialogPresenter *presenter, QWidget *parent = nullptr);

    [[nodiscard]] LogoWell *logoWell() const { return m_logo; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] CheckedField *emailField() const { return m_email; }
    [[nodiscard]] QLineEdit *stateField() const { return m_state; }
    [[nodiscard]] bool showsStateRow() const;
    [[nodiscard]] CountryPicker *countryPicker() const { return m_country; }
    [[nodiscard]] QLineEdit *vatIDField() const { return m_vatID; }
    [[nodiscard]] QLabel *vatIDLabel() const { return m_vatIDLabel; }

    // Shows the record's values again; fields already showing them are left alone.
    void refresh();

private:
    void recordChanged(const ObjectChanges &changes);

    Business *const m_business;
    RecordBindings *const m_bindings;
    LogoWell *m_logo = nullptr;
    QLineEdit *m_name = nullptr;
    CheckedField *m_email = nullptr;
    QFormLayout *m_address = nullptr;
    QLineEdit *m_state = nullptr;
    CountryPicker *m_country = nullptr;
    QLabel *m_vatIDLabel = nullptr;
    QLineEdit *m_vatID = nullptr;
};
