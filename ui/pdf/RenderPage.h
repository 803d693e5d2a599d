#pragma once

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <chrono>

class QPageLayout;
class QWebEngineLoadingInfo;

// The web page the renderer lays documents out in. It stays on the page it was
// given (no navigation elsewhere), keeps the page's console quiet, and turns
// loading and printing into one signal each, ended by success, failure or a
// time-out, so that a render can await them.
class RenderPage : public QWebEnginePage
{
    Q_OBJECT

public:
    RenderPage(QWebEngineProfile *profile, QObject *parent);

    // Emits loaded() once: with a null text on success, else with the reason.
    void open(const QUrl &url, std::chrono::milliseconds timeout);
    // Emits printed() once: with the PDF, or with empty bytes on failure.
    void print(const QPageLayout &layout, std::chrono::milliseconds timeout);
    // Deletes the page as soon as the engine no longer works for it.
    void retire();

signals:
    void loaded(const QString &failure);
    void printed(const QByteArray &pdf);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
        int lineNumber, const QString &sourceID) override;

private:
    enum class Step { idle, loading, printing, abandonedPrint };

    void finishLoading(const QWebEngineLoadingInfo &info);
    void finishPrinting(const QByteArray &pdf);
    void timeOut();

    QUrl m_url;
    QTimer m_timer;
    Step m_step = Step::idle;
    bool m_retired = false;
};
