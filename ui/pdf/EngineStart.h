#pragma once

#include <QByteArray>

#include <sys/types.h>
#include <unistd.h>

// How this process starts the web engine. The engine lays pages out in sandboxed helper
// processes, a sandbox it refuses to set up for root ("Running as root without --no-sandbox is
// not supported"), so as root it starts without one, as the engine requires, and that is said
// once on standard error. The engine takes its switches from QTWEBENGINE_CHROMIUM_FLAGS when
// its first profile is made, so they are put there before that.
namespace EngineStart {

// The engine's switches for a process run by `effectiveUid` whose environment asks for
// `requested` (QTWEBENGINE_CHROMIUM_FLAGS): the requested ones, and "--no-sandbox" for root
// unless it is asked for already.
[[nodiscard]] QByteArray switches(uid_t effectiveUid, const QByteArray &requested);

// Puts switches() into this process's environment; says so when the engine runs without its
// sandbox. Main thread, before the first profile.
void prepare(uid_t effectiveUid = geteuid());

} // namespace EngineStart
