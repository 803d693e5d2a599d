#pragma once

#include "app/update/UpdateVersion.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The newest release as the maker's signed feed describes it. The feed is a UTF-8 JSON object:
//   {"version": "1.10.0", "notes": "What is new, as plain text.",
//    "downloadPage": "https://…"}
// "notes" may be left out; other members are ignored so that later feeds can add some.
class UpdateFeed final
{
public:
    // Checks the detached signature over the exact feed bytes first, then reads the feed.
    // `signatureText` is the base64 of the 64-byte Ed25519 signature (blanks around it allowed).
    // Throws UpdateError with the sentence for the user.
    [[nodiscard]] static UpdateFeed reading(
        const QByteArray &feed, const QByteArray &signatureText, const QByteArray &publicKey);

    [[nodiscard]] const UpdateVersion &version() const { return m_version; }
    [[nodiscard]] QString notes() const { return m_notes; }
    [[nodiscard]] QUrl downloadPage() const { return m_downloadPage; }

private:
    UpdateFeed(UpdateVersion version, QString notes, QUrl downloadPage);

    UpdateVersion m_version;
    QString m_notes;
    QUrl m_downloadPage;
};
