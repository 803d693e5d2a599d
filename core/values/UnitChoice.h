#pragma once

#include <QHashFunctions>
#include <QString>

// One entry of a unit picker: the unit reference it writes back, the text it shows and
// whether it is a custom unit.
struct UnitChoice
{
    QString id;
    QString title;
    bool isCustom = false;

    bool operator==(const UnitChoice &) const = default;
};

[[nodiscard]] inline size_t qHash(const UnitChoice &choice, size_t seed = 0) noexcept
{
    return qHashMulti(seed, choice.id, choice.title, choice.isCustom);
}
