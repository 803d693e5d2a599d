#include "ui/pdf/RenderPage.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPointer>
#include <QWebEngineLoadingInfo>

RenderPage::RenderPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RenderPage::timeOut);
    connect(this, &QWebEnginePage::loadingChanged, this, &RenderPage::finishLoading);
}

void RenderPage::open(const QUrl &url, std::chrono::milliseconds timeout)
{
    m_url = url;
    m_step = Step::loading;
    m_timer.start(timeout);
    load(url);
}

void RenderPage::print(const QPageLayout &layout, std::chrono::milliseconds timeout)
{
    m_step = Step::printing;
    m_timer.start(timeout);
    QPointer<RenderPage> self(this);
    printToPdf(
        [self](const QByteArray &pdf) {
            if (self)
                self->finishPrinting(pdf);
        },
        layout);
}

void RenderPage::retire()
{
    m_retired = true;
    m_timer.stop();
    // The engine does not survive losing a page in the middle of printing it.
    if (m_step != Step::printing && m_step != Step::abandonedPrint)
        deleteLater();
}

void RenderPage::finishLoading(const QWebEngineLoadingInfo &info)
{
    if (m_step != Step::loading || info.url() != m_url
        || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    m_step = Step::idle;
    m_timer.stop();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        emit loaded(QString());
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        emit loaded(QCoreApplication::translate("PDFRenderer", "Loading the page was stopped."));
        break;
    default:
        emit loaded(info.errorString().isEmpty()
                ? QCoreApplication::translate("PDFRenderer", "The page couldn't be loaded.")
                : info.errorString());
        break;
    }
}

void RenderPage::finishPrinting(const QByteArray &pdf)
{
    const Step step = m_step;
    m_step = Step::idle;
    m_timer.stop();
    if (step == Step::printing)
        emit printed(pdf);
    if (m_retired)
        deleteLater();
}

void RenderPage::timeOut()
{
    if (m_step == Step::loading) {
        m_step = Step::idle;
        triggerAction(Stop);
        emit loaded(QCoreApplication::translate("PDFRenderer", "The page took too long to load."));
    } else if (m_step == Step::printing) {
        // The engine may still answer; that answer is dropped.
        m_step = Step::abandonedPrint;
        emit printed(QByteArray());
    }
}

bool RenderPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (isMainFrame)
        return url == m_url;
    return url.scheme() == QLatin1String("data");
}

void RenderPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // Blocked resources are reported here; they are expected and not worth a log line.
}

#include "moc_RenderPage.cpp"
