/*
 * Collects ICU's common, non-deprecated currency codes once per process, then checks codes against
 * that set and builds the picker list from it. The list has two parts: the popular codes in their
 * fixed order, and the remaining codes sorted by name.
 */
#include "core/values/Currencies.h"

#include "core/values/IcuLocale.h"
#include "core/values/LocalizedSort.h"

#include <QSet>

#include <unicode/ucurr.h>
#include <unicode/uenum.h>

namespace {

QSet<QString> makeCurrencyCodes()
{
    QSet<QString> codes;
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration *currencies
        = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
    // An empty set is returned here and kept for the life of the process, so no code is known
    // then.
    if (U_FAILURE(status))
        return codes;
    int32_t length = 0;
    while (const char *code = uenum_next(currencies, &length, &status))
        codes.insert(QString::fromLatin1(code, length).toUpper());
    uenum_close(currencies);
    return codes;
}

const QSet<QString> &currencyCodes()
{
    static const QSet<QString> known = makeCurrencyCodes();
    return known;
}

QString currencyName(const QString &code, const char *localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t length = 0;
    const UChar *name = ucurr_getName(reinterpret_cast<const UChar *>(code.utf16()), localeName,
        UCURR_LONG_NAME, &isChoiceFormat, &length, &status);
    // Without a name ICU answers the code itself, which is what pickers show then.
    if (U_FAILURE(status) || !name || length == 0)
        return code;
    // QString copies the characters, so the result does not depend on memory that ICU owns.
    return QString(reinterpret_cast<const QChar *>(name), length);
}

} // namespace

QStringList Currencies::popularCodes()
{
    return {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
        QStringLiteral("INR"), QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("CHF"),
        QStringLiteral("JPY")};
}

bool Currencies::isKnown(QStringView code)
{
    return code.size() == 3 && currencyCodes().contains(code.toString().toUpper());
}

QList<Currency> Currencies::all(const QLocale &locale, const QLocale &sortLocale)
{
    const icu::Locale icuLocale = IcuLocale::fromQLocale(locale);
    const auto named = [&icuLocale](const QString &code) {
        // getName() points into icuLocale, which is held by reference, so this lambda must not
        // outlive the function.
        return Currency {code, currencyName(code, icuLocale.getName())};
    };

    const QStringList popularList = popularCodes();
    QList<Currency> popular;
    for (const QString &code : popularList) {
        // A popular code the platform does not list is skipped.
        if (currencyCodes().contains(code))
            popular.append(named(code));
    }

    QList<Currency> rest;
    rest.reserve(currencyCodes().size());
    for (const QString &code : currencyCodes()) {
        // Popular codes are left out here so that none is listed twice.
        if (!popularList.contains(code))
            rest.append(named(code));
    }
    LocalizedSort::sortByName(rest, sortLocale);

    // Only the second part was sorted; sorting the joined list would lose the popular order.
    return popular + rest;
}
