#pragma once

#include <QByteArray>

// Ed25519 checks of the update feed's detached signature.
class FeedSignature final
{
public:
    static constexpr qsizetype publicKeySize = 32;
    static constexpr qsizetype signatureSize = 64;

    // True only when `signature` is a valid Ed25519 signature of exactly `message` under the raw
    // 32-byte `publicKey`; keys and signatures of any other size are refused.
    [[nodiscard]] static bool verify(
        const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);
};
