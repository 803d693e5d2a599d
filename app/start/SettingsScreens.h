#pragma once

#include <memory>

class AppEnvironment;
class SettingsWindow;

// The settings window with every pane the environment can fill.
namespace SettingsScreens {

// Made over the business the environment holds now: one that the duplicate clean-up merged
// away since an earlier window was made is looked up afresh.
[[nodiscard]] std::unique_ptr<SettingsWindow> make(AppEnvironment &environment);

} // namespace SettingsScreens
