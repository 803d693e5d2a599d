#pragma once

#include "core/backup/LibraryCheck.h"
#include "core/values/SystemZone.h"
#include "ui/models/backup/BackupsModel.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>

class Store;

// Runs the library's full check off the main thread once the app is on screen, and again when
// a statement of the store meets damage. Index-only damage is repaired there (the files copied
// aside first), after which the store takes saves again; any other damage, or damage the store
// met that the check can't place, keeps the store refusing every save and leaves one message
// for the window. A check that could not finish (the library stayed busy) changes nothing. While
// a check runs the store knows it (Store::setChecking), so that a save meeting the repair's
// lock waits for its end instead of failing. Going away (the app quits) cancels a check under
// way and waits for it. Main thread only.
class LibraryChecker final : public QObject
{
    Q_OBJECT

public:
    LibraryChecker(Store *store, QString backupFolder, QObject *parent = nullptr);
    ~LibraryChecker() override;

    // Starts the check of the store's file unless one runs; never for a store in memory. The
    // store's refusal of saves starts it again, with the clock's time.
    void start(const QDateTime &now, const QTimeZone &zone = SystemZone::current());
    [[nodiscard]] bool isRunning() const { return m_watcher.isRunning(); }
    // What the check came to; nothing before it ends.
    [[nodiscard]] const std::optional<LibraryCheck::Result> &result() const { return m_result; }
    // For the window while damage the check found stops saving; nothing otherwise.
    [[nodiscard]] const std::optional<BackupsModel::Message> &message() const { return m_message; }
    void dismissMessage();

signals:
    void finished();
    void messageChanged();
    // The store takes saves again after a repair: edits kept meanwhile can be saved.
    void writesResumed();

private:
    void conclude();
    void storeRefusedWrites();
    void showDamage();

    QPointer<Store> m_store;
    const QString m_backupFolder;
    const std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<LibraryCheck::Result> m_watcher;
    QTimeZone m_zone = SystemZone::current();
    std::optional<LibraryCheck::Result> m_result;
    std::optional<BackupsModel::Message> m_message;
    // The damage was told since saves last went through: it is told once.
    bool m_told = false;
};
