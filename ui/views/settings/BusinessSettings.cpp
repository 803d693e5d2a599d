/*
 * Builds the form that edits one Business record and keeps the two in step. RecordBindings holds a
 * getter and a setter for each text field, plus refreshers for the country and the tax label, and
 * its callback leads back to refresh(). A change in the record's context arrives at
 * recordChanged(), which goes on to refresh() only when this business is touched. refresh() then
 * renews the bound fields, the state row's visibility and the logo.
 */
#include "ui/views/settings/BusinessSettings.h"

#include "core/values/PlainText.h"

#include "ui/views/settings/LogoWell.h"
#include "ui/views/settings/RecordBindings.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/widgets/CheckedField.h"
#include "ui/views/widgets/CountryPicker.h"

#include "ui/models/settings/BusinessForm.h"

#include "core/model/Business.h"
#include "core/store/Context.h"
#include "core/values/Validation.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The callback given to RecordBindings runs refresh(), which uses m_address, m_state and m_logo,
// so it must not fire before the constructor has set them.
BusinessSettings::BusinessSettings(Business *business, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_bindings(new RecordBindings([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("businessSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    Business *const b = business;

    QFormLayout *logo = form->addSection(tr("Logo"));
    m_logo = new LogoWell(business, presenter);
    logo->addRow(m_logo);

    QFormLayout *contact = form->addSection(tr("Business"));
    m_name = m_bindings->addText(contact, tr("Name"), tr("Your name or company"),
        [b] { return b->name(); }, [b](const QString &text) { b->setName(text); });
    m_email = m_bindings->addChecked(contact, tr("Email"), QStringLiteral("name@example.com"),
        &Validation::isValidEmail, tr("This doesn't look like an email address."),
        [b] { return b->email(); }, [b](const QString &text) { b->setEmail(text); });
    m_bindings->addText(contact, tr("Phone"), QString(), [b] { return b->phone(); },
        [b](const QString &text) { b->setPhone(text); });
    m_bindings->addText(contact, tr("Website"), QStringLiteral("example.com"),
        [b] { return b->website(); }, [b](const QString &text) { b->setWebsite(text); });

    m_address = form->addSection(tr("Address"));
    m_bindings->addText(m_address, tr("Street"), QString(), [b] { return b->addressLine(); },
        [b](const QString &text) { b->setAddressLine(text); });
    m_bindings->addText(m_address, tr("Postal code"), QString(), [b] { return b->postalCode(); },
        [b](const QString &text) { b->setPostalCode(text); });
    m_bindings->addText(m_address, tr("City"), QString(), [b] { return b->city(); },
        [b](const QString &text) { b->setCity(text); });
    m_state = m_bindings->addText(m_address, tr("State"), tr("State, province or region"),
        [b] { return b->state(); }, [b](const QString &text) { b->setState(text); });
    m_country = new CountryPicker(business->countryCode());
    m_country->setObjectName(QStringLiteral("country"));
    m_address->addRow(CountryPicker::title(), m_country);
    // The picker has no setter in RecordBindings, so its code is written here; the refresh then
    // works out the state row and the tax label again for the new country.
    connect(m_country, &CountryPicker::codeChanged, this, [this](const QString &code) {
        m_business->setCountryCode(code);
        refresh();
    });
    m_bindings->addRefresher([this] { m_country->setCode(m_business->countryCode()); });

    QFormLayout *tax = form->addSection(tr("Tax IDs"));
    // The caption is left empty because its text depends on the record; the refresher below
    // supplies it.
    m_vatID = m_bindings->addText(tax, QString(), tr("e.g. DE123456789"),
        [b] { return b->vatID(); }, [b](const QString &text) { b->setVatID(text); });
    // Needs a QLabel on this row even though the caption is empty, since the pointer is used at
    // once.
    m_vatIDLabel = qobject_cast<QLabel *>(tax->labelForField(m_vatID));
    // The tax name is the user's own text.
    m_vatIDLabel->setTextFormat(Qt::PlainText);
    m_bindings->addRefresher([this] {
        const QString label = BusinessForm::taxIDLabel(*m_business);
        const QString shown = PlainText::withoutMnemonics(label);
        // Compares with the stripped text because that is what the label holds; comparing with the
        // raw name would set the text again on each refresh whenever the two differ.
        if (m_vatIDLabel->text() != shown) {
            m_vatIDLabel->setText(shown);
            m_vatID->setAccessibleName(label);
        }
    });
    m_bindings->addText(tax, tr("Tax number"), QString(), [b] { return b->taxID(); },
        [b](const QString &text) { b->setTaxID(text); });
    form->addFooter(tr("Printed on your documents when filled in."));

    form->alignLabels();
    // Without a context there is no change signal to follow, and the pane then renews itself only
    // through its own controls and direct calls to refresh().
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &BusinessSettings::recordChanged);
    // Comes last because it needs the controls and refreshers added above.
    refresh();
}

bool BusinessSettings::showsStateRow() const
{
    // Asks the layout, not the field, so the answer does not depend on whether the pane itself is
    // on screen.
    return m_address->isRowVisible(m_state);
}

void BusinessSettings::refresh()
{
    m_bindings->refresh();
    const bool showsState = BusinessForm::showsStateRow(*m_business);
    // Hides or shows the label and the field together, and leaves the layout alone when nothing
    // changes.
    if (m_address->isRowVisible(m_state) != showsState)
        m_address->setRowVisible(m_state, showsState);
    m_logo->refresh();
}

void BusinessSettings::recordChanged(const ObjectChanges &changes)
{
    if (BusinessForm::touches(changes, m_business))
        refresh();
}

#include "moc_BusinessSettings.cpp"
