#include "ui/pdf/PDFRenderer.h"

#include "ui/pdf/PDFFinisher.h"
#include "ui/pdf/PageSchemeHandler.h"
#include "ui/pdf/RenderPage.h"
#include "ui/pdf/RequestBlocker.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QScopeGuard>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

#include <qcoro/qcorosignal.h>

#include <set>

namespace {

PDFRenderer *sharedRenderer = nullptr;
std::set<PDFRenderer *> &liveRenderers()
{
    static std::set<PDFRenderer *> renderers;
    return renderers;
}

} // namespace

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

QString PDFRenderer::Failure::message() const
{
    if (m_kind == Kind::loading)
        return QCoreApplication::translate("PDFRenderer", "The document couldn't be laid out: ")
            + m_reason;
    return QCoreApplication::translate("PDFRenderer", "The PDF couldn't be made.");
}

void PDFRenderer::registerUrlScheme()
{
    if (!QWebEngineUrlScheme::schemeByName(PageSchemeHandler::scheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(PageSchemeHandler::scheme);
    // One host for every page: the same origin lets the engine keep its renderer
    // process from one document to the next instead of starting a new one.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The web engine wants this set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
    return m_page != nullptr;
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
    co_await waitForTurn();
    const auto release = qScopeGuard([this] { releaseTurn(); });
    ensurePage();
    const QPointer<RenderPage> page = m_page;

    const QUrl url = m_handler->publish(std::move(html));
    const auto withdraw = qScopeGuard([this, url] { m_handler->withdraw(url); });
    // Started from the event loop, so that no signal comes before this render listens.
    QTimer::singleShot(0, page, [page, url, timeout = m_loadTimeout] { page->open(url, timeout); });
    const QString failure = co_await qCoro(page.data(), &RenderPage::loaded);
    if (!failure.isNull()) {
        // A load that went wrong may still be running: start the next render afresh.
        retirePage();
        throw Failure::loading(failure);
    }

    const QPageLayout layout(
        QPageSize(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, margins, QPageLayout::Point);
    QTimer::singleShot(
        0, page, [page, layout, timeout = m_printTimeout] { page->print(layout, timeout); });
    const QByteArray printed = co_await qCoro(page.data(), &RenderPage::printed);
    if (printed.isEmpty()) {
        retirePage();
        throw Failure::printing();
    }
    co_return PDFFinisher::finish(printed, pageSize, metadata);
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
    m_idleTimer.start();
    // Queued: the render that finishes is still on the stack here.
    QMetaObject::invokeMethod(this, &PDFRenderer::turnReleased, Qt::QueuedConnection);
}

void PDFRenderer::ensurePage()
{
    if (!m_profile) {
        m_handler = std::make_unique<PageSchemeHandler>();
        m_blocker = std::make_unique<RequestBlocker>();
        // A profile without a storage name is off the record: nothing on disk.
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setSpellCheckEnabled(false);
        m_profile->installUrlSchemeHandler(PageSchemeHandler::scheme, m_handler.get());
        m_profile->setUrlRequestInterceptor(m_blocker.get());
        QWebEngineSettings *settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);

        // The engine tears itself down in a post routine; added after it
        // exists, ours runs first and frees the pages and profiles it needs.
        static bool shutdownRegistered = false;
        if (!shutdownRegistered) {
            shutdownRegistered = true;
            qAddPostRoutine(&PDFRenderer::releaseAtShutdown);
        }
    }
    if (!m_page)
        m_page = new RenderPage(m_profile, this);
}

void PDFRenderer::retirePage()
{
    if (!m_page)
        return;
    m_page->retire();
    m_page = nullptr;
}

void PDFRenderer::releaseWebEngine()
{
    m_idleTimer.stop();
    m_page = nullptr;
    // Retired pages waiting for deferred deletion too: a profile must outlive its pages.
    qDeleteAll(findChildren<RenderPage *>(Qt::FindDirectChildrenOnly));
    delete m_profile;
    m_profile = nullptr;
    m_blocker.reset();
    m_handler.reset();
}

void PDFRenderer::releaseAtShutdown()
{
    delete sharedRenderer;
    for (PDFRenderer *renderer : liveRenderers())
        renderer->releaseWebEngine();
}

#include "moc_PDFRenderer.cpp"
