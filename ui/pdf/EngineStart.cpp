/*
 * Adds the switch that root needs to the web engine's environment variable, keeping those already
 * there, and prints one notice per process.
 */
#include "ui/pdf/EngineStart.h"

#include <QByteArrayList>
#include <QtGlobal>

#include <cstdio>

namespace EngineStart {

namespace {

constexpr char flagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char noSandbox[] = "--no-sandbox";

} // namespace

QByteArray switches(uid_t effectiveUid, const QByteArray &requested)
{
    if (effectiveUid != 0)
        return requested;
    // Compares whole words, so a longer switch that merely begins with this one does not count.
    const QByteArrayList given = requested.simplified().split(' ');
    if (given.contains(noSandbox))
        return requested;
    const QByteArray trimmed = requested.trimmed();
    return trimmed.isEmpty() ? QByteArray(noSandbox) : trimmed + ' ' + noSandbox;
}

void prepare(uid_t effectiveUid)
{
    const QByteArray requested = qgetenv(flagsVariable);
    const QByteArray flags = switches(effectiveUid, requested);
    // Where nothing needs adding the environment stays untouched: an unset variable stays unset.
    if (flags != requested)
        qputenv(flagsVariable, flags);
    if (effectiveUid != 0)
        return;
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr, "quillmoor: Running as root: the PDF engine runs without its sandbox.\n");
    std::fflush(stderr);
}

} // namespace EngineStart
