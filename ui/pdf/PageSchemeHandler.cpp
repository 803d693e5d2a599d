#include "ui/pdf/PageSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

const QByteArray PageSchemeHandler::scheme = QByteArrayLiteral("quillmoor-render");

void PageSchemeHandler::registerScheme()
{
    if (!QWebEngineUrlScheme::schemeByName(scheme).name().isEmpty())
        return;
    QWebEngineUrlScheme pageScheme(scheme);
    // One host for every page: the same origin lets the engine keep its renderer
    // process from one document to the next instead of starting a new one.
    pageScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    pageScheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(pageScheme);
}

QUrl PageSchemeHandler::publish(QByteArray html)
{
    const QString path = QStringLiteral("/page-") + QString::number(++m_lastNumber);
    m_pages[path] = std::move(html);
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(QStringLiteral("document"));
    url.setPath(path);
    return url;
}

void PageSchemeHandler::withdraw(const QUrl &url)
{
    m_pages.erase(url.path());
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const auto page = m_pages.find(job->requestUrl().path());
    if (page == m_pages.end()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the buffer; the bytes are shared, not copied.
    auto *buffer = new QBuffer(job);
    buffer->setData(page->second);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
}

#include "moc_PageSchemeHandler.cpp"
