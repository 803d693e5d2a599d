/*
 * Fills the configuration from compile-time macros and derives the signature's address from the
 * feed's.
 */
#include "app/update/UpdateConfiguration.h"

#include "UpdateBuildSettings.h"

#include "app/update/FeedSignature.h"

UpdateConfiguration UpdateConfiguration::builtIn()
{
    UpdateConfiguration configuration;
    configuration.feedUrl = QUrl(QStringLiteral(QUILLMOOR_UPDATE_FEED_URL), QUrl::StrictMode);
    const auto key = QByteArray::fromBase64Encoding(
        QByteArrayLiteral(QUILLMOOR_UPDATE_PUBLIC_KEY), QByteArray::AbortOnBase64DecodingErrors);
    // A key that fails to decode or isn't 32 bytes long stays empty, which makes
    // UpdateChecker::check() fail without fetching.
    if (key && key.decoded.size() == FeedSignature::publicKeySize)
        configuration.publicKey = key.decoded;
    configuration.currentVersion = QStringLiteral(QUILLMOOR_APP_VERSION);
    return configuration;
}

QUrl UpdateConfiguration::signatureUrl() const
{
    QUrl url = feedUrl;
    url.setPath(feedUrl.path() + QStringLiteral(".sig"));
    return url;
}
