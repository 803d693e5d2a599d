#pragma once

#include "ui/models/time/TimerSettings.h"

#include <QString>

#include <array>

class QSettings;

// The rules of the General pane that need no window: the app-wide switches and the texts of
// its pickers.
namespace GeneralForm {

// The app-wide switches, each stored under its own name in the run's settings.
struct Switch
{
    const char *key;
    const char *title;
};

inline constexpr std::array<Switch, 1> timerSwitches {{
    {TimerSettings::showsMenuBarTimerKey, "Show the timer in the system tray"},
}};
inline constexpr std::array<Switch, 5> notificationSwitches {{
    {"notifyOverdue", "An invoice becomes overdue"},
    {"notifyQuotes", "A quote is about to expire"},
    {"notifyRecurring", "A recurring invoice makes an invoice"},
    {"notifyTimer", "The timer has run for 8 hours"},
    {"showsOverdueBadge", "Show the number of overdue invoices on the taskbar icon"},
}};
inline constexpr const char *badgeKey = "showsOverdueBadge";

// A switch is on unless its key holds false: a missing key, or one that holds no Boolean,
// reads as on.
[[nodiscard]] bool isOn(const QSettings &settings, const QString &key);

// "The exact minute" for 0, else "<n> minutes".
[[nodiscard]] QString roundingTitle(int minutes);
// "Switching to another app" for 0, "1 hour away" for 60, else "<n> minute(s) away".
[[nodiscard]] QString lockAfterTitle(int minutes);

} // namespace GeneralForm
