/*
 * Feeds framed requests from standard input to a PageEngine and writes the engine's answers to
 * standard output as frames. The notifier runs readRequests(), which drains the input into
 * m_received, cuts out the complete frames and passes each to serve(). The engine's work is
 * answered later, from callbacks that keep just the request's number, which ties an answer to its
 * request. Input that ends, fails or is garbled leads to end(), which leaves the process without
 * unwinding.
 */
#include "ui/pdf/PageHost.h"

#include "ui/pdf/PageEngine.h"
#include "ui/pdf/PageHostProtocol.h"

#include <QDataStream>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace PageHostProtocol;

PageHost::PageHost(std::unique_ptr<PageEngine> engine)
    : m_engine(std::move(engine))
    , m_input(STDIN_FILENO, QSocketNotifier::Read)
{
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // Input is non-blocking by now, so readRequests() can read until nothing is left without
    // holding up the event loop, and the beat with it.
    connect(&m_input, &QSocketNotifier::activated, this, &PageHost::readRequests);
    send(payload(Answer::hello, QString()));
    m_beat.setInterval(beatInterval);
    connect(&m_beat, &QTimer::timeout, this, [] { send(payload(Answer::alive)); });
    m_beat.start();
}

PageHost::~PageHost() = default;

void PageHost::refuse(const QString &failure)
{
    send(payload(Answer::hello, failure));
    end();
}

// Returns once the whole frame is written, as write() may take only a part: of 100,000 bytes it
// may take 65,536, and the next turn offers the other 34,464.
void PageHost::send(const QByteArray &payload)
{
    const QByteArray frame = framed(payload);
    qsizetype written = 0;
    while (written < frame.size()) {
        const ssize_t now
            = ::write(STDOUT_FILENO, frame.constData() + written, size_t(frame.size() - written));
        if (now < 0 && errno == EINTR)
            continue;
        // The app is gone.
        if (now <= 0)
            end();
        written += now;
    }
}

void PageHost::end()
{
    // _exit() doesn't flush stdio's buffers, so that is done by hand.
    std::fflush(nullptr);
    ::_exit(0);
}

void PageHost::readRequests()
{
    char chunk[65536];
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (read > 0) {
            m_received.append(chunk, read);
            continue;
        }
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of input, or a real read error. Requests read in this call but not yet served are
        // dropped.
        end();
    }
    // A frame that is still incomplete stays in m_received for the next call.
    const std::optional<QList<QByteArray>> requests = takeFrames(m_received);
    if (!requests)
        end();
    for (const QByteArray &request : *requests) {
        if (!serve(request))
            end();
    }
}

bool PageHost::serve(const QByteArray &request)
{
    QDataStream in(request);
    in.setVersion(version);
    quint8 kind = 0;
    quint64 number = 0;
    in >> kind >> number;
    // A kind outside the enum matches no case and ends up at the final return false.
    switch (Request(kind)) {
    case Request::open: {
        QByteArray html;
        qint64 stallLimit = 0;
        in >> html >> stallLimit;
        // Checked once after all the reads: a payload cut short leaves the stream in a failed
        // state, and nothing of it may reach the engine.
        if (in.status() != QDataStream::Ok)
            return false;
        if (!m_published.isEmpty())
            m_engine->withdraw(m_published);
        m_published = m_engine->publish(std::move(html));
        m_engine->open(m_published, std::chrono::milliseconds(stallLimit),
            [number](const QString &failure) { send(payload(Answer::loaded, number, failure)); });
        return true;
    }
    case Request::print: {
        QSizeF size;
        QMarginsF margins;
        qint64 stallLimit = 0;
        in >> size >> margins >> stallLimit;
        // Printing with no page alive counts as garbled too, and so ends the process.
        if (in.status() != QDataStream::Ok || !m_engine->hasPage())
            return false;
        // ExactMatch keeps the size as sent instead of snapping it to a standard one, and Portrait
        // keeps width and height unswapped.
        const QPageLayout layout(
            QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, margins, QPageLayout::Point);
        m_engine->print(layout, std::chrono::milliseconds(stallLimit),
            [number](const QByteArray &pdf) { send(payload(Answer::printed, number, pdf)); });
        return true;
    }
    case Request::finish: {
        QByteArray printed;
        QSizeF size;
        PDFMetadata metadata;
        in >> printed >> size >> metadata.title >> metadata.author >> metadata.creator
            >> metadata.pageFormat;
        if (in.status() != QDataStream::Ok)
            return false;
        m_engine->finish(std::move(printed), size, std::move(metadata),
            [number](const std::optional<QByteArray> &pdf) {
                send(
                    payload(Answer::finished, number, pdf.has_value(), pdf.value_or(QByteArray())));
            });
        return true;
    }
    }
    return false;
}

#include "moc_PageHost.cpp"
