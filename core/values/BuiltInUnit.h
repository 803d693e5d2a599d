#pragma once

#include "core/values/DocumentLanguage.h"

#include <QHashFunctions>
#include <QString>

#include <array>

// One of the fixed units of measure: a stable id stored as the unit reference of items and
// lines, an English title for pickers, a UN/ECE Recommendation 20 code, and the words printed
// after a quantity in each document language.
struct BuiltInUnit
{
    struct Words
    {
        QString singular;
        QString plural;
    };

    QString id;
    QString title;
    QString code;
    // Indexed by DocumentLanguage.
    std::array<Words, allDocumentLanguages.size()> names;

    // The word after a quantity of one, or after any other quantity; English when the
    // language has no entry.
    [[nodiscard]] QString singular(DocumentLanguage language) const;
    [[nodiscard]] QString plural(DocumentLanguage language) const;

    // Units are the same unit when their ids are.
    bool operator==(const BuiltInUnit &other) const { return id == other.id; }
};

[[nodiscard]] inline size_t qHash(const BuiltInUnit &unit, size_t seed = 0) noexcept
{
    return qHash(unit.id, seed);
}
