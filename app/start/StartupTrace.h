#pragma once

#include <functional>

class QWidget;

// Marks of the start-up, printed to standard error with the milliseconds since the first mark
// when QUILLMOOR_STARTUP_TRACE is set; nothing otherwise. The start-up benchmark waits for the
// "first paint" mark. Main thread only.
namespace StartupTrace {

[[nodiscard]] bool enabled();
void mark(const char *what);
// Marks "first paint" when the window first paints, then runs `then` once that frame is out;
// also runs it after `latest` milliseconds when the window never paints (started hidden).
void whenFirstPainted(QWidget *window, std::function<void()> then, int latest = 2000);

} // namespace StartupTrace
