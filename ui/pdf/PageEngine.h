#pragma once

#include "ui/pdf/PDFMetadata.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QPageLayout;

// What the PDF renderer needs of the web engine and of qpdf. Both live in a module of their
// own (quillmoor-pdf-engine.so, see modulePath()), which a host process of ours
// (quillmoor-pdf-host, beside the module) loads and serves to the app: the web engine's start
// can't be sliced and waits for its sandboxed helper, so no window may share its thread. No web
// engine or qpdf type crosses this interface.
class PageEngine
{
public:
    // The module's file and the one function it exports, which returns a new engine (owned by
    // the caller) with the renderer's page scheme registered.
    static constexpr const char *moduleFileName = "quillmoor-pdf-engine.so";
    static constexpr const char *factorySymbol = "quillmoor_create_page_engine";
    using Factory = PageEngine *(*)();
    // The host's executable, in the module's folder.
    static constexpr const char *hostFileName = "quillmoor-pdf-host";

    // The module's absolute path, never one the loader searches for: <prefix>/lib/quillmoor
    // of an installed executable in <prefix>/bin, else beside the executable (the build folder).
    [[nodiscard]] static QString modulePath();
    // The same for an executable in `executableFolder` (absolute).
    [[nodiscard]] static QString modulePath(const QString &executableFolder);

    virtual ~PageEngine() = default;

    // Makes html available until withdraw(); returns its address.
    virtual QUrl publish(QByteArray html) = 0;
    virtual void withdraw(const QUrl &url) = 0;

    // Whether a page is alive, kept warm for the next render.
    virtual bool hasPage() const = 0;
    // Loads url into the page, made first if none is alive. Calls loaded once, from the event
    // loop, with a null text on success or with the reason it failed (also once `stallLimit`
    // passes without progress); never if the page goes away first.
    virtual void open(const QUrl &url, std::chrono::milliseconds stallLimit,
        std::function<void(const QString &failure)> loaded)
        = 0;
    // Prints the page that open() loaded. Calls printed once, from the event loop, with the
    // PDF or with empty bytes on failure (also once `stallLimit` passes without progress: a
    // long document takes as long as it needs).
    virtual void print(const QPageLayout &layout, std::chrono::milliseconds stallLimit,
        std::function<void(const QByteArray &pdf)> printed)
        = 0;
    // Lets the page go as soon as the engine no longer works for it; the next open() makes a
    // new one.
    virtual void retirePage() = 0;

    // Makes what print() gave into the final document (PDFFinisher::finish) away from the
    // calling thread: for hundreds of pages that takes seconds. Calls finished once, from the
    // event loop, with nothing when it is no PDF with a page; never if the engine goes first.
    virtual void finish(QByteArray printed, QSizeF pageSize, PDFMetadata metadata,
        std::function<void(const std::optional<QByteArray> &pdf)> finished)
        = 0;
};
