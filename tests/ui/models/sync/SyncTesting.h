#pragma once

#include "tests/ui/models/backup/BackupsTesting.h"
#include "ui/models/sync/SyncModel.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

// What the sync model's screens and tests share: a library with a real backups model, the
// availability check answering what the test sets, and the relaunch recorded.
namespace SyncTesting {

// Replaces the availability check for its lifetime.
class AvailabilityHook
{
public:
    SyncAvailability answer = SyncAvailability::available;
    // The folder of each check, in order.
    std::vector<std::optional<QString>> folders;

    AvailabilityHook()
        : m_saved(SyncModel::checkAvailability)
    {
        SyncModel::checkAvailability
            = [this](std::optional<QString> folder) { return answered(this, std::move(folder)); };
    }
    ~AvailabilityHook() { SyncModel::checkAvailability = m_saved; }
    AvailabilityHook(const AvailabilityHook &) = delete;
    AvailabilityHook &operator=(const AvailabilityHook &) = delete;

    [[nodiscard]] int calls() const { return int(folders.size()); }

private:
    static QCoro::Task<SyncAvailability> answered(
        AvailabilityHook *hook, std::optional<QString> folder)
    {
        hook->folders.push_back(std::move(folder));
        co_return hook->answer;
    }

    SyncModel::AvailabilityCheck m_saved;
};

// Counts the relaunches for its lifetime.
class RelaunchRecorder
{
public:
    int count = 0;

    RelaunchRecorder()
        : m_saved(BackupsModel::relaunch)
    {
        BackupsModel::relaunch = [this] { ++count; };
    }
    ~RelaunchRecorder() { BackupsModel::relaunch = m_saved; }
    RelaunchRecorder(const RelaunchRecorder &) = delete;
    RelaunchRecorder &operator=(const RelaunchRecorder &) = delete;

private:
    std::function<void()> m_saved;
};

struct Sync
{
    BackupsTesting::Library library;
    AvailabilityHook hook;
    RelaunchRecorder relaunches;
    std::unique_ptr<SyncModel> model;

    // A model over the library; `active` as when this launch runs the engine.
    SyncModel &make(bool active = false, bool watch = false)
    {
        model = std::make_unique<SyncModel>(library.store.get(), &library.settings,
            library.model.get(), &library.panels, active, watch);
        return *model;
    }
};

inline QDateTime at(int day, int hour = 9, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), QTimeZone::utc());
}

inline SyncEvent started(int id, SyncEvent::Kind kind = SyncEvent::Kind::importChanges)
{
    return {QUuid::fromString(
                QStringLiteral("{00000000-0000-0000-0000-%1}").arg(id, 12, 10, QLatin1Char('0'))),
        kind, std::nullopt, false, std::nullopt};
}

inline SyncEvent ended(SyncEvent event, const QDateTime &end, bool succeeded,
    std::optional<SyncError> error = std::nullopt)
{
    event.endDate = end;
    event.succeeded = succeeded;
    event.error = std::move(error);
    return event;
}

} // namespace SyncTesting
