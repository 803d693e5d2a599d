#pragma once

#include "core/values/CustomUnitValues.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/UnitChoice.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

struct BuiltInUnit;

// Resolves unit references against the built-in units, the store's custom units (in
// sortIndex order) and the business's hidden built-in ids: titles for pickers and lists, the
// word printed after a quantity, and the UN/ECE code. Never fails: a reference that
// resolves to nothing is a "Deleted unit" with no word and the generic code.
//
// The set of custom units is fixed when the library is made, but each unit's words and code
// are read at every lookup, so edits made afterwards are seen. Cheap to make; make one
// whenever a screen, a print or a tool needs it.
class UnitLibrary
{
public:
    // Reads one custom unit's current values.
    using CustomUnitSource = std::function<CustomUnitValues()>;

    UnitLibrary() = default;
    // Custom units whose words never change.
    UnitLibrary(const QList<CustomUnitValues> &custom, QSet<QString> hidden);
    UnitLibrary(QList<CustomUnitSource> custom, QSet<QString> hidden);

    // Every custom unit's values as they are now.
    [[nodiscard]] QList<CustomUnitValues> custom() const;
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
        std::optional<CustomUnitValues> custom;
    };

    [[nodiscard]] Resolved resolve(QStringView reference) const;

    QList<CustomUnitSource> m_custom;
    QSet<QString> m_hidden;
};
