/*
 * Hashes the namespace's bytes followed by the name's, and shapes the first 16 of SHA-1's 20 bytes
 * into a UUID.
 */
#include "core/values/DerivedUuid.h"

#include <QByteArray>
#include <QCryptographicHash>

QUuid derivedUuid(const QUuid &from, const QString &name)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // RFC 4122 byte order is the same on every platform.
    hash.addData(from.toRfc4122());
    hash.addData(name.toUtf8());
    QByteArray bytes = hash.result().left(16);

    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x50); // version 5
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes);
}
