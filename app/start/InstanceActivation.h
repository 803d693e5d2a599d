#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Brings the app that already holds a data folder to the front when it is started again: the
// running app offers "Activate" on the session bus under a name of its data folder, and a
// second start asks for it instead of only saying that the app is running. Without a session
// bus neither side does anything.
class InstanceActivation : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brell.brindle.Instance")

public:
    // Offers the window for activation while this object lives; nothing when the name is
    // taken or there is no session bus.
    InstanceActivation(const QString &dataFolder, QWidget *window, QObject *parent = nullptr);
    ~InstanceActivation() override;

    [[nodiscard]] bool isListening() const { return m_listening; }

    // The bus name of the app that holds `dataFolder`.
    [[nodiscard]] static QString serviceName(const QString &dataFolder);
    // Asks the app holding `dataFolder` to show its window; false when none answered.
    [[nodiscard]] static bool activateRunning(const QString &dataFolder);

public slots:
    // Brings the window forward, out of the taskbar when it was minimised.
    Q_SCRIPTABLE void Activate();

private:
    QString m_serviceName;
    QPointer<QWidget> m_window;
    bool m_listening = false;
};
