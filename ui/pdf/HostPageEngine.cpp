/*
 * Runs the page engine in a separate host process and talks to it in frames over its standard
 * input and output. A call to open, print or finish takes a number and stores its callback under
 * it; readAnswers cuts the output into frames and take hands each result to the callback with that
 * number. Only open starts a host, so it comes before the other two. A failed start, a long
 * silence, a garbled answer or an early end goes to hostFailed, which drops the host and answers
 * the waiting callbacks with a failure.
 */
#include "ui/pdf/HostPageEngine.h"

#include "ui/pdf/PageHostProtocol.h"

#include <QDataStream>
#include <QPageLayout>
#include <QProcess>
#include <QTimer>

#include <utility>

namespace {

// How long a host let go of may take to end before it is killed.
constexpr std::chrono::seconds endingLimit {5};

// Shared by all engines of the process; a new value counts from the next start of a silence timer.
std::chrono::milliseconds silenceLimit = HostPageEngine::defaultSilenceLimit;

} // namespace

void HostPageEngine::setSilenceLimit(std::chrono::milliseconds limit)
{
    silenceLimit = limit;
}

HostPageEngine::HostPageEngine(const QString &hostPath, const QString &modulePath)
    : m_hostPath(hostPath)
    , m_modulePath(modulePath)
    , m_silence(new QTimer(this))
{
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this,
        [this] { hostFailed(tr("The PDF engine stopped answering.")); });
}

HostPageEngine::~HostPageEngine()
{
    letHostGo();
}

QUrl HostPageEngine::publish(QByteArray html)
{
    QUrl url(QStringLiteral("quillmoor-render://document/page-%1").arg(++m_lastPage));
    m_pages[url.toString()] = std::move(html);
    return url;
}

void HostPageEngine::withdraw(const QUrl &url)
{
    m_pages.erase(url.toString());
}

bool HostPageEngine::hasPage() const
{
    return m_host && m_pageOpen;
}

void HostPageEngine::open(const QUrl &url, std::chrono::milliseconds stallLimit,
    std::function<void(const QString &failure)> loaded)
{
    const quint64 number = ++m_lastRequest;
    // Stored before the host starts, so that a failure from here on finds the callback and answers
    // it.
    m_loading.emplace(number, std::move(loaded));
    if (!m_host)
        startHost();
    m_pageOpen = true;
    // A URL that was withdrawn or never published is sent with empty content.
    const auto page = m_pages.find(url.toString());
    send(PageHostProtocol::payload(PageHostProtocol::Request::open, number,
        page == m_pages.end() ? QByteArray() : page->second, qint64(stallLimit.count())));
}

void HostPageEngine::print(const QPageLayout &layout, std::chrono::milliseconds stallLimit,
    std::function<void(const QByteArray &pdf)> printed)
{
    const quint64 number = ++m_lastRequest;
    m_printing.emplace(number, std::move(printed));
    const QPageSize size = layout.pageSize();
    // The host gets points either way: A4, defined in millimetres, goes as 595 by 842.
    send(PageHostProtocol::payload(PageHostProtocol::Request::print, number,
        size.definitionUnits() == QPageSize::Point ? size.definitionSize()
                                                   : size.size(QPageSize::Point),
        layout.margins(QPageLayout::Point), qint64(stallLimit.count())));
}

void HostPageEngine::retirePage()
{
    // Closes the page by ending its host; callbacks still waiting are dropped without being
    // called.
    letHostGo();
}

void HostPageEngine::finish(QByteArray printed, QSizeF pageSize, PDFMetadata metadata,
    std::function<void(const std::optional<QByteArray> &pdf)> finished)
{
    const quint64 number = ++m_lastRequest;
    m_finishing.emplace(number, std::move(finished));
    send(PageHostProtocol::payload(PageHostProtocol::Request::finish, number, printed, pageSize,
        metadata.title, metadata.author, metadata.creator, metadata.pageFormat));
}

void HostPageEngine::startHost()
{
    // A refusal left by an earlier host would otherwise be given as the reason this one ended.
    m_refusal.clear();
    // Has no parent because it may outlive the engine; letHostGo arranges its deletion.
    auto *host = new QProcess();
    m_host = host;
    host->setProgram(m_hostPath);
    host->setArguments({m_modulePath});
    // The engine's own words (and the host's) reach the app's standard error.
    host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(host, &QProcess::readyReadStandardOutput, this, &HostPageEngine::readAnswers);
    connect(host, &QProcess::finished, this, [this, host] {
        // The last answers first: a refusal says why.
        readAnswers();
        // Reading the last answers may already have let this host go, or put another in its place,
        // which must not be failed for it.
        if (m_host == host)
            hostFailed(m_refusal.isEmpty() ? tr("The PDF engine stopped.") : m_refusal);
    });
    connect(host, &QProcess::errorOccurred, this, [this, host](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so it is handled here; a crash does
        // emit it and is left to the handler above.
        if (error == QProcess::FailedToStart && m_host == host)
            hostFailed(tr("The PDF engine couldn't be started: %1").arg(host->errorString()));
    });
    host->start(QIODevice::ReadWrite);
    // Runs for as long as the host is kept, start-up and idle time included, so an idle host has
    // to keep sending alive answers.
    m_silence->start(silenceLimit);
}

void HostPageEngine::send(const QByteArray &payload)
{
    if (m_host)
        m_host->write(PageHostProtocol::framed(payload));
    else
        hostFailed(tr("The PDF engine stopped."));
}

void HostPageEngine::readAnswers()
{
    if (!m_host)
        return;
    // Any output counts as a sign of life, even part of a frame.
    m_silence->start(silenceLimit);
    m_received += m_host->readAllStandardOutput();
    std::optional<QList<QByteArray>> answers = PageHostProtocol::takeFrames(m_received);
    if (!answers) {
        hostFailed(tr("The PDF engine's answer was garbled."));
        return;
    }
    // An answer's receiver may let the host go, or this engine.
    const QPointer<HostPageEngine> alive(this);
    const QPointer<QProcess> host = m_host;
    for (const QByteArray &answer : std::as_const(*answers)) {
        // The engine is checked first because m_host is its member. Frames left over from a host
        // that was let go are stale and are dropped.
        if (!alive || m_host != host)
            return;
        if (!take(answer)) {
            hostFailed(tr("The PDF engine's answer was garbled."));
            return;
        }
    }
}

bool HostPageEngine::take(const QByteArray &answer)
{
    QDataStream in(answer);
    in.setVersion(PageHostProtocol::version);
    quint8 kind = 0;
    in >> kind;
    // The text is empty unless the host refuses to work; it is kept until the process ends and
    // then becomes the failure's reason.
    if (PageHostProtocol::Answer(kind) == PageHostProtocol::Answer::hello) {
        in >> m_refusal;
        return in.status() == QDataStream::Ok;
    }
    if (PageHostProtocol::Answer(kind) == PageHostProtocol::Answer::alive)
        return in.atEnd();
    quint64 number = 0;
    in >> number;
    // An answer to a request nobody waits for any more is read and dropped.
    switch (PageHostProtocol::Answer(kind)) {
    case PageHostProtocol::Answer::loaded: {
        QString failure;
        in >> failure;
        // Checked before the callback is taken out: after a cut-off answer it still waits, and
        // hostFailed can answer it.
        if (in.status() != QDataStream::Ok)
            return false;
        // The entry leaves the map before the call, and no member is touched after it, so the
        // callback may send new requests or delete the engine.
        if (auto waiting = m_loading.extract(number))
            waiting.mapped()(failure);
        return true;
    }
    case PageHostProtocol::Answer::printed: {
        QByteArray pdf;
        in >> pdf;
        if (in.status() != QDataStream::Ok)
            return false;
        if (auto waiting = m_printing.extract(number))
            waiting.mapped()(pdf);
        return true;
    }
    case PageHostProtocol::Answer::finished: {
        bool made = false;
        QByteArray pdf;
        in >> made >> pdf;
        if (in.status() != QDataStream::Ok)
            return false;
        // The flag tells a failure, passed on as nullopt, from a PDF that was made.
        if (auto waiting = m_finishing.extract(number))
            waiting.mapped()(made ? std::optional<QByteArray>(pdf) : std::nullopt);
        return true;
    }
    default:
        return false;
    }
}

void HostPageEngine::hostFailed(const QString &reason)
{
    // Taken out first, since letHostGo clears these maps without calling anyone.
    auto loading = std::exchange(m_loading, {});
    auto printing = std::exchange(m_printing, {});
    auto finishing = std::exchange(m_finishing, {});
    letHostGo();
    // Queued so that no callback runs inside the open, print or finish that failed. If the engine
    // is deleted before then, the callbacks are not called.
    QMetaObject::invokeMethod(
        this,
        [loading = std::move(loading), printing = std::move(printing),
            finishing = std::move(finishing), reason] {
            for (const auto &[number, loaded] : loading)
                loaded(reason);
            for (const auto &[number, printed] : printing)
                printed(QByteArray());
            for (const auto &[number, finished] : finishing)
                finished(std::nullopt);
        },
        Qt::QueuedConnection);
}

void HostPageEngine::letHostGo()
{
    m_silence->stop();
    // Half a frame from this host would otherwise be read as the start of the next host's first
    // answer.
    m_received.clear();
    m_pageOpen = false;
    m_loading.clear();
    m_printing.clear();
    m_finishing.clear();
    QProcess *host = std::exchange(m_host, nullptr);
    if (!host)
        return;
    // A late end of this process would otherwise run readAnswers on the next host and restart its
    // silence timer.
    host->disconnect(this);
    // An ended process emits finished no more, so it is deleted from here; deleteLater because its
    // own signal may be what led here.
    if (host->state() == QProcess::NotRunning) {
        host->deleteLater();
        return;
    }
    // Its standard input ending ends it; the process object goes once it has. Should the app end
    // first, the object is left behind: its process then ends by itself, and deleting it
    // would only wait for that.
    connect(host, &QProcess::finished, host, &QObject::deleteLater);
    // The process object is the timer's context, so the kill is dropped if the host has ended and
    // been deleted within the limit.
    QTimer::singleShot(endingLimit, host, [host] { host->kill(); });
    host->closeWriteChannel();
}

#include "moc_HostPageEngine.cpp"
