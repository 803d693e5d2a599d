/*
 * Answers questions about a unit reference by resolving it first: built-in table, then custom
 * units, then nothing. Custom units are held as functions that are called at each lookup, which is
 * how later edits show up. The hidden set affects only the choices of a picker; a hidden unit
 * still resolves to its title, word and code.
 */
#include "core/values/UnitLibrary.h"

#include "core/values/BuiltInUnit.h"
#include "core/values/TextTrim.h"
#include "core/values/Units.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

QString customTitle(const CustomUnitValues &unit)
{
    // The plural comes first, as in the built-in titles such as "Hours". A word of spaces alone
    // counts as empty.
    if (QString plural = TextTrim::spacesAndTabs(unit.plural); !plural.isEmpty())
        return plural;
    if (QString singular = TextTrim::spacesAndTabs(unit.singular); !singular.isEmpty())
        return singular;
    return QCoreApplication::translate("UnitLibrary", "Untitled unit");
}

} // namespace

UnitLibrary::UnitLibrary(const QList<CustomUnitValues> &custom, QSet<QString> hidden)
    : m_hidden(std::move(hidden))
{
    m_custom.reserve(custom.size());
    // Each value is copied into a function of its own, so both constructors feed the same list and
    // lookups need no second path.
    for (const CustomUnitValues &unit : custom)
        m_custom.append([unit] { return unit; });
}

UnitLibrary::UnitLibrary(QList<CustomUnitSource> custom, QSet<QString> hidden)
    : m_custom(std::move(custom))
    , m_hidden(std::move(hidden))
{ }

QList<CustomUnitValues> UnitLibrary::custom() const
{
    QList<CustomUnitValues> result;
    result.reserve(m_custom.size());
    for (const CustomUnitSource &unit : m_custom)
        result.append(unit());
    return result;
}

UnitLibrary::Resolved UnitLibrary::resolve(QStringView reference) const
{
    if (const BuiltInUnit *unit = Units::builtIn(reference))
        return {unit, std::nullopt};
    // Other unknown references end here without calling any source.
    if (!reference.startsWith(u"custom:"))
        return {};
    for (const CustomUnitSource &source : m_custom) {
        CustomUnitValues unit = source();
        // The reference is rebuilt from the id and compared exactly, so a UUID in lower case does
        // not match.
        if (Units::customUnitID(unit.id) == reference)
            return {nullptr, std::move(unit)};
    }
    return {};
}

QList<UnitChoice> UnitLibrary::choices(QStringView selection) const
{
    QList<UnitChoice> result;
    for (const BuiltInUnit &unit : Units::builtIn()) {
        // The selected unit stays listed even when hidden, so a picker can still show the current
        // choice.
        if (!m_hidden.contains(unit.id) || unit.id == selection)
            result.append({unit.id, unit.title, false});
    }
    for (const CustomUnitValues &unit : custom())
        result.append({Units::customUnitID(unit.id), customTitle(unit), true});
    return result;
}

QString UnitLibrary::title(QStringView reference) const
{
    // No unit is a valid state and gets no title; only a reference that is set but resolves to
    // nothing is called deleted.
    if (reference.isEmpty())
        return {};
    const Resolved unit = resolve(reference);
    if (unit.builtIn)
        return unit.builtIn->title;
    if (unit.custom)
        return customTitle(*unit.custom);
    return QCoreApplication::translate("UnitLibrary", "Deleted unit");
}

QString UnitLibrary::label(
    QStringView reference, int64_t quantityThousandths, DocumentLanguage language) const
{
    const bool singular = Units::takesSingular(quantityThousandths, language);
    const Resolved unit = resolve(reference);
    if (unit.builtIn)
        return singular ? unit.builtIn->singular(language) : unit.builtIn->plural(language);
    if (unit.custom) {
        // Custom units print the same words in every language; either word stands in for
        // the other when it is empty.
        QString wanted
            = TextTrim::spacesAndTabs(singular ? unit.custom->singular : unit.custom->plural);
        if (!wanted.isEmpty())
            return wanted;
        // With singular "box" and an empty plural, a quantity of 3000 prints "box". When both are
        // empty the result is empty too.
        return TextTrim::spacesAndTabs(singular ? unit.custom->plural : unit.custom->singular);
    }
    return {};
}

QString UnitLibrary::code(QStringView reference) const
{
    const Resolved unit = resolve(reference);
    if (unit.builtIn)
        return unit.builtIn->code;
    if (unit.custom) {
        // A blank code falls through to the generic one, as does a reference that resolves to
        // nothing.
        if (QString code = TextTrim::spacesAndTabs(unit.custom->code).toUpper(); !code.isEmpty())
            return code;
    }
    return Units::genericCode();
}

bool UnitLibrary::isValidCode(QStringView code)
{
    if (code.size() < 2 || code.size() > 3)
        return false;
    // The ranges are spelled out because QChar's own letter and digit tests also accept characters
    // outside ASCII.
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

QSet<QString> UnitLibrary::hiddenUnitIDs(QStringView stored)
{
    QSet<QString> ids;
    // Pieces are kept as they stand, spaces included, so "day, week" yields "day" and " week".
    for (QStringView piece : stored.split(u',', Qt::SkipEmptyParts))
        ids.insert(piece.toString());
    return ids;
}

QString UnitLibrary::storedHiddenUnitIDs(const QSet<QString> &ids)
{
    QStringList sorted;
    for (const QString &id : ids) {
        // An empty id would leave a comma at an end of the stored text.
        if (!id.isEmpty())
            sorted.append(id);
    }
    // A QSet has no fixed order; sorting gives equal sets the same stored text.
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u',');
}
