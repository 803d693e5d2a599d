#include "ui/models/email/PortalEmailWatch.h"

#include "ui/models/email/PortalEmail.h"

#include <QPointer>

PortalEmailWatch::PortalEmailWatch(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_watcher(QStringLiteral("org.freedesktop.portal.Desktop"), m_bus,
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { ask(); });
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { ask(); });
    // From the event loop: without a bus the answer comes at once, and one given inside the
    // constructor would reach nobody who connected to it.
    QMetaObject::invokeMethod(this, [this] { ask(); }, Qt::QueuedConnection);
}

QCoro::Task<> PortalEmailWatch::ask()
{
    const QPointer<PortalEmailWatch> self(this);
    const uint64_t question = ++m_question;
    const bool available = co_await PortalEmail::available(m_bus);
    // A newer question was asked after the portal came or went; its answer counts.
    if (!self || question != self->m_question)
        co_return;
    self->m_available = available;
    emit self->answered();
}

#include "moc_PortalEmailWatch.cpp"
