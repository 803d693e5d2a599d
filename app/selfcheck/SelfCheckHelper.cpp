/*
 * Drives one child process as a conversation in newline-terminated JSON. The constructor launches
 * it and connects a handler that appends its output to a shared buffer. A request writes a line
 * with a fresh id, then polls that buffer through the scan until the matching reply turns up or
 * time runs out. Ending the input and reading the exit code come last, once no more requests are
 * due.
 */
#include "app/selfcheck/SelfCheckHelper.h"

#include "app/selfcheck/SelfCheck.h"
#include "channel/AssistantChannel.h"

#include <QProcess>
#include <QProcessEnvironment>

SelfCheckHelper::SelfCheckHelper(
    const QString &path, const QString &socket, std::chrono::milliseconds timeout)
    : m_process(std::make_unique<QProcess>())
    , m_timeout(timeout)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the variable there the relay connects to that socket alone and never starts an app.
    environment.insert(QString::fromLatin1(AssistantChannel::socketVariable.data(),
                           qsizetype(AssistantChannel::socketVariable.size())),
        socket);
    // Set before the start, because a child receives its environment at launch and later changes
    // don't reach it.
    m_process->setProcessEnvironment(environment);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
        [this] { m_buffer.append(m_process->readAllStandardOutput()); });
    m_process->start(path, {});
    // Only the launch is waited for: a missing or unrunnable file fails here at once.
    if (!m_process->waitForStarted())
        throw StartError(m_process->errorString().toStdString());
}

SelfCheckHelper::~SelfCheckHelper()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    // The kill only asks for the end, so the wait gives the process up to one second to go.
    m_process->kill();
    m_process->waitForFinished(1000);
}

void SelfCheckHelper::send(const JSON &message)
{
    m_process->write(message.encoded(false) + '\n');
}

QCoro::Task<std::optional<JSON>> SelfCheckHelper::request(QString method, JSON params)
{
    const qint64 id = m_nextID++;
    send(JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")},
        {QStringLiteral("id"), JSON(id)}, {QStringLiteral("method"), JSON(method)},
        {QStringLiteral("params"), std::move(params)}}));
    std::optional<JSON> reply;
    // Each poll consumes lines from the shared buffer, so requests must run one after another: a
    // second one waiting at the same time would drop the first one's reply.
    co_await SelfCheck::waitUntil(
        [this, id, &reply] {
            reply = scan(m_buffer, id);
            return reply.has_value();
        },
        m_timeout);
    co_return reply;
}

void SelfCheckHelper::finish()
{
    if (m_process->state() != QProcess::NotRunning)
        m_process->closeWriteChannel();
}

bool SelfCheckHelper::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

std::optional<int> SelfCheckHelper::exitCode() const
{
    if (isRunning() || m_process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process->exitCode();
}

std::optional<JSON> SelfCheckHelper::scan(QByteArray &buffer, qint64 id)
{
    // With id 2 and a buffer of three lines, plain text, a reply to 1 and a reply to 2, followed
    // by half a line, the first two lines are dropped, the third is returned and the half line
    // stays.
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
        const QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        const std::optional<JSON> message = JSON::tryParsing(line);
        if (!message)
            continue;
        const std::optional<JSON> found = (*message)[QStringLiteral("id")];
        if (found && found->intPayload() == id)
            return message;
    }
    return std::nullopt;
}
