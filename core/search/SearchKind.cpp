/*
 * Maps raw numbers back to search kinds and gives each kind its translated group heading.
 */
#include "core/search/SearchKind.h"

#include <QCoreApplication>

std::optional<SearchKind> searchKindFromRawValue(int rawValue)
{
    for (SearchKind value : allSearchKinds) {
        // The leading :: is needed because the parameter hides the function of the same name. A
        // raw value of 7 matches no kind and ends in nullopt.
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}

QString title(SearchKind value)
{
    switch (value) {
    case SearchKind::action:
        return QCoreApplication::translate("SearchKind", "Actions");
    case SearchKind::invoice:
        return QCoreApplication::translate("SearchKind", "Invoices");
    case SearchKind::quote:
        return QCoreApplication::translate("SearchKind", "Quotes");
    case SearchKind::recurring:
        return QCoreApplication::translate("SearchKind", "Recurring Invoices");
    case SearchKind::client:
        return QCoreApplication::translate("SearchKind", "Clients");
    case SearchKind::catalogItem:
        return QCoreApplication::translate("SearchKind", "Catalog");
    case SearchKind::project:
        return QCoreApplication::translate("SearchKind", "Projects");
    }
    // Reached only by a value cast from outside the enumerators.
    return {};
}
