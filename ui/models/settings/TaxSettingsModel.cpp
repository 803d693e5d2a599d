/*
 * Keeps a live list of the tax rates and makes each change to it in a short-lived child context.
 * The child is saved only after the change ran without throwing; the save reaches the main
 * context, whose change notice makes the list fetch again and leads to ratesChanged. Errors from
 * fetching and from changing end up in the same failure text, which failureAlert wraps in an alert
 * that clears it. The static functions order the preset menu and word the labels.
 */
#include "ui/models/settings/TaxSettingsModel.h"

#include "ui/models/settings/LiveRecords.h"
#include "ui/models/settings/PaneFailure.h"

#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Countries.h"
#include "core/values/LocalizedSort.h"
#include "core/values/TaxPresets.h"

#include <QPointer>

#include <algorithm>

// The business is dereferenced while the members are set up, so it must not be null. The list is a
// child object of the model and is deleted with it.
TaxSettingsModel::TaxSettingsModel(Business *business, QLocale locale, QObject *parent)
    : QObject(parent)
    , m_business(business)
    , m_locale(std::move(locale))
    , m_rates(new LiveRecords(business->managedObjectContext(), ratesRequest(), this))
{
    connect(m_rates, &LiveRecords::recordsChanged, this, &TaxSettingsModel::ratesChanged);
    connect(m_rates, &LiveRecords::failed, this, &TaxSettingsModel::setFailure);
}

TaxSettingsModel::~TaxSettingsModel() = default;

FetchRequest TaxSettingsModel::ratesRequest()
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(TaxRate::entityName);
    request.sortDescriptors = {SortDescriptor {QStringLiteral("sortIndex"), true}};
    return request;
}

QStringList TaxSettingsModel::presetCountries(const QString &businessCountry, const QLocale &locale)
{
    struct Entry
    {
        QString code;
        QString name;
    };
    QList<Entry> entries;
    for (const QString &code : TaxPresets::countriesWithPresets())
        entries.append({code, presetTitle(code, locale)});
    const QCollator collator = LocalizedSort::standardCollator(locale);
    // Compares by the locale's collation rather than by character code, so accented names sort
    // where a reader expects them.
    std::stable_sort(entries.begin(), entries.end(), [&collator](const Entry &a, const Entry &b) {
        return collator.compare(a.name, b.name) < 0;
    });

    QStringList codes;
    for (const Entry &entry : entries) {
        // With AT, DE, FR in name order and a business in DE, the list grows as AT, then DE AT,
        // then DE AT FR. A business country without presets is not added.
        if (entry.code == businessCountry)
            codes.prepend(entry.code);
        else
            codes.append(entry.code);
    }
    return codes;
}

QString TaxSettingsModel::presetTitle(const QString &code, const QLocale &locale)
{
    return Countries::name(code, locale).value_or(code);
}

QString TaxSettingsModel::exemptionLabel(const Business &business)
{
    return tr("I don't charge %1").arg(business.taxLabelText());
}

QString TaxSettingsModel::exemptionHint(const Business &business)
{
    return tr("Documents show no %1 and print this note instead.").arg(business.taxLabelText());
}

QString TaxSettingsModel::ratesHeader(const Business &business)
{
    return tr("%1 rates").arg(business.taxLabelText());
}

QList<TaxRate *> TaxSettingsModel::rates() const
{
    // The cast inside is unchecked; it holds because ratesRequest asks for the TaxRate entity.
    return m_rates->recordsAs<TaxRate>();
}

QStringList TaxSettingsModel::presetCountries() const
{
    return presetCountries(m_business->countryCode(), m_locale);
}

std::optional<PendingAlert> TaxSettingsModel::failureAlert()
{
    return PaneFailure::alert(QStringLiteral("taxRatesFailure"),
        tr("The tax rates couldn't be changed"), m_failure,
        [model = QPointer<TaxSettingsModel>(this)] {
            // The alert can outlive the model; the QPointer is null by then and dismissing does
            // nothing.
            if (model)
                model->clearFailure();
        });
}

void TaxSettingsModel::addRate()
{
    changeInChild([](Context &child) { TaxRate::append({TaxPresets::Rate {}}, false, &child); });
}

void TaxSettingsModel::addCommonRates(const QString &country)
{
    const QList<TaxPresets::Rate> presets = TaxPresets::rates(country);
    // A country without presets leaves the list alone: no child context is made and nothing is
    // saved.
    if (presets.isEmpty())
        return;
    // Capturing by reference works because changeInChild runs the change before it returns.
    changeInChild([&presets](Context &child) { TaxRate::append(presets, true, &child); });
}

void TaxSettingsModel::deleteRate(TaxRate *rate)
{
    changeRateInChild(rate, &TaxRate::deleteRate);
}

void TaxSettingsModel::makeDefault(TaxRate *rate)
{
    changeRateInChild(rate, &TaxRate::makeDefault);
}

void TaxSettingsModel::clearFailure()
{
    setFailure(QString());
}

void TaxSettingsModel::changeInChild(const std::function<void(Context &child)> &change)
{
    // Without a context the change is dropped silently and sets no failure.
    Context *const main = m_business->managedObjectContext();
    if (!main)
        return;
    try {
        // If the change or the save throws, the child is destroyed unsaved before the handler
        // runs, which is what keeps half a change out of the main context.
        Context child(main);
        change(child);
        child.save();
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void TaxSettingsModel::changeRateInChild(TaxRate *rate, void (*change)(TaxRate *, Context *))
{
    if (!rate)
        return;
    // Only the ID crosses over: the record passed in belongs to another context, and changing it
    // directly would bypass the child.
    const ObjectID id = rate->objectID();
    changeInChild([&id, change](Context &child) {
        // Gone when the rate was deleted meanwhile.
        if (auto *own = static_cast<TaxRate *>(child.existingObject(id)))
            change(own, &child);
    });
}

void TaxSettingsModel::setFailure(const QString &failure)
{
    // The same message twice in a row signals once; after clearFailure it signals again.
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

#include "moc_TaxSettingsModel.cpp"
