#pragma once

#include <QStringList>

// Starts this program again, detached in a session of its own, with "--relaunch" and the
// given arguments (argument zero left out). The new process waits for this one to let go of
// the data folder. False when it could not be started.
namespace Relaunch {

inline constexpr QStringView option = u"--relaunch";

bool start(const QStringList &arguments);

} // namespace Relaunch
