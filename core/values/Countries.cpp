/*
 * Collects the accepted region codes from ICU once per process and answers membership, names and
 * sorted lists from that shared set. Codes are upper-cased and looked up in the set before ICU is
 * asked for a name, so the locale plays no part in which codes are accepted. Display names come
 * from an ICU object created anew for each call.
 */
#include "core/values/Countries.h"

#include "core/values/IcuLocale.h"
#include "core/values/LocalizedSort.h"

#include <QSet>

#include <unicode/locdspnm.h>
#include <unicode/uenum.h>
#include <unicode/uregion.h>

#include <array>
#include <memory>

namespace {

bool isTwoUpperCaseLetters(QStringView code)
{
    return code.size() == 2 && code[0] >= u'A' && code[0] <= u'Z' && code[1] >= u'A'
        && code[1] <= u'Z';
}

QSet<QString> makeCodes()
{
    // Groupings, continents and placeholders have region codes too; the five with two
    // letters name no country.
    static const QSet<QString> excluded {QStringLiteral("EU"), QStringLiteral("EZ"),
        QStringLiteral("UN"), QStringLiteral("QO"), QStringLiteral("ZZ")};
    // Every kind of region but the deprecated ones; numeric area codes fall away below.
    constexpr std::array types {
        URGN_UNKNOWN, URGN_TERRITORY, URGN_WORLD, URGN_CONTINENT, URGN_SUBCONTINENT, URGN_GROUPING};

    QSet<QString> codes;
    for (URegionType type : types) {
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration *regions = uregion_getAvailable(type, &status);
        // A kind that ICU can't enumerate is left out, and the other kinds still count.
        if (U_FAILURE(status))
            continue;
        int32_t length = 0;
        while (const char *id = uenum_next(regions, &length, &status)) {
            const QString code = QString::fromLatin1(id, length);
            if (isTwoUpperCaseLetters(code) && !excluded.contains(code))
                codes.insert(code);
        }
        uenum_close(regions);
    }
    return codes;
}

const QSet<QString> &codes()
{
    // Built on the first call; C++ makes concurrent first callers wait for that one construction,
    // and afterwards the set is only read.
    static const QSet<QString> known = makeCodes();
    return known;
}

std::unique_ptr<icu::LocaleDisplayNames> displayNames(const QLocale &locale)
{
    // Without substitution ICU answers an empty text instead of the code itself.
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    return std::unique_ptr<icu::LocaleDisplayNames>(
        icu::LocaleDisplayNames::createInstance(IcuLocale::fromQLocale(locale), contexts, 1));
}

std::optional<QString> regionName(const icu::LocaleDisplayNames &names, const QString &code)
{
    icu::UnicodeString result;
    names.regionDisplayName(code.toLatin1().constData(), result);
    QString name = IcuLocale::toQString(result);
    // Empty is how the no-substitution setting reports a missing name, so it becomes an absent
    // value and not a blank entry in a picker.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

bool Countries::isKnown(QStringView code)
{
    // The length is tested on the text as given, since upper-casing can lengthen it ("ß" becomes
    // "SS").
    return code.size() == 2 && codes().contains(code.toString().toUpper());
}

std::optional<QString> Countries::name(QStringView code, const QLocale &locale)
{
    const QString upper = code.toString().toUpper();
    if (!codes().contains(upper))
        return std::nullopt;
    const auto names = displayNames(locale);
    if (!names)
        return std::nullopt;
    return regionName(*names, upper);
}

QList<Country> Countries::all(const QLocale &locale, const QLocale &sortLocale)
{
    QList<Country> result;
    const auto names = displayNames(locale);
    if (!names)
        return result;
    result.reserve(codes().size());
    for (const QString &code : codes()) {
        if (auto name = regionName(*names, code))
            result.append({code, *name});
    }
    // The codes come out of a hash set in no dependable order, so the order of the list rests on
    // this sort alone.
    LocalizedSort::sortByName(result, sortLocale);
    return result;
}
