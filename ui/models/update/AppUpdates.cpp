/*
 * Keeps a weak pointer to the app's updater in one static slot and builds the version text from
 * compile-time macros.
 */
#include "ui/models/update/AppUpdates.h"

#include "ui/models/update/AppUpdating.h"

// Generated at every build (cmake/BuildNumber.cmake).
#include "BuildNumber.h"

namespace {

QPointer<AppUpdating> &slot()
{
    static QPointer<AppUpdating> updates;
    return updates;
}

} // namespace

QPointer<AppUpdating> AppUpdates::shared()
{
    return slot();
}

void AppUpdates::setShared(AppUpdating *updates)
{
    slot() = updates;
}

QString AppUpdates::version()
{
    return version(QStringLiteral(QUILLMOOR_VERSION), QStringLiteral(QUILLMOOR_BUILD_NUMBER));
}

QString AppUpdates::shortVersion()
{
    return QStringLiteral(QUILLMOOR_VERSION);
}

QString AppUpdates::version(const QString &shortVersion, const QString &buildNumber)
{
    const auto orMissing = [](const QString &part) {
        return part.isEmpty() ? QStringLiteral("?") : part;
    };
    // An empty build number gives "1.4 (?)". One arg() call fills both places, so a "%2" inside
    // the first part stays as text.
    return QStringLiteral("%1 (%2)").arg(orMissing(shortVersion), orMissing(buildNumber));
}
