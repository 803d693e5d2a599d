#pragma once

#include "ui/models/commands/PendingAlert.h"

#include "core/store/FetchRequest.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Business;
class Context;
class LiveRecords;
class TaxRate;

// The Taxes pane's rules over the business record and the live list of tax rates of its
// context (the store's main context). Fields write straight into the records; nothing here
// saves, the autosaver does.
//
// Adding, deleting and making a rate the default each change several rates, so they run in a
// child context that is pushed into the main context only once every step succeeded: a store
// failure leaves the rates as they were and becomes `failure`, which the window shows.
//
// Main thread only.
class TaxSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    // The business and its context are not owned and must outlive the model; `locale` names
    // and orders the countries of the preset menu.
    explicit TaxSettingsModel(
        Business *business, QLocale locale = QLocale(), QObject *parent = nullptr);
    ~TaxSettingsModel() override;

    // Every tax rate by sortIndex.
    [[nodiscard]] static FetchRequest ratesRequest();

    // The countries with common rates, by their names in `locale` (the code where the
    // locale has no name; equal names keep their order), the business's own country first
    // when it has presets.
    [[nodiscard]] static QStringList presetCountries(
        const QString &businessCountry, const QLocale &locale);
    // A country's entry in the preset menu: its name in `locale`, else its code.
    [[nodiscard]] static QString presetTitle(const QString &code, const QLocale &locale);

    // The texts that carry the business's tax word.
    [[nodiscard]] static QString exemptionLabel(const Business &business);
    [[nodiscard]] static QString exemptionHint(const Business &business);
    [[nodiscard]] static QString ratesHeader(const Business &business);

    [[nodiscard]] Business *business() const { return m_business; }
    [[nodiscard]] const QLocale &locale() const { return m_locale; }
    [[nodiscard]] QList<TaxRate *> rates() const;
    [[nodiscard]] QStringList presetCountries() const;

    // The store's message after a refused change, until the alert is dismissed.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    [[nodiscard]] std::optional<PendingAlert> failureAlert();

    // A rate with no name at 0 % at the end of the list.
    void addRate();
    // The country's common rates and "Zero", leaving out rates the list already has.
    void addCommonRates(const QString &country);
    void deleteRate(TaxRate *rate);
    void makeDefault(TaxRate *rate);
    void clearFailure();

signals:
    void ratesChanged();
    void failureChanged();

private:
    // Runs `change` on a child context of the main context and pushes it up when it went
    // through; a store failure leaves the main context untouched.
    void changeInChild(const std::function<void(Context &child)> &change);
    // The same for one rate, through its own record in the child.
    void changeRateInChild(TaxRate *rate, void (*change)(TaxRate *, Context *));
    void setFailure(const QString &failure);

    Business *const m_business;
    const QLocale m_locale;
    LiveRecords *const m_rates;
    QString m_failure;
};
