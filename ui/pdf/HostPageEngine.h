#pragma once

#include "ui/pdf/PageEngine.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

#include <map>

class QProcess;

// The page engine as the app sees it: the web engine runs in a host process of ours
// (quillmoor-pdf-host, PageHost), each call a request on its standard input and each answer read
// from its standard output, neither ever waiting on the window's thread. The host starts with
// the first open() after it was let go of and goes with retirePage() or this object: its end
// gives all of the engine's memory back. A host that can't start or ends on its own (killed,
// crashed) or answers garbage fails what it was asked, from the event loop, and is let go of.
class HostPageEngine final : public QObject, public PageEngine
{
    Q_OBJECT

public:
    // How long a host may say nothing (no answer, no beat) before it counts as stopped; its start,
    // the engine's included, must come within it too.
    static constexpr std::chrono::milliseconds defaultSilenceLimit {std::chrono::seconds(30)};
    // For tests.
    static void setSilenceLimit(std::chrono::milliseconds limit);

    // `hostPath` and `modulePath` absolute: the host is never searched for.
    HostPageEngine(const QString &hostPath, const QString &modulePath);
    ~HostPageEngine() override;

    QUrl publish(QByteArray html) override;
    void withdraw(const QUrl &url) override;
    bool hasPage() const override;
    void open(const QUrl &url, std::chrono::milliseconds stallLimit,
        std::function<void(const QString &failure)> loaded) override;
    void print(const QPageLayout &layout, std::chrono::milliseconds stallLimit,
        std::function<void(const QByteArray &pdf)> printed) override;
    // Lets the host go, a print under way with it.
    void retirePage() override;
    void finish(QByteArray printed, QSizeF pageSize, PDFMetadata metadata,
        std::function<void(const std::optional<QByteArray> &pdf)> finished) override;

private:
    void startHost();
    void send(const QByteArray &payload);
    void readAnswers();
    // False when the answer is garbled.
    bool take(const QByteArray &answer);
    // Fails every request waiting for an answer, from the event loop, and lets the host go.
    void hostFailed(const QString &reason);
    void letHostGo();

    const QString m_hostPath;
    const QString m_modulePath;
    QPointer<QProcess> m_host; // owned while this engine uses it
    QTimer *m_silence; // restarted by everything the host says
    QByteArray m_received; // the start of an answer still arriving
    QString m_refusal; // why the host couldn't start the engine, as it said
    bool m_pageOpen = false;
    std::map<QString, QByteArray> m_pages; // published, by URL
    quint64 m_lastPage = 0;
    quint64 m_lastRequest = 0;
    // Requests waiting for their answer, by number.
    std::map<quint64, std::function<void(const QString &)>> m_loading;
    std::map<quint64, std::function<void(const QByteArray &)>> m_printing;
    std::map<quint64, std::function<void(const std::optional<QByteArray> &)>> m_finishing;
};
