#include "ui/pdf/PDFRenderer.h"

#include "ui/pdf/FontCoverage.h"
#include "ui/pdf/HostPageEngine.h"
#include "ui/pdf/PageEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QScopeGuard>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace {

PDFRenderer *sharedRenderer = nullptr;
std::set<PDFRenderer *> &liveRenderers()
{
    static std::set<PDFRenderer *> renderers;
    return renderers;
}

QString &engineModulePath()
{
    static QString path;
    return path;
}

QString engineModule()
{
    return engineModulePath().isEmpty() ? PageEngine::modulePath() : engineModulePath();
}

} // namespace

QString PageEngine::modulePath()
{
    // applicationDirPath() follows the links to the executable, so it is absolute.
    return modulePath(QCoreApplication::applicationDirPath());
}

QString PageEngine::modulePath(const QString &executableFolder)
{
    const QString file = QString::fromLatin1(moduleFileName);
    const QDir executable(executableFolder);
    const QString installed = executable.filePath(QStringLiteral("../lib/quillmoor/") + file);
    if (executable.dirName() == QLatin1String("bin") && QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return executable.filePath(file);
}

PDFRenderer::Failure::Failure(Kind kind, const QString &reason)
    : m_kind(kind)
    , m_reason(reason)
{
    m_what = message().toUtf8();
}

PDFRenderer::Failure PDFRenderer::Failure::loading(const QString &reason)
{
    return Failure(Kind::loading, reason);
}

PDFRenderer::Failure PDFRenderer::Failure::printing()
{
    return Failure(Kind::printing, QString());
}

PDFRenderer::Failure PDFRenderer::Failure::cancelled()
{
    return Failure(Kind::cancelled, QString());
}

PDFRenderer::Failure PDFRenderer::Failure::unprintable(const QString &message)
{
    return Failure(Kind::unprintable, message);
}

QString PDFRenderer::Failure::message() const
{
    if (m_kind == Kind::unprintable)
        return m_reason;
    if (m_kind == Kind::cancelled)
        return QCoreApplication::translate("PDFRenderer", "Making the PDF was cancelled.");
    if (m_kind == Kind::loading)
        return QCoreApplication::translate("PDFRenderer", "The document couldn't be laid out: ")
            + m_reason;
    return QCoreApplication::translate("PDFRenderer", "The PDF couldn't be made.");
}

void PDFRenderer::setEngineModule(const QString &path)
{
    engineModulePath() = path;
}

PDFRenderer &PDFRenderer::shared()
{
    if (!sharedRenderer)
        sharedRenderer = new PDFRenderer();
    return *sharedRenderer;
}

PDFRenderer::PDFRenderer(QObject *parent)
    : QObject(parent)
{
    liveRenderers().insert(this);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(defaultIdleTimeout);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            retirePage();
    });
}

PDFRenderer::~PDFRenderer()
{
    releaseWebEngine();
    liveRenderers().erase(this);
    if (sharedRenderer == this)
        sharedRenderer = nullptr;
}

bool PDFRenderer::isWarm() const
{
    return m_engine && m_engine->hasPage();
}

qint64 PDFRenderer::elapsed() const
{
    return m_step == Step::idle ? 0 : m_clock.elapsed();
}

void PDFRenderer::cancel()
{
    if (m_step != Step::loading && m_step != Step::printing)
        return;
    m_cancelled = true;
    // The awaited answer, now: the engine's own is dropped with the page.
    if (m_step == Step::loading) {
        emit pageLoaded(QString());
    } else {
        emit pagePrinted(QByteArray());
    }
}

void PDFRenderer::setStep(Step step)
{
    if (m_step == step)
        return;
    if (m_step == Step::idle)
        m_clock.start();
    m_step = step;
    emit stepChanged();
}

void PDFRenderer::setIdleTimeout(std::chrono::milliseconds timeout)
{
    m_idleTimer.setInterval(timeout);
}

QCoro::Task<QByteArray> PDFRenderer::render(QString html, QSizeF pageSize, Metadata metadata)
{
    // Awaited into a variable first: GCC 12 mishandles temporaries around co_await
    // inside larger expressions.
    QByteArray pdf = co_await render(html.toUtf8(), pageSize, std::move(metadata));
    co_return pdf;
}

QCoro::Task<QByteArray> PDFRenderer::render(QByteArray html, QSizeF pageSize, Metadata metadata)
{
    const auto same = std::find_if(m_asked.begin(), m_asked.end(), [&](const auto &asked) {
        return asked->pageSize == pageSize && asked->metadata == metadata && asked->html == html;
    });
    std::shared_ptr<Asked> asked = same == m_asked.end() ? nullptr : *same;
    if (!asked) {
        asked = std::make_shared<Asked>(Asked {html, pageSize, metadata});
        m_asked.push_back(asked);
        renderShared(asked);
    }
    QByteArray pdf = co_await outcomeOf(asked);
    co_return pdf;
}

QCoro::Task<> PDFRenderer::renderShared(std::shared_ptr<Asked> asked)
{
    try {
        // Into a local first: GCC 12 mishandles co_await results used inside larger expressions.
        QByteArray pdf = co_await renderOnce(asked->html, asked->pageSize, asked->metadata);
        asked->pdf = std::move(pdf);
    } catch (...) {
        asked->failure = std::current_exception();
    }
    asked->ended = true;
    m_asked.erase(std::find(m_asked.begin(), m_asked.end(), asked));
    // Queued, as the turn's release: this render is still on the stack.
    QMetaObject::invokeMethod(this, &PDFRenderer::sharedRenderEnded, Qt::QueuedConnection);
}

QCoro::Task<QByteArray> PDFRenderer::outcomeOf(std::shared_ptr<Asked> asked)
{
    while (!asked->ended)
        co_await qCoro(this, &PDFRenderer::sharedRenderEnded);
    if (asked->failure)
        std::rethrow_exception(asked->failure);
    QByteArray pdf = asked->pdf;
    co_return pdf;
}

QCoro::Task<QByteArray> PDFRenderer::renderOnce(QByteArray html, QSizeF pageSize, Metadata metadata)
{
    co_await waitForTurn();
    m_cancelled = false;
    // The engine's answers and the deferred calls of an earlier render, one cancelled for
    // instance, are left unheard: they would end this render with the other's outcome.
    const quint64 turn = ++m_turns;
    const auto release = qScopeGuard([this] { releaseTurn(); });
    setStep(Step::loading);
    // An engine started before the installed fonts were last read again may not know a font
    // the user installed since: the page goes, and the next open starts the engine afresh.
    if (m_fontReadings != FontCoverage::readings()) {
        m_fontReadings = FontCoverage::readings();
        retirePage();
    }
    if (!m_engine)
        makeEngine();
    const QUrl url = engine().publish(std::move(html));
    const auto withdraw = qScopeGuard([this, url] {
        if (m_engine)
            m_engine->withdraw(url);
    });
    // Started from the event loop, so that no answer comes before this render listens.
    QTimer::singleShot(0, this, [this, url, turn] {
        if (m_engine && turn == m_turns && !m_cancelled)
            m_engine->open(url, m_loadStallLimit, [this, turn](const QString &failure) {
                if (turn == m_turns)
                    emit pageLoaded(failure);
            });
    });
    const QString failure = co_await qCoro(this, &PDFRenderer::pageLoaded);
    if (m_cancelled) {
        retirePage();
        throw Failure::cancelled();
    }
    if (!failure.isNull()) {
        // A load that went wrong may still be running: start the next render afresh.
        retirePage();
        throw Failure::loading(failure);
    }

    setStep(Step::printing);
    const QPageLayout layout(
        QPageSize(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, margins, QPageLayout::Point);
    QTimer::singleShot(0, this, [this, layout, turn] {
        if (m_engine && turn == m_turns && !m_cancelled)
            m_engine->print(layout, m_printStallLimit, [this, turn](const QByteArray &pdf) {
                if (turn == m_turns)
                    emit pagePrinted(pdf);
            });
    });
    const QByteArray printed = co_await qCoro(this, &PDFRenderer::pagePrinted);
    if (m_cancelled) {
        // The page is left to finish printing and goes then; the next render makes another.
        retirePage();
        throw Failure::cancelled();
    }
    if (printed.isEmpty()) {
        retirePage();
        throw Failure::printing();
    }
    setStep(Step::finishing);
    finishAside(printed, pageSize, std::move(metadata), turn);
    QByteArray finished = co_await qCoro(this, &PDFRenderer::pageFinished);
    if (finished.isEmpty())
        throw Failure::printing();
    co_return finished;
}

void PDFRenderer::finishAside(QByteArray printed, QSizeF pageSize, Metadata metadata, quint64 turn)
{
    engine().finish(std::move(printed), pageSize, std::move(metadata),
        [this, turn](const std::optional<QByteArray> &finished) {
            if (turn == m_turns)
                emit pageFinished(finished.value_or(QByteArray()));
        });
}

QCoro::Task<> PDFRenderer::waitForTurn()
{
    while (m_busy)
        co_await qCoro(this, &PDFRenderer::turnReleased);
    m_busy = true;
    m_idleTimer.stop();
}

void PDFRenderer::releaseTurn()
{
    m_busy = false;
    setStep(Step::idle);
    m_idleTimer.start();
    // Queued: the render that finishes is still on the stack here.
    QMetaObject::invokeMethod(this, &PDFRenderer::turnReleased, Qt::QueuedConnection);
}

PageEngine &PDFRenderer::engine()
{
    Q_ASSERT(m_engine);
    return *m_engine;
}

void PDFRenderer::makeEngine()
{
    const QString module = engineModule();
    const QString host
        = QFileInfo(module).dir().filePath(QString::fromLatin1(PageEngine::hostFileName));
    m_engine = std::make_unique<HostPageEngine>(host, module);
    static bool shutdownRegistered = false;
    if (!shutdownRegistered) {
        shutdownRegistered = true;
        // Every host is let go of as the application ends: told so, it ends at once.
        qAddPostRoutine(&PDFRenderer::releaseAll);
    }
}

void PDFRenderer::retirePage()
{
    if (m_engine)
        m_engine->retirePage();
}

void PDFRenderer::releaseWebEngine()
{
    m_idleTimer.stop();
    m_engine.reset();
}

void PDFRenderer::releaseAll()
{
    delete sharedRenderer;
    for (PDFRenderer *renderer : liveRenderers())
        renderer->releaseWebEngine();
}

#include "moc_PDFRenderer.cpp"
