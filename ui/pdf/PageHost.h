#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <memory>

class PageEngine;

// The serving side of the PDF host process: reads the app's requests (PageHostProtocol) from
// standard input, has the engine do them and writes the answers to standard output. The process
// has no window, so its writes may wait for the app to read. When standard input ends (the app
// let the host go, quit or crashed) the process ends at once with _exit: the web engine's own
// tear-down would only risk a crash on a page still printing.
class PageHost : public QObject
{
    Q_OBJECT

public:
    // Says hello: the engine runs.
    explicit PageHost(std::unique_ptr<PageEngine> engine);
    ~PageHost() override;

    // Tells the app why no engine runs, and ends the process.
    [[noreturn]] static void refuse(const QString &failure);

private:
    static void send(const QByteArray &payload);
    [[noreturn]] static void end();
    void readRequests();
    // False when the request is garbled.
    bool serve(const QByteArray &payload);

    std::unique_ptr<PageEngine> m_engine;
    QSocketNotifier m_input;
    QTimer m_beat;
    QByteArray m_received;
    QUrl m_published; // the page last opened, withdrawn as the next opens
};
