/*
 * Builds the form of one client and keeps it in step with the record in both directions. Input
 * runs through the handlers of connectFields into edit, which writes to the client and then calls
 * refresh; changes made elsewhere arrive from the context, pass the filter in follow and end in
 * the same refresh. The text handlers either listen to user edits only or compare with the record
 * first, so filling a field doesn't write it back. Contact rows are kept by uuid in m_rows and
 * reused from one refresh to the next. Once the client is deleted, edit, follow and refresh do
 * nothing.
 */
#include "ui/views/clients/ClientEditor.h"

#include "core/values/PlainText.h"

#include "ui/views/clients/ContactPersonRow.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/CheckedField.h"
#include "ui/views/widgets/Choices.h"
#include "ui/views/widgets/CountryPicker.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Hint.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/PaymentTermsPicker.h"
#include "ui/views/widgets/PickerEntries.h"
#include "ui/views/widgets/RecordEditor.h"
#include "ui/views/widgets/TabOrder.h"

#include "ui/models/clients/ClientEditing.h"
#include "ui/models/clients/ClientsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/store/Context.h"
#include "core/values/Validation.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using PickerEntries::Entry;

// An empty title is allowed when the accessible name depends on the business: the VAT field starts
// without one and refresh sets it from its label.
QLineEdit *lineEdit(const QString &title, const char *objectName, QWidget *parent,
    const QString &prompt = QString())
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setAccessibleName(title);
    edit->setPlaceholderText(prompt);
    return edit;
}

// QLineEdit::setText moves the cursor to the end and drops the undo history, even for equal text.
// As refresh runs after each typed character, the comparison is what lets the user go on typing in
// the middle of a word.
void showText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

void showText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Everything here may quote what users typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Shows or hides a field's whole row, label included.
void setRowVisible(QWidget *field, bool visible)
{
    // The form is found through the field's parent, so this works only once addRow has moved the
    // field into a section. For a parent without a form layout it does nothing.
    if (auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout()))
        form->setRowVisible(field, visible);
}

} // namespace

// The model's business is read here without a check, so it must exist before an editor is made.
// Most controls start as children of the editor and move to their section when a layout takes
// them. m_addressFooter has to be initialized before m_addressText, which uses it as parent.
ClientEditor::ClientEditor(Client *client, ClientsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_clientID(client->uuid())
    , m_model(model)
    , m_kind(new QButtonGroup(this))
    , m_name(lineEdit(tr("Name"), "name", this, tr("Company name")))
    , m_firstName(lineEdit(tr("First name"), "firstName", this))
    , m_lastName(lineEdit(tr("Last name"), "lastName", this))
    , m_number(lineEdit(tr("Client number"), "number", this))
    , m_duplicate(plainLabel(this))
    , m_email(new CheckedField(tr("Email"), client->email(), QStringLiteral("name@example.com"),
          &Validation::isValidEmail, tr("This doesn't look like an email address."), this))
    , m_phone(lineEdit(tr("Phone"), "phone", this))
    , m_website(lineEdit(tr("Website"), "website", this, QStringLiteral("example.com")))
    , m_street(new GrowingTextEdit(1, 3, this))
    , m_postalCode(lineEdit(tr("Postal code"), "postalCode", this))
    , m_city(lineEdit(tr("City"), "city", this))
    , m_state(lineEdit(tr("State"), "state", this, tr("State, province or region")))
    , m_country(new CountryPicker(client->countryCode(), this))
    , m_addressFooter(new QWidget(this))
    , m_addressText(plainLabel(m_addressFooter))
    , m_contactsSection(new FormSection(tr("Contact persons"), this))
    , m_contactList(new QVBoxLayout)
    , m_addContact(new QPushButton(tr("Add Contact Person"), this))
    , m_vatLabel(new QLabel(this))
    , m_vatID(lineEdit(QString(), "vatID", this))
    , m_taxID(lineEdit(tr("Tax number"), "taxID", this))
    , m_currency(new QComboBox(this))
    , m_language(new QComboBox(this))
    , m_terms(new PaymentTermsPicker(tr("Payment terms"), client->paymentTermsDays(),
          model->business()->paymentTermsDays(), this))
    , m_rate(new FormattedField(
          FormattedField::money(MoneyStyle(client->effectiveCurrencyCode(*model->business()))),
          this))
    , m_rateHint(new Hint(QString(), this))
    , m_notes(new GrowingTextEdit(3, 10, this))
    , m_newInvoice(new QPushButton(tr("New Invoice"), this))
    , m_newQuote(new QPushButton(tr("New Quote"), this))
    , m_delete(new QPushButton(tr("Delete Client…"), this))
    , m_added(new QLabel(this))
{
    setObjectName(QStringLiteral("clientEditor"));

    auto *general = new FormSection(QString(), this);
    buildNames(general);

    auto *contact = new FormSection(tr("Contact"), this);
    m_email->setObjectName(QStringLiteral("email"));
    contact->form()->addRow(tr("Email"), m_email);
    contact->form()->addRow(tr("Phone"), m_phone);
    contact->form()->addRow(tr("Website"), m_website);

    auto *address = new FormSection(tr("Address"), this);
    buildAddress(address);

    m_contactList->setContentsMargins(0, 0, 0, 0);
    m_contactList->setSpacing(10);
    m_contactsSection->form()->addRow(m_contactList);
    m_addContact->setObjectName(QStringLiteral("addContact"));
    m_addContact->setAccessibleName(m_addContact->text());
    m_addContact->setFlat(true);
    m_addContact->setIcon(Icons::symbol(Icons::Symbol::plus));
    m_contactsSection->form()->addRow(m_addContact);

    auto *tax = new FormSection(tr("Tax"), this);
    m_vatLabel->setTextFormat(Qt::PlainText);
    m_vatLabel->setBuddy(m_vatID);
    tax->form()->addRow(m_vatLabel, m_vatID);
    tax->form()->addRow(tr("Tax number"), m_taxID);

    auto *documents = new FormSection(tr("Documents"), this);
    buildDocuments(documents);

    auto *notes = new FormSection(tr("Notes"), this);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setAccessibleName(tr("Notes"));
    m_notes->setPlaceholderText(tr("Only you see these"));
    notes->form()->addRow(m_notes);

    m_newInvoice->setObjectName(QStringLiteral("newInvoice"));
    m_newQuote->setObjectName(QStringLiteral("newQuote"));
    m_delete->setObjectName(QStringLiteral("deleteClient"));
    FormSection *actions
        = RecordEditor::actionSection({m_newInvoice, m_newQuote}, m_delete, m_added, this);

    RecordEditor::limitWidth({m_country, m_currency, m_language});
    RecordEditor::stack(
        this, {general, contact, address, m_contactsSection, tax, documents, notes, actions});
    FormSection::alignLabels(
        {general, contact, address, m_contactsSection, tax, documents, notes, actions});

    // The handlers are live before the first fill. That is harmless for the multi-line fields,
    // because their handlers find the text equal to the record and write nothing.
    connectFields();
    refresh();
}

void ClientEditor::buildNames(FormSection *section)
{
    auto *kindRow = new QWidget(this);
    kindRow->setObjectName(QStringLiteral("type"));
    kindRow->setAccessibleName(tr("Type"));
    auto *kindLayout = new QHBoxLayout(kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(0);
    for (const ClientKind kind : allClientKinds) {
        auto *segment = new QPushButton(title(kind), kindRow);
        segment->setCheckable(true);
        segment->setAccessibleName(title(kind));
        // The kind's number serves as the button id: idClicked hands it back to be cast to a
        // ClientKind, and refreshNames looks the segment up by it. No kind may have the value -1,
        // for which QButtonGroup assigns an id of its own.
        m_kind->addButton(segment, int(kind));
        kindLayout->addWidget(segment, 1);
    }
    m_kind->setExclusive(true);
    section->form()->addRow(kindRow);
    section->form()->addRow(tr("Name"), m_name);
    section->form()->addRow(tr("First name"), m_firstName);
    section->form()->addRow(tr("Last name"), m_lastName);
    section->form()->addRow(tr("Client number"), m_number);
    m_duplicate->setObjectName(QStringLiteral("duplicateNumber"));
    m_duplicate->setAlignment(Qt::AlignRight);
    m_duplicate->setFont(Appearance::calloutFont(m_duplicate->font()));
    Appearance::setTextColor(*m_duplicate, Appearance::warningColor());
    section->form()->addRow(m_duplicate);
}

void ClientEditor::buildAddress(FormSection *section)
{
    m_street->setObjectName(QStringLiteral("street"));
    m_street->setAccessibleName(tr("Street"));
    section->form()->addRow(tr("Street"), m_street);
    section->form()->addRow(tr("Postal code"), m_postalCode);
    section->form()->addRow(tr("City"), m_city);
    section->form()->addRow(tr("State"), m_state);
    m_country->setObjectName(QStringLiteral("country"));
    m_country->setAccessibleName(CountryPicker::title());
    section->form()->addRow(CountryPicker::title(), m_country);

    auto *heading = new QLabel(tr("On documents"), m_addressFooter);
    QFont caption = Appearance::calloutFont(heading->font());
    // Point sizes are handled as fractions, so a callout font of 10 pt gives a heading of 9.2 pt
    // and not a rounded size.
    caption.setPointSizeF(caption.pointSizeF() * 0.92);
    heading->setFont(caption);
    Appearance::setTextColor(*heading, Appearance::secondaryTextColor(*this));
    m_addressText->setObjectName(QStringLiteral("addressPreview"));
    m_addressText->setFont(Appearance::calloutFont(m_addressText->font()));
    m_addressText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *footer = new QVBoxLayout(m_addressFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(2);
    footer->addWidget(heading);
    footer->addWidget(m_addressText);
    section->addFooter(m_addressFooter);
}

void ClientEditor::buildDocuments(FormSection *section)
{
    m_currency->setObjectName(QStringLiteral("currency"));
    m_currency->setAccessibleName(tr("Currency"));
    section->form()->addRow(tr("Currency"), m_currency);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setAccessibleName(tr("Language"));
    section->form()->addRow(tr("Language"), m_language);
    m_terms->setObjectName(QStringLiteral("paymentTerms"));
    section->form()->addRow(tr("Payment terms"), m_terms);
    m_rate->setObjectName(QStringLiteral("hourlyRate"));
    m_rate->setAccessibleName(tr("Hourly rate"));
    m_rate->setAlignment(Qt::AlignRight);
    section->form()->addRow(tr("Hourly rate"), m_rate);
    m_rateHint->setObjectName(QStringLiteral("hourlyRateHint"));
    m_rateHint->setTextFormat(Qt::PlainText);
    section->addFooter(m_rateHint);
}

void ClientEditor::connectFields()
{
    // textEdited fires for user input but not for setText, so refresh can fill these fields
    // without causing a write. The inner lambda may capture `typed` by reference because edit runs
    // it before returning.
    const auto text = [this](QLineEdit *field, void (Client::*set)(const QString &)) {
        connect(field, &QLineEdit::textEdited, this,
            [this, set](const QString &typed) { edit([&](Client &c) { (c.*set)(typed); }); });
    };
    text(m_name, &Client::setName);
    text(m_firstName, &Client::setFirstName);
    text(m_lastName, &Client::setLastName);
    text(m_number, &Client::setNumber);
    text(m_phone, &Client::setPhone);
    text(m_website, &Client::setWebsite);
    text(m_postalCode, &Client::setPostalCode);
    text(m_city, &Client::setCity);
    text(m_state, &Client::setState);
    text(m_vatID, &Client::setVatID);
    text(m_taxID, &Client::setTaxID);
    connect(m_email, &CheckedField::textChanged, this, [this](const QString &typed) {
        if (typed != m_client->email())
            edit([&](Client &c) { c.setEmail(typed); });
    });
    // textChanged also fires when refresh sets the text, unlike textEdited. The comparison ends
    // that round trip: the new text already equals the record, so no second edit starts. The notes
    // handler works the same way.
    connect(m_street, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_street->text();
        if (typed != m_client->addressLine())
            edit([&](Client &c) { c.setAddressLine(typed); });
    });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_notes->text();
        if (typed != m_client->notes())
            edit([&](Client &c) { c.setNotes(typed); });
    });
    connect(m_kind, &QButtonGroup::idClicked, this, [this](int id) {
        // Read before the edit, since the refresh inside it hides the name row of the old kind and
        // a hidden field loses the focus. focusName then asks for the field again and gets the one
        // for the new kind: from a person's first name the focus goes to the organization's name.
        const bool hadFocus = nameFocusField()->hasFocus();
        edit([id](Client &c) { ClientEditing::setKind(c, ClientKind(id)); });
        if (hadFocus)
            focusName();
    });
    connect(m_country, &CountryPicker::codeChanged, this,
        [this](const QString &code) { edit([&](Client &c) { c.setCountryCode(code); }); });
    // activated reports choices by the user only, so rebuilding the list in refreshDocuments
    // doesn't write to the client. The first entry carries an empty code, which stores "no
    // currency of its own" and lets the business default apply. The language picker follows the
    // same rule.
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        const QString code = m_currency->itemData(index).toString();
        edit([&](Client &c) { c.setCurrencyCode(code); });
    });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QString code = m_language->itemData(index).toString();
        edit([&](Client &c) { c.setLanguageCode(code); });
    });
    connect(m_terms, &PaymentTermsPicker::daysChanged, this, [this](int days) {
        // The terms are narrowed to 16 bits here, so the picker must not deliver more than 32767
        // days.
        edit([&](Client &c) { c.setPaymentTermsDays(qint16(days)); });
    });
    connect(m_rate, &FormattedField::valueChanged, this, [this](qint64 value) {
        edit([&](Client &c) { c.setHourlyRateMinorUnits(value); });
    });
    // The returned contact isn't needed: the refresh at the end of edit finds it among the
    // client's contacts and makes its row.
    connect(m_addContact, &QPushButton::clicked, this,
        [this] { edit([](Client &c) { (void)c.addContact(); }); });
    connect(m_newInvoice, &QPushButton::clicked, this, [this] {
        // startDocument() hands out a callback that may be empty; then the click does nothing. The
        // same holds for the quote button.
        if (const auto &start = m_model->startDocument())
            start(DocumentKind::invoice, m_client);
    });
    connect(m_newQuote, &QPushButton::clicked, this, [this] {
        if (const auto &start = m_model->startDocument())
            start(DocumentKind::quote, m_client);
    });
    // Only asks the model, by uuid; the client isn't deleted in this handler.
    connect(m_delete, &QPushButton::clicked, this,
        [this] { m_model->requestDelete({m_clientID}); });
    // The closure picks the field when the request comes, not now, so a change of kind in between
    // still leads to the visible name field.
    RecordEditor::focusNameOnRequest(this, m_model, m_client, [this] { focusName(); });
    connect(m_model->context(), &Context::objectsDidChange, this, &ClientEditor::follow);
}

// Must agree with refreshNames, which hides m_name for a person and the first and last name for
// the other kind; a hidden field can't take the focus.
QLineEdit *ClientEditor::nameFocusField() const
{
    return m_client->kind() == ClientKind::person ? m_firstName : m_name;
}

// Lists the rows in the order the layout holds them, which refreshContacts compares with the order
// it wants. Layout items that aren't contact rows are skipped.
QList<ContactPersonRow *> ClientEditor::contactRows() const
{
    QList<ContactPersonRow *> rows;
    for (int i = 0; i < m_contactList->count(); ++i) {
        if (auto *row = qobject_cast<ContactPersonRow *>(m_contactList->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void ClientEditor::focusName()
{
    nameFocusField()->setFocus(Qt::OtherFocusReason);
}

// The handlers write to the client through here, which keeps the check for a deleted client in one
// place. Refreshing at once brings dependent parts such as the address preview, the duplicate
// number line and the rate hint up to date without waiting for the context's signal. `write` is
// called before this returns and isn't stored, so callers may capture locals by reference.
void ClientEditor::edit(const std::function<void(Client &)> &write)
{
    if (m_client->isDeleted())
        return;
    write(*m_client);
    refresh();
}

// The context reports changes of other objects too; those that don't concern clients are dropped
// here to spare a full refresh.
void ClientEditor::follow(const ObjectChanges &changes)
{
    if (!m_client->isDeleted() && ClientsModel::concernsClients(changes))
        refresh();
}

// Runs from the constructor, after each edit and on changes from outside, often while a field has
// the focus. It must therefore be repeatable: a new control added here should be set only when its
// value differs, or it may lose its cursor or write back.
void ClientEditor::refresh()
{
    if (m_client->isDeleted())
        return;
    refreshNames();
    if (m_email->text() != m_client->email())
        m_email->setText(m_client->email());
    showText(m_phone, m_client->phone());
    showText(m_website, m_client->website());
    refreshAddress();
    refreshContacts();
    // Buddied to the field, so an "&" in the user's tax name would mark a shortcut.
    showText(m_vatLabel, PlainText::withoutMnemonics(ClientEditing::taxIDLabel(*m_model->business())));
    // Taken from the label after it was updated, so a screen reader hears the same tax name that
    // is shown.
    m_vatID->setAccessibleName(m_vatLabel->text());
    showText(m_vatID, m_client->vatID());
    showText(m_taxID, m_client->taxID());
    refreshDocuments();
    if (m_notes->text() != m_client->notes())
        m_notes->setText(m_client->notes());

    const QString added = ClientEditing::addedText(*m_client, locale());
    RecordEditor::showAdded(m_added, added);
}

// The fields of both kinds are filled before rows are shown or hidden, so a row that appears after
// a switch already holds the record's current text.
void ClientEditor::refreshNames()
{
    const bool person = m_client->kind() == ClientKind::person;
    // Relies on buildNames having added a segment for this kind, as button() returns null for an
    // unknown id. Checking it unchecks the other segment through the exclusive group and doesn't
    // emit idClicked, so no edit follows.
    if (QAbstractButton *segment = m_kind->button(int(m_client->kind())); !segment->isChecked())
        segment->setChecked(true);
    showText(m_name, m_client->name());
    showText(m_firstName, m_client->firstName());
    showText(m_lastName, m_client->lastName());
    showText(m_number, m_client->number());
    // No value means there is no duplicate to report; the label is then emptied and its row
    // hidden, which leaves no gap in the form.
    const std::optional<QString> line = ClientEditing::duplicateNumberLine(*m_client);
    showText(m_duplicate, line.value_or(QString()));

    setRowVisible(m_name, !person);
    setRowVisible(m_firstName, person);
    setRowVisible(m_lastName, person);
    setRowVisible(m_duplicate, line.has_value());
}

// Whether the state row shows is decided anew each time, so it follows the record after an edit of
// the country. An empty preview hides the whole footer, as the heading "On documents" would
// otherwise stand alone.
void ClientEditor::refreshAddress()
{
    if (m_street->text() != m_client->addressLine())
        m_street->setText(m_client->addressLine());
    showText(m_postalCode, m_client->postalCode());
    showText(m_city, m_client->city());
    showText(m_state, m_client->state());
    if (m_country->code() != m_client->countryCode())
        m_country->setCode(m_client->countryCode());
    setRowVisible(m_state, ClientEditing::showsState(*m_client));

    const QString preview = ClientEditing::addressPreview(*m_client, locale());
    showText(m_addressText, preview);
    m_addressFooter->setHidden(preview.isEmpty());
}

// Matches the rows to the client's sorted contacts in three steps: drop rows without a contact,
// reuse or create one per contact, then reorder the layout if needed. With rows A, B and C and
// contact B deleted, B's row goes, A and C keep their widgets, C is renumbered from 3 to 2, and
// the layout already reads A, C, so nothing is moved.
void ClientEditor::refreshContacts()
{
    const bool organisation = m_client->kind() == ClientKind::organization;
    m_contactsSection->setVisible(organisation);

    const QList<ContactPerson *> contacts = m_client->sortedContacts();
    QSet<QUuid> present;
    for (ContactPerson *contact : contacts)
        present.insert(contact->uuid());
    for (auto row = m_rows.begin(); row != m_rows.end();) {
        // A matching uuid isn't enough. A row holds a pointer to its contact, so if that object
        // was deleted and another with the same uuid took its place, the row is replaced as well.
        if (present.contains(row.key()) && !row.value()->contact()->isDeleted()) {
            ++row;
            continue;
        }
        // Later: the row's own remove button may be what is running now.
        m_contactList->removeWidget(row.value());
        // deleteLater waits for the event loop, and leaving the layout doesn't hide a widget;
        // without this the old row would stay on screen until then.
        row.value()->hide();
        row.value()->deleteLater();
        row = m_rows.erase(row);
    }

    QList<ContactPersonRow *> ordered;
    for (ContactPerson *contact : contacts) {
        // operator[] inserts a null pointer for a uuid not seen before, and the reference then
        // stores the new row straight in the map.
        ContactPersonRow *&row = m_rows[contact->uuid()];
        if (!row) {
            // The row is made without a parent; inserting it into the layout below gives it one.
            // Its remove callback checks for a deleted contact because a dropped row lives on
            // until the event loop deletes it and could still call back.
            row = new ContactPersonRow(contact, [this, contact] {
                if (contact->isDeleted())
                    return;
                m_model->context()->deleteObject(contact);
                refresh();
            });
        }
        row->setNumber(ordered.size() + 1);
        row->refresh();
        ordered.append(row);
    }
    // A new row isn't in the layout yet, so the lists differ and it gets inserted here. When they
    // agree, the layout is left alone.
    if (contactRows() != ordered) {
        // Moving rows within the layout keeps them, and a focused field keeps its focus.
        for (ContactPersonRow *row : std::as_const(ordered))
            m_contactList->removeWidget(row);
        for (qsizetype i = 0; i < ordered.size(); ++i)
            m_contactList->insertWidget(int(i), ordered[i]);
    }
    // Qt's tab order doesn't follow the layout, so it is set again after rows may have come, gone
    // or moved.
    if (QWidget *list = m_contactList->parentWidget())
        TabOrder::follow(*list);
}

void ClientEditor::refreshDocuments()
{
    const Business &business = *m_model->business();

    QList<Entry> currencies {
        {ClientEditing::defaultCurrencyEntry(business), QString()}, PickerEntries::separator()};
    const QString ownCurrency = m_client->currencyCode();
    // An empty code counts as listed, because the default entry at the top already stands for it.
    // Otherwise the loop looks for the client's code among the choices, and a code not found there
    // is appended with the bare code as its text.
    bool currencyListed = ownCurrency.isEmpty();
    for (const Currency &choice : Choices::currencies()) {
        currencies.append({QStringLiteral("%1 (%2)").arg(choice.name, choice.code), choice.code});
        currencyListed = currencyListed || choice.code == ownCurrency;
    }
    // A code from elsewhere (an import, another computer) stays visible as it is stored.
    if (!currencyListed)
        currencies.append({ownCurrency, ownCurrency});
    PickerEntries::set(*m_currency, currencies, ownCurrency);

    QList<Entry> languages {
        {ClientEditing::defaultLanguageEntry(business), QString()}, PickerEntries::separator()};
    for (const DocumentLanguage language : allDocumentLanguages)
        languages.append({nativeName(language), rawValue(language)});
    const QString ownLanguage = m_client->languageCode();
    // As with currencies, a stored language code that isn't a known document language gets an
    // entry of its own, so the picker can show it instead of a wrong or blank choice.
    if (!ownLanguage.isEmpty() && !documentLanguageFromRawValue(ownLanguage))
        languages.append({ownLanguage, ownLanguage});
    PickerEntries::set(*m_language, languages, ownLanguage);

    if (m_terms->days() != m_client->paymentTermsDays())
        m_terms->setDays(m_client->paymentTermsDays());

    // The format has to change before the value is set, because the rate is kept in minor units
    // and its reading depends on the currency: 5000 is 50.00 in EUR but 5000 in JPY.
    // m_rateCurrency remembers the last currency, so the format is replaced only when it changes,
    // be it the client's own or the business default. The first refresh normally replaces the
    // constructor's format, which was made without the widget's locale.
    const QString currency = m_client->effectiveCurrencyCode(business);
    if (currency != m_rateCurrency) {
        m_rateCurrency = currency;
        m_rate->setFormat(FormattedField::money(MoneyStyle(currency, locale())));
    }
    m_rate->setValue(m_client->hourlyRateMinorUnits());
    showText(m_rateHint, ClientEditing::hourlyRateHint(*m_client, business, locale()));
}

#include "moc_ClientEditor.cpp"
