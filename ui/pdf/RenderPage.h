#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <chrono>
#include <cstdint>

class QPageLayout;
class QWebEngineLoadingInfo;

// The web page the renderer lays documents out in. It stays on the page it was
// given (no navigation elsewhere), keeps the page's console quiet, and turns
// loading and printing into one signal each, ended by success, failure or a
// stall, so that a render can await them.
//
// A step is given up only when it stops making progress, never for taking long: a document
// of hundreds of pages takes minutes to print. Progress is the processor time the web
// engine's helper processes (the renderer above all) use, and while loading each step the
// page reports.
class RenderPage : public QWebEnginePage
{
    Q_OBJECT

public:
    RenderPage(QWebEngineProfile *profile, QObject *parent);

    // Emits loaded() once: with a null text on success, else with the reason. Fails once
    // `stallLimit` passes without progress.
    void open(const QUrl &url, std::chrono::milliseconds stallLimit);
    // Emits printed() once: with the PDF, or with empty bytes on failure (also once
    // `stallLimit` passes without progress).
    void print(const QPageLayout &layout, std::chrono::milliseconds stallLimit);

    // The processor time, in clock ticks, that the processes this process started (and
    // theirs) have used so far.
    [[nodiscard]] static int64_t helperTicks();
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
    void watch(std::chrono::milliseconds stallLimit);
    void checkProgress();
    void noteProgress();
    void timeOut();

    QUrl m_url;
    // Ticks while a step runs; the step fails when m_sinceProgress passes m_stallLimit.
    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
    std::chrono::milliseconds m_stallLimit {0};
    int64_t m_helperTicks = -1;
    Step m_step = Step::idle;
    bool m_retired = false;
};
