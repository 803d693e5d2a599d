#pragma once

#include "ui/pdf/PageEngine.h"

#include <QObject>

#include <memory>

class PageSchemeHandler;
class QWebEngineProfile;
class RenderPage;
class RequestBlocker;

// The page engine over the web engine: an off-the-record profile that loads nothing but the
// published pages and data: URLs, with one RenderPage at a time.
class WebPageEngine final : public PageEngine
{
public:
    WebPageEngine();
    ~WebPageEngine() override;

    QUrl publish(QByteArray html) override;
    void withdraw(const QUrl &url) override;
    bool hasPage() const override;
    void open(const QUrl &url, std::chrono::milliseconds stallLimit,
        std::function<void(const QString &failure)> loaded) override;
    void print(const QPageLayout &layout, std::chrono::milliseconds stallLimit,
        std::function<void(const QByteArray &pdf)> printed) override;
    void retirePage() override;
    void finish(QByteArray printed, QSizeF pageSize, PDFMetadata metadata,
        std::function<void(const std::optional<QByteArray> &pdf)> finished) override;

private:
    std::unique_ptr<PageSchemeHandler> m_handler;
    std::unique_ptr<RequestBlocker> m_blocker;
    QWebEngineProfile *m_profile = nullptr; // owned; deleted after its pages
    QObject m_pages; // parent of the page and of retired pages still printing
    RenderPage *m_page = nullptr;
    QObject m_finishing; // parent of the threads finishing PDFs, waited for before the engine goes
};
