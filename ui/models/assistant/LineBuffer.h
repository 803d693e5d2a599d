#pragma once

#include <QByteArray>
#include <QList>

// Cuts the bytes a connection reads into lines ended by "\n". Lines of nothing but spaces and
// carriage returns are dropped; every other line is kept as it came, a carriage return before
// the line feed included (JSON reads it as white space). Not thread-safe: one reader owns it.
class LineBuffer
{
public:
    // A line longer than `maximumLength` bytes, ended or not, overflows the buffer.
    explicit LineBuffer(qsizetype maximumLength)
        : m_maximumLength(maximumLength)
    { }

    // The lines completed by `bytes`, in order, up to an over-long one. Once the buffer
    // overflowed it keeps nothing and gives nothing more.
    [[nodiscard]] QList<QByteArray> add(const QByteArray &bytes);

    [[nodiscard]] bool overflowed() const { return m_overflowed; }
    // Bytes after the last line feed.
    [[nodiscard]] const QByteArray &pending() const { return m_pending; }

private:
    const qsizetype m_maximumLength;
    QByteArray m_pending;
    bool m_overflowed = false;
};
