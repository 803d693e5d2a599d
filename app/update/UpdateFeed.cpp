/*
 * Turns downloaded bytes into an UpdateFeed or throws an UpdateError. reading() works in a fixed
 * order: key size, signature, JSON, then the three members, so the feed isn't parsed before its
 * signature has been verified. The private constructor is reached only at the end, which means
 * that an UpdateFeed holds checked values.
 */
#include "app/update/UpdateFeed.h"

#include "app/update/FeedSignature.h"
#include "app/update/UpdateError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString text(const char *sentence)
{
    return QCoreApplication::translate("UpdateFeed", sentence);
}

// The detail arrives untranslated, marked by QT_TRANSLATE_NOOP at the call, and is translated
// here.
[[noreturn]] void refuseAsDamaged(const char *detail)
{
    throw UpdateError(text("The update information can't be read: %1.").arg(text(detail)));
}

} // namespace

UpdateFeed::UpdateFeed(UpdateVersion version, QString notes, QUrl downloadPage)
    : m_version(std::move(version))
    , m_notes(std::move(notes))
    , m_downloadPage(std::move(downloadPage))
{ }

UpdateFeed UpdateFeed::reading(
    const QByteArray &feed, const QByteArray &signatureText, const QByteArray &publicKey)
{
    if (publicKey.size() != FeedSignature::publicKeySize)
        throw UpdateError(text("This copy of Quillmoor has no key to verify updates with."));
    // Strict decoding fails on a line break, so a trailing one is trimmed first.
    const auto signature = QByteArray::fromBase64Encoding(
        signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !FeedSignature::verify(feed, *signature, publicKey)) {
        throw UpdateError(
            text("The update information isn't signed with Quillmoor's key, so it was "
                 "ignored."));
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuseAsDamaged(QT_TRANSLATE_NOOP("UpdateFeed", "it isn't a JSON object"));
    const QJsonObject object = document.object();

    const QJsonValue versionValue = object.value(QLatin1String("version"));
    // toString() gives an empty string for a value that isn't one, and parse() refuses that, so a
    // JSON number such as 1.10 ends in the error below.
    const auto version = UpdateVersion::parse(versionValue.toString());
    if (!versionValue.isString() || !version)
        refuseAsDamaged(QT_TRANSLATE_NOOP("UpdateFeed", "its version isn't a release number"));

    const QJsonValue notesValue = object.value(QLatin1String("notes"));
    // A missing member is undefined and passes, ending as empty notes; an explicit null is
    // refused.
    if (!notesValue.isUndefined() && !notesValue.isString())
        refuseAsDamaged(QT_TRANSLATE_NOOP("UpdateFeed", "its release notes aren't text"));

    // People are sent to this page, so only a secure web address will do.
    const QJsonValue pageValue = object.value(QLatin1String("downloadPage"));
    const QUrl page(pageValue.toString(), QUrl::StrictMode);
    if (!pageValue.isString() || !page.isValid() || page.scheme() != QLatin1String("https")
        || page.host().isEmpty()) {
        refuseAsDamaged(
            QT_TRANSLATE_NOOP("UpdateFeed", "its download page isn't a secure web address"));
    }

    return UpdateFeed(*version, notesValue.toString(), page);
}
