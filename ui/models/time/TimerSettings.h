#pragma once

#include <functional>

// Settings of the timer that other screens read.
namespace TimerSettings {

// The switch that puts the timer into the system tray; a missing key reads as on.
inline constexpr const char *showsMenuBarTimerKey = "showsMenuBarTimer";

// Called by the switch after it wrote the key; the app installs the tray or removes it. Empty
// until the app sets it. Main thread only.
[[nodiscard]] inline std::function<void()> &changed()
{
    static std::function<void()> hook;
    return hook;
}

inline void notifyChanged()
{
    if (const std::function<void()> &hook = changed())
        hook();
}

// Whether the desktop shows a system tray now; the app sets it. Unset reads as shown.
[[nodiscard]] inline std::function<bool()> &trayShown()
{
    static std::function<bool()> hook;
    return hook;
}

[[nodiscard]] inline bool hasTray()
{
    const std::function<bool()> &hook = trayShown();
    return !hook || hook();
}

} // namespace TimerSettings
