#pragma once

#include "core/values/JSON.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QProcess;

// The self-check's assistant: the real quillmoor-mcp started as a child of the app and pointed
// at the app's own assistant socket, spoken to in protocol lines over its standard input and
// output. The child's output is collected on the main thread as it arrives and read by the
// requests' waits, which let the event loop turn, so nothing else touches it. One instance
// serves one run of the assistants family; main thread only.
class SelfCheckHelper final
{
public:
    static constexpr std::chrono::milliseconds replyTimeout {20000};

    // The relay could not be launched (no file there, not executable).
    class StartError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Starts the relay at `path` with the app's environment and "QUILLMOOR_ASSISTANT_SOCKET"
    // set to `socket`; its standard error goes to the null device. Throws StartError.
    SelfCheckHelper(const QString &path, const QString &socket,
        std::chrono::milliseconds timeout = replyTimeout);
    // Releasing stops nothing the relay would finish by itself: callers finish() and wait for
    // its end first. A relay still running here is killed.
    ~SelfCheckHelper();
    SelfCheckHelper(const SelfCheckHelper &) = delete;
    SelfCheckHelper &operator=(const SelfCheckHelper &) = delete;

    // Writes the message as one compact line, keys sorted, without awaiting anything.
    void send(const JSON &message);
    // Sends a request with the next id (1 first) and answers the reply carrying that id, or
    // none when it hasn't come within the time-out.
    [[nodiscard]] QCoro::Task<std::optional<JSON>> request(QString method, JSON params);
    // Ends the relay's input, after which it closes its connection and exits. Twice is harmless.
    void finish();

    [[nodiscard]] bool isRunning() const;
    // The relay's exit status once it has ended normally; none while it runs or after a crash.
    [[nodiscard]] std::optional<int> exitCode() const;

    // Takes whole lines off the front of `buffer` until one parses as a message whose "id" is
    // the integer `id`, and answers it. Every line before it is dropped (notifications, late
    // replies, text that isn't JSON); bytes after the last line feed stay for a later read.
    [[nodiscard]] static std::optional<JSON> scan(QByteArray &buffer, qint64 id);

private:
    const std::unique_ptr<QProcess> m_process;
    const std::chrono::milliseconds m_timeout;
    // What the relay has written and no request has consumed yet.
    QByteArray m_buffer;
    qint64 m_nextID = 1;
};
