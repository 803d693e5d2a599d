#pragma once

#include "core/store/DelayTimer.h"
#include "core/store/StoreError.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class Store;

// Saves the store's main context a fixed time after the last change there (a
// burst of changes gives one save), and at once through saveNow(). A failed
// save is kept in lastError() and logged, and tried again on its own after
// firstRetry, then after twice as long each time up to longestRetry (a change
// or saveNow() tries at once); a successful save clears the error. Each change
// of lastError() is signalled. A save the store holds back while the library is
// checked (Store::heldBack) is no failure: it is made when the check ends.
class Autosaver : public QObject
{
    Q_OBJECT

public:
    // `timer` defaults to a ContinuousTimer.
    Autosaver(Store *store, std::chrono::milliseconds delay,
        std::unique_ptr<DelayTimer> timer = nullptr, QObject *parent = nullptr);
    ~Autosaver() override;

    static constexpr std::chrono::milliseconds firstRetry {2000};
    static constexpr std::chrono::milliseconds longestRetry {60000};

    [[nodiscard]] std::chrono::milliseconds delay() const { return m_delay; }
    [[nodiscard]] bool isPending() const { return m_pending; }
    [[nodiscard]] const std::optional<StoreError> &lastError() const { return m_lastError; }

    // Cancels the pending save and saves now.
    void saveNow();

signals:
    void lastErrorChanged();

private:
    void scheduleSave();
    void scheduleRetry();

    QPointer<Store> m_store;
    const std::chrono::milliseconds m_delay;
    std::unique_ptr<DelayTimer> m_timer;
    bool m_pending = false;
    std::optional<StoreError> m_lastError;
    std::chrono::milliseconds m_nextRetry = firstRetry;
};
