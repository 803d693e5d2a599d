#pragma once

// Settings of the timer that other screens read.
namespace TimerSettings {

// The switch that puts the timer into the system tray; a missing key reads as on.
inline constexpr const char *showsMenuBarTimerKey = "showsMenuBarTimer";

} // namespace TimerSettings
