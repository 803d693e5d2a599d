#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <map>

// Serves pages from memory under a private URL scheme, so that pages of any
// size load (an HTML string handed to the page directly is limited to 2 MB).
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static const QByteArray scheme;

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Makes the scheme known to the web engine. Must run before the process's first profile
    // exists; later calls do nothing.
    static void registerScheme();

    // Makes html available until withdraw(); returns its address.
    QUrl publish(QByteArray html);
    void withdraw(const QUrl &url);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    std::map<QString, QByteArray> m_pages; // by URL path
    quint64 m_lastNumber = 0;
};
