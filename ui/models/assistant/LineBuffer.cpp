/*
 * Appends each read to the unfinished tail of the last, finds line feeds by offset, and keeps what
 * follows the last one for the next call.
 */
#include "ui/models/assistant/LineBuffer.h"

#include <algorithm>

QList<QByteArray> LineBuffer::add(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    if (m_overflowed)
        return lines;
    m_pending.append(bytes);
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
        // With a maximum of 4, "abcd" and its line feed pass while "abcde" overflows; lines cut
        // before it are still returned.
        if (end - start > m_maximumLength) {
            m_overflowed = true;
            break;
        }
        const QByteArrayView line(m_pending.constData() + start, end - start);
        const bool blank = std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\r'; });
        if (!blank)
            lines.append(line.toByteArray());
        start = end + 1;
    }
    // Cutting once per read, not once per line, keeps many short lines in one read linear.
    m_pending.remove(0, start);
    if (m_overflowed || m_pending.size() > m_maximumLength) {
        m_overflowed = true;
        m_pending.clear();
    }
    return lines;
}
