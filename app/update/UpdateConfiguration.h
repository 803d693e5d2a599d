#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where update information comes from, the key it must be signed with and the running version.
struct UpdateConfiguration
{
    QUrl feedUrl; // empty: this build has no update checks
    QByteArray publicKey; // raw 32-byte Ed25519 key; empty when the build carries none
    QString currentVersion;

    // What this build was configured with (the feed address and key options of the build).
    [[nodiscard]] static UpdateConfiguration builtIn();

    // The detached signature lives beside the feed, with ".sig" added to its path.
    [[nodiscard]] QUrl signatureUrl() const;
};
