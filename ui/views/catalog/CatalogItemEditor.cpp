/*
 * Edits one catalog item in place, with no save step here: each field writes its change straight
 * to the item. The way back is refresh(), run at the end of the constructor, after a choice in a
 * picker and, through follow(), when the context reports changes that concern the catalog.
 * refresh() hands parts of the work to refreshPrice() and refreshTax(), gathers store errors for
 * the label at the top and goes on with what can still be shown. Edits and refreshes can set each
 * other off, so the text fields are compared with the item before they are written. A deleted item
 * is left alone.
 */
#include "ui/views/catalog/CatalogItemEditor.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Choices.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Hint.h"
#include "ui/views/widgets/LinkButton.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/PickerEntries.h"
#include "ui/views/widgets/RecordEditor.h"

#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/catalog/CatalogPriceSummary.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/CustomUnit.h"
#include "core/model/TaxRate.h"
#include "core/print/PrintedDocument.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/PlainText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using PickerEntries::Entry;
using PickerEntries::separator;

} // namespace

// The item is used directly for its values, while duplicate and delete name it to the model by
// m_itemID, a copy taken now.
CatalogItemEditor::CatalogItemEditor(CatalogItem *item, CatalogModel *model, Navigator *navigator,
    SettingsOpener *opener, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_itemID(item->uuid())
    , m_model(model)
    , m_navigator(navigator)
    , m_opener(opener)
    , m_error(new QLabel(this))
    , m_name(new QLineEdit(this))
    , m_description(new GrowingTextEdit(2, 6, this))
    , m_priceLabel(new QLabel(this))
    , m_price(new FormattedField(
          FormattedField::money(MoneyStyle(item->effectiveCurrencyCode(*model->business()))), this))
    , m_currencyCode(new QLabel(this))
    , m_unit(new QComboBox(this))
    , m_currency(new QComboBox(this))
    , m_summary(new Hint(QString(), this))
    , m_editUnits(LinkButton::make(tr("Edit Units…"), this))
    , m_taxSection(new FormSection(QString(), this))
    , m_exemptText(new QLabel(this))
    , m_taxRate(new QComboBox(this))
    , m_addRates(new QPushButton(tr("Add Tax Rates…"), this))
    , m_duplicate(new QPushButton(tr("Duplicate"), this))
    , m_delete(new QPushButton(tr("Delete Item…"), this))
    , m_added(new QLabel(this))
{
    setObjectName(QStringLiteral("catalogItemEditor"));

    m_error->setObjectName(QStringLiteral("storeError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    Appearance::setTextColor(*m_error, Appearance::errorColor());

    // Names and details are shown as the user typed them, never as markup.
    auto *general = new FormSection(QString(), this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(tr("e.g. Logo design"));
    general->form()->addRow(tr("Name"), m_name);
    buildDescription();
    general->form()->addRow(tr("Description"), m_description);

    auto *price = new FormSection(tr("Price"), this);
    m_price->setObjectName(QStringLiteral("price"));
    m_price->setAccessibleName(tr("Price"));
    m_price->setAlignment(Qt::AlignRight);
    Appearance::setTextColor(*m_currencyCode, Appearance::secondaryTextColor(*this));
    auto *priceRow = new QWidget(this);
    auto *priceLayout = new QHBoxLayout(priceRow);
    priceLayout->setContentsMargins(0, 0, 0, 0);
    priceLayout->setSpacing(6);
    priceLayout->addWidget(m_price, 1);
    priceLayout->addWidget(m_currencyCode, 0, Qt::AlignVCenter);
    price->form()->addRow(m_priceLabel, priceRow);
    m_unit->setObjectName(QStringLiteral("unit"));
    m_unit->setAccessibleName(tr("Unit"));
    price->form()->addRow(tr("Unit"), m_unit);
    m_currency->setObjectName(QStringLiteral("currency"));
    m_currency->setAccessibleName(tr("Currency"));
    price->form()->addRow(tr("Currency"), m_currency);
    auto *priceFooter = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(priceFooter);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    m_summary->setObjectName(QStringLiteral("priceSummary"));
    m_editUnits->setObjectName(QStringLiteral("editUnits"));
    footerLayout->addWidget(m_summary, 1);
    footerLayout->addWidget(m_editUnits, 0, Qt::AlignVCenter);
    price->addFooter(priceFooter);

    m_exemptText->setObjectName(QStringLiteral("taxExempt"));
    m_exemptText->setTextFormat(Qt::PlainText);
    m_exemptText->setWordWrap(true);
    m_taxRate->setObjectName(QStringLiteral("taxRate"));
    m_taxRate->setAccessibleName(tr("Tax rate"));
    m_addRates->setObjectName(QStringLiteral("addTaxRates"));
    // All three rows are made once; refreshTax() shows one of them at a time, so two can share the
    // label "Tax".
    m_taxSection->form()->addRow(tr("Tax"), m_exemptText);
    m_taxSection->form()->addRow(tr("Tax rate"), m_taxRate);
    m_taxSection->form()->addRow(tr("Tax"), m_addRates);

    m_duplicate->setObjectName(QStringLiteral("duplicate"));
    m_delete->setObjectName(QStringLiteral("delete"));
    FormSection *actions = RecordEditor::actionSection({m_duplicate}, m_delete, m_added, this);

    RecordEditor::limitWidth({m_unit, m_currency, m_taxRate});
    RecordEditor::stack(this, {m_error, general, price, m_taxSection, actions});

    // textEdited comes only from the user's editing, so the setText() in refresh() doesn't write
    // the name back.
    connect(m_name, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_item->setName(text); });
    connect(m_price, &FormattedField::valueChanged, this,
        [this](qint64 value) { m_item->setUnitPriceMinorUnits(value); });
    // activated comes only from the user's choice, not from filling the list. The unit also
    // decides the price label, hence the immediate refresh.
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        m_item->setUnit(m_unit->itemData(index).toString());
        refresh();
    });
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        m_item->setCurrencyCode(m_currency->itemData(index).toString());
        refresh();
    });
    // The default entry holds a null QUuid, so choosing it clears the item's own rate.
    connect(m_taxRate, &QComboBox::activated, this, [this](int index) {
        m_item->setTaxRateID(m_taxRate->itemData(index).toUuid());
        refresh();
    });
    connect(m_editUnits, &QPushButton::clicked, this, [this] { openSettings(SettingsTab::units); });
    connect(m_addRates, &QPushButton::clicked, this, [this] { openSettings(SettingsTab::taxes); });
    connect(m_duplicate, &QPushButton::clicked, this, [this] { m_model->duplicate({m_itemID}); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_model->requestDelete({m_itemID}); });
    RecordEditor::focusNameOnRequest(
        this, m_model, m_item, [this] { m_name->setFocus(Qt::OtherFocusReason); });
    connect(m_model->context(), &Context::objectsDidChange, this, &CatalogItemEditor::follow);

    // Decided once here; openSettings() tests the opener again, as the QPointer turns null if it
    // is destroyed later.
    const bool canOpenSettings = !m_opener.isNull();
    m_editUnits->setEnabled(canOpenSettings);
    m_addRates->setEnabled(canOpenSettings);
    refresh();
}

void CatalogItemEditor::buildDescription()
{
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setAccessibleName(tr("Description"));
    m_description->setPlaceholderText(tr("Optional"));
    // Unlike textEdited, textChanged also fires when refresh() sets the text; the comparison keeps
    // that from being stored as an edit.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_description->text();
        if (text != m_item->details())
            m_item->setDetails(text);
    });
}

void CatalogItemEditor::follow(const ObjectChanges &changes)
{
    if (!m_item->isDeleted() && CatalogModel::concernsCatalog(changes))
        refresh();
}

void CatalogItemEditor::refresh()
{
    if (m_item->isDeleted())
        return;
    QStringList errors;

    // Text that already matches is left alone, because setText() would move the cursor to the end
    // while the user is typing in the middle of a word.
    if (m_name->text() != m_item->name())
        m_name->setText(m_item->name());
    if (m_description->text() != m_item->details())
        m_description->setText(m_item->details());

    // Stays a default-made library if reading fails, so the price section is still filled in and
    // the error label tells of the failure.
    UnitLibrary units;
    try {
        units = m_model->units();
    } catch (const StoreError &error) {
        errors.append(tr("Couldn't read the units: %1").arg(error.message()));
    }
    refreshPrice(units);

    // One failure covers both steps: if the rates can't be read, the old summary is cleared rather
    // than left out of step with the item.
    try {
        refreshTax();
        m_summary->setText(
            CatalogPriceSummary::text(*m_item, *m_model->business(), units, locale()));
    } catch (const StoreError &error) {
        errors.append(tr("Couldn't read the tax rates: %1").arg(error.message()));
        m_summary->clear();
    }

    const std::optional<QDateTime> created = m_item->createdAt();
    const QString added
        = created ? tr("Added %1").arg(PrintedDocument::longDate(created, locale())) : QString();
    RecordEditor::showAdded(m_added, added);

    // The price label changes with the unit; the fields stay in line.
    FormSection::alignLabels(findChildren<FormSection *>(Qt::FindDirectChildrenOnly));

    // With both reads failing the label has two lines, units first; with no failure it is hidden
    // and takes no room.
    const QString error = errors.join(u'\n');
    if (m_error->text() != error)
        m_error->setText(error);
    m_error->setHidden(error.isEmpty());
}

void CatalogItemEditor::refreshPrice(const UnitLibrary &units)
{
    const Business &business = *m_model->business();
    const QString unit = m_item->unit();
    const QString unitTitle = units.title(unit);
    // An item without a unit, or one whose unit has no title, is labelled plain "Price".
    const QString label = unitTitle.isEmpty() ? tr("Price") : tr("Price per unit");
    if (m_priceLabel->text() != label)
        m_priceLabel->setText(label);

    const QString currency = m_item->effectiveCurrencyCode(business);
    // The format is rebuilt only when the currency changes, and before the value is set, since the
    // value is in minor units and means nothing without its currency: 1250 is 12.50 where there
    // are two decimals.
    if (currency != m_priceCurrency) {
        m_priceCurrency = currency;
        m_price->setFormat(FormattedField::money(MoneyStyle(currency, locale())));
        m_currencyCode->setText(currency.toUpper());
    }
    m_price->setValue(m_item->unitPriceMinorUnits());

    QList<Entry> unitEntries {{tr("None"), QString()}, separator()};
    const QList<UnitChoice> choices = units.choices(unit);
    // True from the start for no unit, which "None" covers. A unit missing from the choices is
    // added at the end, so the picker still shows what the item holds.
    bool listed = unit.isEmpty();
    bool customSeparator = false;
    for (const UnitChoice &choice : choices) {
        // One separator, before the first custom unit; the choices have to list the custom ones
        // last for the two groups to hold.
        if (choice.isCustom && !customSeparator) {
            unitEntries.append(separator());
            customSeparator = true;
        }
        unitEntries.append({choice.title, choice.id});
        listed = listed || choice.id == unit;
    }
    if (!listed)
        unitEntries.append({unitTitle, unit});
    PickerEntries::set(*m_unit, unitEntries, unit);

    // The empty code means the business's currency, so with EUR there the entry reads "Default
    // (EUR)", and an item left on it follows a later change of that currency.
    QList<Entry> currencyEntries {
        {tr("Default (%1)").arg(business.currencyCode()), QString()}, separator()};
    const QString ownCurrency = m_item->currencyCode();
    bool currencyListed = ownCurrency.isEmpty();
    for (const Currency &choice : Choices::currencies()) {
        currencyEntries.append(
            {QStringLiteral("%1 (%2)").arg(choice.name, choice.code), choice.code});
        currencyListed = currencyListed || choice.code == ownCurrency;
    }
    // A code from elsewhere (an import, another computer) stays visible as it is stored.
    if (!currencyListed)
        currencyEntries.append({ownCurrency, ownCurrency});
    PickerEntries::set(*m_currency, currencyEntries, m_item->currencyCode());
}

// Shows one of three rows: the exempt text when the business charges no tax, the button when there
// are no rates, else the picker. A StoreError raised while reading the rates is left for refresh()
// to catch.
void CatalogItemEditor::refreshTax()
{
    const Business &business = *m_model->business();
    const QString taxName = business.taxLabelText();
    m_taxSection->setHeaderText(taxName);
    QFormLayout *form = m_taxSection->form();

    // Settled before the rates are read, which an exempt business doesn't need.
    if (business.taxExempt()) {
        const QString text = tr("None: you don't charge %1").arg(taxName);
        if (m_exemptText->text() != text)
            m_exemptText->setText(text);
        form->setRowVisible(m_exemptText, true);
        form->setRowVisible(m_taxRate, false);
        form->setRowVisible(m_addRates, false);
        return;
    }

    const QList<TaxRate *> rates = TaxRate::all(m_model->context());
    form->setRowVisible(m_exemptText, false);
    form->setRowVisible(m_taxRate, !rates.isEmpty());
    form->setRowVisible(m_addRates, rates.isEmpty());
    if (rates.isEmpty())
        return;

    // May be null, which the entry shows as "none".
    const TaxRate *defaultRate = TaxRate::defaultRate(m_model->context());
    // The default has to stay the first entry: the 0 given to PickerEntries::set() below is its
    // index.
    QList<Entry> entries {
        {tr("Default (%1)")
                .arg(defaultRate ? PlainText::isolated(defaultRate->title()) : tr("none")),
            QUuid()},
        separator()};
    for (const TaxRate *rate : rates)
        entries.append({rate->title(), rate->uuid()});
    // A chosen rate that was deleted falls back to the default, as the item's tax does.
    PickerEntries::set(*m_taxRate, entries, m_item->taxRateID(), 0);
}

// Without an opener nothing happens; without a navigator the settings still open, but no tab is
// chosen. The tab is set first so that it is in place when the settings open.
void CatalogItemEditor::openSettings(SettingsTab tab)
{
    if (!m_opener)
        return;
    if (m_navigator)
        m_navigator->setSettingsTab(tab);
    m_opener->openSettings();
}

#include "moc_CatalogItemEditor.cpp"
