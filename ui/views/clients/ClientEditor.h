#pragma once

#include <QHash>
#include <QUuid>
#include <QWidget>

class CheckedField;
class Client;
class ClientsModel;
class ContactPersonRow;
class CountryPicker;
class FormSection;
class FormattedField;
class GrowingTextEdit;
class Hint;
class PaymentTermsPicker;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct ObjectChanges;

// The form of one client: kind and names, number, contact details, address with its printed
// preview, contact persons, tax identifiers, the defaults of new documents, notes, and the
// client's actions. Every control writes straight into the record as typed and the autosaver
// saves; there is no save button. The form follows the record, its contact persons and the
// business in place (changes merged from sync included) and never sets a text a field already
// shows, so focus and caret stay where they are.
//
// Made anew for each client, so focus starts cleared: the name field takes the focus when a
// blank client is shown after newClient(), and whenever the model asks for it later.
class ClientEditor : public QWidget
{
    Q_OBJECT

public:
    // Neither is owned; both must outlive the editor.
    ClientEditor(Client *client, ClientsModel *model, QWidget *parent = nullptr);

    [[nodiscard]] Client *client() const { return m_client; }
    [[nodiscard]] QUuid clientID() const { return m_clientID; }

    // The field that takes the name focus: "Name", or "First name" for a person.
    [[nodiscard]] QLineEdit *nameFocusField() const;
    [[nodiscard]] QButtonGroup *kindSwitch() const { return m_kind; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLineEdit *firstNameField() const { return m_firstName; }
    [[nodiscard]] QLineEdit *lastNameField() const { return m_lastName; }
    [[nodiscard]] QLineEdit *numberField() const { return m_number; }
    [[nodiscard]] QLabel *duplicateLine() const { return m_duplicate; }
    [[nodiscard]] CheckedField *emailField() const { return m_email; }
    [[nodiscard]] QLineEdit *stateField() const { return m_state; }
    [[nodiscard]] CountryPicker *countryPicker() const { return m_country; }
    [[nodiscard]] QLabel *addressPreview() const { return m_addressText; }
    [[nodiscard]] FormSection *contactsSection() const { return m_contactsSection; }
    [[nodiscard]] QList<ContactPersonRow *> contactRows() const;
    [[nodiscard]] QPushButton *addContactButton() const { return m_addContact; }
    [[nodiscard]] QLabel *vatLabel() const { return m_vatLabel; }
    [[nodiscard]] QComboBox *currencyPicker() const { return m_currency; }
    [[nodiscard]] QComboBox *languagePicker() const { return m_language; }
    [[nodiscard]] PaymentTermsPicker *termsPicker() const { return m_terms; }
    [[nodiscard]] FormattedField *rateField() const { return m_rate; }
    [[nodiscard]] Hint *rateHint() const { return m_rateHint; }
    [[nodiscard]] QPushButton *newInvoiceButton() const { return m_newInvoice; }
    [[nodiscard]] QPushButton *newQuoteButton() const { return m_newQuote; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QLabel *addedLabel() const { return m_added; }

private:
    void buildNames(FormSection *section);
    void buildAddress(FormSection *section);
    void buildDocuments(FormSection *section);
    void connectFields();
    // Writes through `write`, then shows the record again.
    void edit(const std::function<void(Client &)> &write);
    void follow(const ObjectChanges &changes);
    void refresh();
    void refreshNames();
    void refreshAddress();
    void refreshContacts();
    void refreshDocuments();
    void focusName();

    Client *const m_client;
    const QUuid m_clientID;
    ClientsModel *const m_model;
    QString m_rateCurrency;

    QButtonGroup *const m_kind;
    QLineEdit *const m_name;
    QLineEdit *const m_firstName;
    QLineEdit *const m_lastName;
    QLineEdit *const m_number;
    QLabel *const m_duplicate;
    CheckedField *const m_email;
    QLineEdit *const m_phone;
    QLineEdit *const m_website;
    GrowingTextEdit *const m_street;
    QLineEdit *const m_postalCode;
    QLineEdit *const m_city;
    QLineEdit *const m_state;
    CountryPicker *const m_country;
    QWidget *const m_addressFooter;
    QLabel *const m_addressText;
    FormSection *const m_contactsSection;
    QVBoxLayout *const m_contactList;
    QPushButton *const m_addContact;
    QLabel *const m_vatLabel;
    QLineEdit *const m_vatID;
    QLineEdit *const m_taxID;
    QComboBox *const m_currency;
    QComboBox *const m_language;
    PaymentTermsPicker *const m_terms;
    FormattedField *const m_rate;
    Hint *const m_rateHint;
    GrowingTextEdit *const m_notes;
    QPushButton *const m_newInvoice;
    QPushButton *const m_newQuote;
    QPushButton *const m_delete;
    QLabel *const m_added;
    // One row per contact person, by uuid, in sortIndex order in m_contactList.
    QHash<QUuid, ContactPersonRow *> m_rows;
};
