#pragma once

#include <QHashFunctions>
#include <QList>

#include <cstdint>

// One key of the client list's sort order: the column and its direction.
struct ClientSort
{
    enum class Key : uint8_t {
        // Texts in the localized standard comparison (Client 9 before Client 10).
        number,
        name,
        email,
        city,
        // The stored two-letter code in plain order.
        countryCode,
    };

    Key key = Key::name;
    bool ascending = true;

    bool operator==(const ClientSort &) const = default;
};

using ClientSortOrder = QList<ClientSort>;

// The table's identity includes the sort order, so it must hash.
[[nodiscard]] inline size_t qHash(const ClientSort &sort, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(sort.key), sort.ascending);
}
