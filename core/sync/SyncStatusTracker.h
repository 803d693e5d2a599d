#pragma once

#include "core/sync/SyncError.h"
#include "core/sync/SyncState.h"

#include <QDateTime>
#include <QMetaType>
#include <QSet>
#include <QUuid>

#include <optional>

// One step of a sync run, reported once when it starts (no end date) and once when it ends,
// both times with the same id.
struct SyncEvent
{
    // "export" is a reserved word.
    enum class Kind { setup, importChanges, exportChanges };

    QUuid id;
    Kind kind = Kind::setup;
    std::optional<QDateTime> endDate;
    // Meaningful once the event ended.
    bool succeeded = false;
    std::optional<SyncError> error;
    // An import that left files waiting in the folder: more than its time allowed, a read that
    // outlived its time-out, a file still being copied in, files behind a gap or held back for
    // another computer's files. Later runs go on with them.
    bool more = false;
};

// Follows the events of sync runs and tells the state they add up to.
class SyncStatusTracker
{
public:
    // `lastSynced`: the date stored from an earlier run.
    explicit SyncStatusTracker(const std::optional<QDateTime> &lastSynced = {});

    [[nodiscard]] const QSet<QUuid> &running() const { return m_running; }
    [[nodiscard]] const std::optional<QDateTime> &lastSynced() const { return m_lastSynced; }
    [[nodiscard]] const std::optional<SyncState> &problem() const { return m_problem; }
    [[nodiscard]] bool hasStarted() const { return m_hasStarted; }

    // The problem when there is one; else syncing while an event runs or the last import left
    // files for the next run; else up to date, or starting before anything synced.
    [[nodiscard]] SyncState state() const;

    // A started event runs until it ends. An ended success clears the problem (an import or
    // export also sets the date); an ended failure with an error becomes the problem; a
    // failure without one changes nothing. An ended import tells whether files are left.
    void apply(const SyncEvent &event);

private:
    QSet<QUuid> m_running;
    bool m_behind = false;
    std::optional<QDateTime> m_lastSynced;
    std::optional<SyncState> m_problem;
    bool m_hasStarted = false;
};

Q_DECLARE_METATYPE(SyncEvent)
