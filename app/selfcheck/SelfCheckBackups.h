#pragma once

#include "app/selfcheck/SelfCheck.h"

namespace SelfCheck {

// The app lock end to end: switching it on and off asks first, the Go menu locks, the lock
// screen hides the data, a refused unlock says so, the lock screen's button unlocks, and the
// time away decides. Every authentication goes through the run's recorder. Leaves the lock off
// and unlocked, "lockAfterMinutes" 5, the Invoices section and the recorder's answer a cancel.
QCoro::Task<> checkLock(Subjects subjects);

} // namespace SelfCheck
