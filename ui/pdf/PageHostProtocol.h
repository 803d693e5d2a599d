#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>

#include <chrono>
#include <optional>

// The wire between the app's HostPageEngine and the PDF host process (quillmoor-pdf-host): on
// the host's standard input and output, frames of a 4-byte big-endian length and a QDataStream
// payload that starts with its kind. Every request carries a number its answer repeats.
namespace PageHostProtocol {

// App to host.
enum class Request : quint8 {
    open = 1, // number, html, stall limit (ms)
    print = 2, // number, page size (points), margins (points), stall limit (ms)
    finish = 3, // number, printed PDF, page size (points), title, author, creator, page format
};

// Host to app.
enum class Answer : quint8 {
    hello = 1, // null text once the engine runs, else why it couldn't start (the host then ends)
    loaded = 2, // number, failure (null text on success)
    printed = 3, // number, PDF (empty on failure)
    finished = 4, // number, whether made, PDF
    alive = 5, // nothing: the host's loop turns, said every beatInterval
};

// How often the host says it is alive; the app lets a host go that says nothing for longer than
// HostPageEngine's silence limit, stopped or hung, which no limit inside it could catch.
constexpr std::chrono::milliseconds beatInterval {std::chrono::seconds(1)};

constexpr QDataStream::Version version = QDataStream::Qt_6_4;
// A longer payload means the stream is garbled.
constexpr quint32 largestPayload = 1u << 30;

[[nodiscard]] QByteArray framed(const QByteArray &payload);
// The frames complete at the front of `received`, taken off it; nothing when it is garbled.
[[nodiscard]] std::optional<QList<QByteArray>> takeFrames(QByteArray &received);

template<typename Kind, typename... Values>
[[nodiscard]] QByteArray payload(Kind kind, const Values &...values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    out << quint8(kind);
    (out << ... << values);
    return bytes;
}

} // namespace PageHostProtocol
