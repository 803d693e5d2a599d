#pragma once

#include "ui/pdf/PDFMetadata.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

class PageEngine;

// Lays a self-contained HTML page out off screen and prints it into a PDF with
// the document's metadata and page labels.
//
// One web page serves every render of the renderer: renders that overlap wait
// for their turn and run one after another. A render asked while one of the same page, size
// and metadata waits or runs shares that one's outcome instead of making the PDF again (the
// preview and the e-mail sheet of one document, say). The page (and with it the web
// engine's renderer process, which holds hundreds of megabytes) is created on
// first use and deleted after a quiet period. The app uses shared(); tests may
// make their own renderers with short limits.
//
// A render fails when its loading or printing stops making progress for a while, never for
// taking long: a document of hundreds of pages prints for minutes.
//
// The printed PDF is finished (labels, metadata) on a thread of its own: for hundreds of pages
// that takes seconds, which the window's thread must not spend.
//
// The web engine itself sits behind PageEngine, in a host process of ours (HostPageEngine) that
// starts with the first render and ends with the page's idle release: the engine's start can't be
// sliced and waits for its sandboxed helper, which no window's thread may do.
class PDFRenderer : public QObject
{
    Q_OBJECT

public:
    class Failure : public std::exception
    {
    public:
        enum class Kind { loading, printing, unprintable, cancelled };

        static Failure loading(const QString &reason);
        static Failure printing();
        // The user stopped the render (cancel()).
        static Failure cancelled();
        // The page holds letters no installed font can draw; `message` names them.
        static Failure unprintable(const QString &message);

        Kind kind() const { return m_kind; }
        QString message() const;
        const char *what() const noexcept override { return m_what.constData(); }

    private:
        Failure(Kind kind, const QString &reason);

        Kind m_kind;
        QString m_reason;
        QByteArray m_what;
    };

    using Metadata = PDFMetadata;

    // What the render whose turn it is does; idle when none runs.
    enum class Step { idle, loading, printing, finishing };

    // Page sizes in points, always portrait.
    static constexpr QSizeF a4Size {595.28, 841.89};
    static constexpr QSizeF letterSize {612.0, 792.0};
    // Left, top, right, bottom, in points.
    static constexpr QMarginsF margins {44.0, 36.0, 44.0, 48.0};

    static constexpr std::chrono::milliseconds defaultIdleTimeout {std::chrono::minutes(2)};
    // How long loading or printing may go without progress.
    static constexpr std::chrono::milliseconds defaultLoadStallLimit {std::chrono::seconds(30)};
    static constexpr std::chrono::milliseconds defaultPrintStallLimit {std::chrono::seconds(30)};

    // The engine module to load instead of the one beside the executable: for
    // programs that run from elsewhere in the build (tests, benchmarks). The host beside it
    // loads it.
    static void setEngineModule(const QString &path);

    // The process's renderer, created on first call and released when the
    // application shuts down.
    static PDFRenderer &shared();
    // Lets every renderer's engine go, as the application's shutdown does: each host ends at
    // once, a print under way with it.
    static void releaseAll();

    explicit PDFRenderer(QObject *parent = nullptr);
    ~PDFRenderer() override;

    // Whether a web page is alive, kept warm for the next render.
    bool isWarm() const;

    [[nodiscard]] Step step() const { return m_step; }
    // How long the render whose turn it is has run, in milliseconds; 0 when none runs.
    [[nodiscard]] qint64 elapsed() const;
    // Ends the render whose turn it is with Failure::cancelled, leaving the web engine to
    // finish its page on its own; renders waiting for their turn go on. Nothing when none runs.
    void cancel();

    void setIdleTimeout(std::chrono::milliseconds timeout);
    void setLoadStallLimit(std::chrono::milliseconds limit) { m_loadStallLimit = limit; }
    void setPrintStallLimit(std::chrono::milliseconds limit) { m_printStallLimit = limit; }

    // Throws Failure. Arguments are taken by value: they must outlive the
    // caller's frame while the render waits.
    QCoro::Task<QByteArray> render(QByteArray html, QSizeF pageSize, Metadata metadata);
    QCoro::Task<QByteArray> render(QString html, QSizeF pageSize, Metadata metadata);

signals:
    // step() changed.
    void stepChanged();
    // Internal: wake renders that wait for the page, or for a render they share.
    void turnReleased();
    void sharedRenderEnded();
    void pageLoaded(const QString &failure);
    void pagePrinted(const QByteArray &pdf);
    // Empty bytes when the printed PDF couldn't be finished.
    void pageFinished(const QByteArray &pdf);

private:
    // A render asked and not yet ended, which others of the same input share.
    struct Asked
    {
        QByteArray html;
        QSizeF pageSize;
        Metadata metadata;
        bool ended = false;
        QByteArray pdf;
        std::exception_ptr failure;
    };

    // Renders for everyone who asks for `asked` until it ended.
    QCoro::Task<> renderShared(std::shared_ptr<Asked> asked);
    QCoro::Task<QByteArray> outcomeOf(std::shared_ptr<Asked> asked);
    QCoro::Task<QByteArray> renderOnce(QByteArray html, QSizeF pageSize, Metadata metadata);
    QCoro::Task<> waitForTurn();
    void releaseTurn();
    void setStep(Step step);
    // The engine a render made; makeEngine() makes it.
    PageEngine &engine();
    void makeEngine();
    // Has the engine finish `printed` and answers with pageFinished() if `turn` is still the
    // current one.
    void finishAside(QByteArray printed, QSizeF pageSize, Metadata metadata, quint64 turn);
    void retirePage();
    void releaseWebEngine();

    std::unique_ptr<PageEngine> m_engine;
    std::vector<std::shared_ptr<Asked>> m_asked;
    QTimer m_idleTimer;
    bool m_busy = false;
    Step m_step = Step::idle;
    QElapsedTimer m_clock; // since the render whose turn it is began
    bool m_cancelled = false;
    quint64 m_turns = 0; // renders that had their turn
    quint64 m_fontReadings = 0; // FontCoverage::readings() as the engine last started
    std::chrono::milliseconds m_loadStallLimit = defaultLoadStallLimit;
    std::chrono::milliseconds m_printStallLimit = defaultPrintStallLimit;
};
