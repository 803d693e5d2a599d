#pragma once

#include "core/values/CustomUnitValues.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/UnitChoice.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>

struct BuiltInUnit;

// Resolves unit references against the built-in units, a snapshot of the store's custom
// units (in sortIndex order) and the business's hidden built-in ids: titles for pickers and
// lists, the word printed after a quantity, and the UN/ECE code. Never fails: a reference
// that resolves to nothing is a "Deleted unit" with no word and the generic code.
// Cheap to make; make one whenever a screen, a print or a tool needs it.
class UnitLibrary
{
public:
    UnitLibrary() = default;
    UnitLibrary(QList<CustomUnitValues> custom, QSet<QString> hidden);

    [[nodiscard]] const QList<CustomUnitValues> &custom() const { return m_custom; }
    [[nodiscard]] const QSet<QString> &hidden() const { return m_hidden; }

    // The built-in units that are not hidden (or are the current `selection`), in table
    // order, then every custom unit.
    [[nodiscard]] QList<UnitChoice> choices(QStringView selection) const;

    [[nodiscard]] QString title(QStringView reference) const;
    [[nodiscard]] QString label(
        QStringView reference, int64_t quantityThousandths, DocumentLanguage language) const;
    [[nodiscard]] QString code(QStringView reference) const;

    // Whether the whole text is two or three ASCII letters or digits; empty is not valid.
    [[nodiscard]] static bool isValidCode(QStringView code);

    // The business's stored hidden ids ("day,week") as a set: split at every comma, empty
    // pieces dropped.
    [[nodiscard]] static QSet<QString> hiddenUnitIDs(QStringView stored);
    // The stored form of a hidden set: ids in plain ascending order joined by commas.
    [[nodiscard]] static QString storedHiddenUnitIDs(const QSet<QString> &ids);

private:
    struct Resolved
    {
        const BuiltInUnit *builtIn = nullptr;
        const CustomUnitValues *custom = nullptr;
    };

    [[nodiscard]] Resolved resolve(QStringView reference) const;

    QList<CustomUnitValues> m_custom;
    QSet<QString> m_hidden;
};
