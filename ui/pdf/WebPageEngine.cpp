#include "ui/pdf/WebPageEngine.h"

#include "ui/pdf/EngineStart.h"
#include "ui/pdf/PDFFinisher.h"
#include "ui/pdf/PageSchemeHandler.h"
#include "ui/pdf/RenderPage.h"
#include "ui/pdf/RequestBlocker.h"

#include <QLoggingCategory>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>

WebPageEngine::WebPageEngine()
    : m_handler(std::make_unique<PageSchemeHandler>())
    , m_blocker(std::make_unique<RequestBlocker>())
{
    // The engine describes its graphics set-up on standard error as its context starts (with
    // the first profile); that is no news to a user. QT_LOGGING_RULES still turns it back on.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.debug=false\nqt.webenginecontext.info=false"));
    // The scheme must be known before the first profile exists; the module is loaded after the
    // application object, which the engine accepts as long as no profile was made before.
    PageSchemeHandler::registerScheme();
    // Read by the engine as its first profile starts it.
    EngineStart::prepare();
    // A profile without a storage name is off the record: nothing on disk.
    m_profile = new QWebEngineProfile();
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
}

WebPageEngine::~WebPageEngine()
{
    for (QThread *thread : m_finishing.findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
    // Retired pages waiting for deferred deletion too: a profile must outlive its pages.
    qDeleteAll(m_pages.children());
    delete m_profile;
}

QUrl WebPageEngine::publish(QByteArray html)
{
    return m_handler->publish(std::move(html));
}

void WebPageEngine::withdraw(const QUrl &url)
{
    m_handler->withdraw(url);
}

bool WebPageEngine::hasPage() const
{
    return m_page != nullptr;
}

void WebPageEngine::open(const QUrl &url, std::chrono::milliseconds stallLimit,
    std::function<void(const QString &failure)> loaded)
{
    if (!m_page)
        m_page = new RenderPage(m_profile, &m_pages);
    // The page answers every open() exactly once, so a single-shot connection meets its own.
    QObject::connect(
        m_page, &RenderPage::loaded, m_page, std::move(loaded), Qt::SingleShotConnection);
    m_page->open(url, stallLimit);
}

void WebPageEngine::print(const QPageLayout &layout, std::chrono::milliseconds stallLimit,
    std::function<void(const QByteArray &pdf)> printed)
{
    Q_ASSERT(m_page);
    QObject::connect(
        m_page, &RenderPage::printed, m_page, std::move(printed), Qt::SingleShotConnection);
    m_page->print(layout, stallLimit);
}

void WebPageEngine::retirePage()
{
    if (!m_page)
        return;
    m_page->retire();
    m_page = nullptr;
}

void WebPageEngine::finish(QByteArray printed, QSizeF pageSize, PDFMetadata metadata,
    std::function<void(const std::optional<QByteArray> &pdf)> finished)
{
    auto outcome = std::make_shared<std::optional<QByteArray>>();
    QThread *thread = QThread::create(
        [outcome, printed = std::move(printed), pageSize, metadata = std::move(metadata)] {
            *outcome = PDFFinisher::finish(printed, pageSize, metadata);
        });
    thread->setObjectName(QStringLiteral("PDF finishing"));
    thread->setParent(&m_finishing);
    QObject::connect(
        thread, &QThread::finished, thread, [thread, outcome, finished = std::move(finished)] {
            thread->deleteLater();
            finished(*outcome);
        });
    thread->start();
}
