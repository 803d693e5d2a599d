#pragma once

#include "core/notify/NotificationPreferences.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

class QSettings;

// The settings keys of notifications and how they read. Main thread only, like the settings
// object they are read from.
namespace NotificationSettings {

inline constexpr QLatin1StringView overdueKey {"notifyOverdue"};
inline constexpr QLatin1StringView quotesKey {"notifyQuotes"};
inline constexpr QLatin1StringView timerKey {"notifyTimer"};
inline constexpr QLatin1StringView recurringKey {"notifyRecurring"};
inline constexpr QLatin1StringView dockBadgeKey {"showsOverdueBadge"};
// The keys of the notifications already posted, oldest first.
inline constexpr QLatin1StringView shownKey {"shownNotifications"};
// The keys the shown list is brought back to; keys of records still due stay past it.
inline constexpr qsizetype shownLimit = 2000;

// A switch is on unless its key holds false: a missing key, or one that holds no Boolean,
// reads as on. Every switch of the app's settings reads this way.
[[nodiscard]] bool isOn(const QSettings &settings, const QString &key);

// The four notification switches.
[[nodiscard]] NotificationPreferences preferences(const QSettings &settings);

// The shown list as stored; anything but a list of keys reads as empty.
[[nodiscard]] QStringList shown(const QSettings &settings);

} // namespace NotificationSettings
