#pragma once

#include "core/backup/LibraryCheck.h"
#include "ui/models/backup/BackupsModel.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>

class Store;

// Runs the library's full check off the main thread once the app is on screen. Index-only
// damage is repaired there (the files copied aside first); any other damage makes the store
// refuse every save and leaves a message for the window. Going away (the app quits) cancels
// a check under way and waits for it. Main thread only.
class LibraryChecker final : public QObject
{
    Q_OBJECT

public:
    LibraryChecker(Store *store, QString backupFolder, QObject *parent = nullptr);
    ~LibraryChecker() override;

    // Starts the check of the store's file; once only, and never for a store in memory.
    void start(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());
    [[nodiscard]] bool isRunning() const { return m_watcher.isRunning(); }
    // What the check came to; nothing before it ends.
    [[nodiscard]] const std::optional<LibraryCheck::Result> &result() const { return m_result; }
    // For the window while damage the check found stops saving; nothing otherwise.
    [[nodiscard]] const std::optional<BackupsModel::Message> &message() const { return m_message; }
    void dismissMessage();

signals:
    void finished();
    void messageChanged();

private:
    void conclude();

    QPointer<Store> m_store;
    const QString m_backupFolder;
    const std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<LibraryCheck::Result> m_watcher;
    bool m_started = false;
    std::optional<LibraryCheck::Result> m_result;
    std::optional<BackupsModel::Message> m_message;
};
