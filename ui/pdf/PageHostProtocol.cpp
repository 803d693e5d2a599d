/*
 * Packs payloads into length-prefixed frames and cuts them back out of a byte stream that may
 * break off anywhere.
 */
#include "ui/pdf/PageHostProtocol.h"

#include <QtEndian>

namespace PageHostProtocol {

QByteArray framed(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

std::optional<QList<QByteArray>> takeFrames(QByteArray &received)
{
    QList<QByteArray> frames;
    qsizetype at = 0;
    while (received.size() - at >= 4) {
        const quint32 length = qFromBigEndian<quint32>(received.constData() + at);
        if (length == 0 || length > largestPayload)
            return std::nullopt;
        // With 10 bytes received and a length of 8, only 6 payload bytes are here, so all 10 stay.
        if (received.size() - at - 4 < qsizetype(length))
            break;
        frames.append(received.mid(at + 4, length));
        at += 4 + length;
    }
    received.remove(0, at);
    return frames;
}

} // namespace PageHostProtocol
