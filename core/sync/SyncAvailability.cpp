/*
 * Maps each availability state to one translated sentence, or to nothing when sync can be used.
 */
#include "core/sync/SyncAvailability.h"

#include "core/values/Identity.h"

#include <QCoreApplication>

std::optional<QString> problem(SyncAvailability availability)
{
    const QString product = Identity::productName();
    switch (availability) {
    case SyncAvailability::available:
        return std::nullopt;
    case SyncAvailability::notInThisBuild:
        // The product name goes in after the lookup, because the text passed to translate() is the
        // key and has to stay the same for each name.
        return QCoreApplication::translate(
            "SyncAvailability", "This copy of %1 was built without sync.")
            .arg(product);
    case SyncAvailability::noAccount:
        return QCoreApplication::translate("SyncAvailability", "Choose a sync folder to sync.");
    case SyncAvailability::restricted:
        return QCoreApplication::translate(
            "SyncAvailability", "%1 may not write to the sync folder. Check its permissions.")
            .arg(product);
    case SyncAvailability::temporarilyUnavailable:
        return QCoreApplication::translate("SyncAvailability",
            "The sync folder isn't available right now. Syncing carries on when it's back.");
    // Leaves the switch instead of returning, so a value outside the listed states also gets the
    // general sentence below.
    case SyncAvailability::unknown:
        break;
    }
    return QCoreApplication::translate(
        "SyncAvailability", "%1 couldn't reach the sync folder. Try again in a moment.")
        .arg(product);
}
