#pragma once

#include <functional>

// Hooks of the notification service that other screens call. Empty until the service installs
// them; callers test before calling. Main thread only.
namespace NotificationRefresh {

// Recomputes the taskbar badge at once (the overdue count while it is switched on, none
// otherwise).
[[nodiscard]] std::function<void()> &badge();

// Calls badge() when one is installed.
void refreshBadge();

} // namespace NotificationRefresh
