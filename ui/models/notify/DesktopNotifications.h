#pragma once

#include "core/notify/PlannedNotification.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QDBusPendingCallWatcher;

// Posts notifications to the desktop's notification server (org.freedesktop.Notifications on
// the session bus) and turns clicks on them into calls of NotificationService::clicked().
// A notification is accepted when the server answers with its id; no bus, no server or an
// error refuse it, without retry or message. Names and notes in bodies never act as markup.
// Main thread only.
class DesktopNotifications final : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(bool accepted)>;

    // Talks to the server on `connection`; tests pass a private bus.
    explicit DesktopNotifications(
        const QDBusConnection &connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DesktopNotifications() override;

    // Shows the notification; `answer` is called once, when the server has answered.
    void post(const PlannedNotification &notification, Answer answer);

private slots:
    void actionInvoked(uint id, const QString &action);
    void activationToken(uint id, const QString &token);
    void notificationClosed(uint id, uint reason);
    void serverChanged();

private:
    struct Pending
    {
        PlannedNotification notification;
        Answer answer;
    };
    // What a shown notification stands for, kept until the server closes it (not when it only
    // expired).
    struct Shown
    {
        QString key;
        PlannedNotification::Kind kind;
        std::optional<QUuid> recordID;
    };

    void askCapabilities();
    void capabilitiesAnswered(QDBusPendingCallWatcher *call);
    void send(const PlannedNotification &notification, Answer answer, bool markup);

    QDBusConnection m_connection;
    // Whether the server reads bodies as markup; unknown until it has said so.
    std::optional<bool> m_markup;
    bool m_asking = false;
    // Posts waiting for the server's capabilities.
    QList<Pending> m_waiting;
    QHash<uint, Shown> m_shown;
    QHash<QString, uint> m_ids;
};
