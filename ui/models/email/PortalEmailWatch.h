#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <cstdint>

#include <qcoro/qcorotask.h>

// Whether the desktop portal's Email interface is usable on a bus, known at once for
// questions that can't wait: asked once the event loop runs after the watch is made and again
// whenever the portal enters or leaves the bus, without ever blocking; of overlapping
// questions the latest wins.
// Main thread only.
class PortalEmailWatch : public QObject
{
    Q_OBJECT

public:
    explicit PortalEmailWatch(QDBusConnection bus, QObject *parent = nullptr);

    // The latest answer; false until the first.
    [[nodiscard]] bool isAvailable() const { return m_available; }

signals:
    // After every answer, changed or not.
    void answered();

private:
    QCoro::Task<> ask();

    const QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    uint64_t m_question = 0;
    bool m_available = false;
};
