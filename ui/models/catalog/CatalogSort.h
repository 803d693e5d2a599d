#pragma once

#include <QList>

#include <cstdint>

// One key of the catalog list's sort order: the column and its direction.
struct CatalogSort
{
    enum class Key : uint8_t {
        // The stored name in the localized standard comparison (Item 9 before Item 10).
        name,
        // The stored unit reference in plain order, not the title the list shows.
        unit,
        // The stored minor units, whatever the items' currencies.
        price,
    };

    Key key = Key::name;
    bool ascending = true;

    bool operator==(const CatalogSort &) const = default;
};

using CatalogSortOrder = QList<CatalogSort>;
