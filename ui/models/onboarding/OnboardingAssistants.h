#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What the welcome's assistant page needs of the assistant connections: the apps it offers,
// whether each is connected, connecting one, and the last outcome to show. The assistants
// model implements it; without one the page shows its texts but no app rows. Main thread only.
class OnboardingAssistants : public QObject
{
    Q_OBJECT

public:
    struct App
    {
        QString id;
        QString title;
        QString detail;

        bool operator==(const App &) const = default;
    };

    struct Message
    {
        QString title;
        QString text;

        bool operator==(const Message &) const = default;
    };

    using QObject::QObject;

    [[nodiscard]] virtual QList<App> apps() const = 0;
    [[nodiscard]] virtual bool isConnected(const QString &appID) const = 0;
    virtual void connectApp(const QString &appID) = 0;
    // The outcome of the last connectApp(), for an alert; none before the first.
    [[nodiscard]] virtual std::optional<Message> lastMessage() const = 0;
    // Whether the app is installed where assistants can start its relay (the stand-in for
    // "in the Applications folder").
    [[nodiscard]] virtual bool isInstalled() const = 0;

signals:
    void lastMessageChanged();
    void connectionsChanged();
};
