/*
 * Runs an update check as a chain of asynchronous steps on the event loop. check() fetches the
 * feed, then its signature, and conclude() has them verified and compares versions; a problem on
 * the way becomes a failed result through failure(). The chain ends in finish(), which clears
 * m_checking, the flag that keeps a second check from starting meanwhile. Both downloads go
 * through fetch(), which applies the address rule, a size limit and the timeout.
 */
#include "app/update/UpdateChecker.h"

#include "app/update/UpdateError.h"
#include "app/update/UpdateFeed.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

UpdateChecker::UpdateChecker(UpdateConfiguration configuration, QObject *parent)
    : UpdateChecker(std::move(configuration), Transport::httpsOnly, Limits(), parent)
{ }

UpdateChecker::UpdateChecker(
    UpdateConfiguration configuration, Transport transport, Limits limits, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_transport(transport)
    , m_limits(limits)
    , m_network(new QNetworkAccessManager(this))
{
    // Makes Qt wait at each redirect until redirectAllowed() is emitted, which lets fetch() test
    // the target first.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

UpdateChecker::~UpdateChecker() = default;

bool UpdateChecker::isAllowed(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Only literal loopback addresses: a name could be made to resolve elsewhere.
    return m_transport == Transport::loopbackHttpAllowedForTests
        && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void UpdateChecker::check()
{
    // A call during a running check is dropped and brings no finished() of its own.
    if (m_checking)
        return;
    m_checking = true;
    emit checkingChanged();

    if (m_configuration.feedUrl.isEmpty()) {
        // The zero timer puts the answer off until the event loop runs, so finished() can't fire
        // inside check(). With this as context, it is dropped if the checker is destroyed first.
        QTimer::singleShot(0, this, [this] {
            finish(failure(tr("This copy of Quillmoor was built without update checks.")));
        });
        return;
    }
    // Nothing could be verified, so nothing is fetched: a feed that can't be trusted is not read.
    if (m_configuration.publicKey.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            finish(failure(tr("This copy of Quillmoor has no key to verify updates with.")));
        });
        return;
    }
    // An empty problem means success. The feed is captured by value, because its bytes are needed
    // again once the signature has arrived.
    fetch(m_configuration.feedUrl, m_limits.feedBytes,
        [this](const QByteArray &feed, const QString &problem) {
            if (!problem.isEmpty()) {
                finish(failure(problem));
                return;
            }
            fetch(m_configuration.signatureUrl(), m_limits.signatureBytes,
                [this, feed](const QByteArray &signature, const QString &problem) {
                    if (!problem.isEmpty())
                        finish(failure(problem));
                    else
                        conclude(feed, signature);
                });
        });
}

void UpdateChecker::fetch(const QUrl &url, qint64 limit, Fetched done)
{
    if (!isAllowed(url)) {
        QTimer::singleShot(
            0, this, [done] { done({}, tr("The update address isn't a secure web address.")); });
        return;
    }

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(int(m_limits.timeout.count()));
    // The cache is neither read nor written and cookies are neither sent nor kept, so each check
    // asks the network afresh.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("Quillmoor/%1").arg(m_configuration.currentVersion));

    QNetworkReply *reply = m_network->get(request);
    // Our own reason for stopping a transfer; it wins over the reply's error.
    auto refusal = std::make_shared<QString>();
    // The reason is stored before abort(), because abort() can emit finished() at once and that
    // handler reads it. The first reason stays, and abort() is called once.
    auto refuse = [reply, refusal](const QString &reason) {
        if (refusal->isEmpty()) {
            *refusal = reason;
            reply->abort();
        }
    };

    // A redirect target may be relative, so it is resolved against the reply's address before the
    // test.
    connect(reply, &QNetworkReply::redirected, this, [this, reply, refuse](const QUrl &target) {
        if (isAllowed(reply->url().resolved(target)))
            emit reply->redirectAllowed();
        else
            refuse(tr("The update server sent the request to an address that isn't secure."));
    });
    // The announced length is known before the body arrives, so a large file is never read.
    connect(reply, &QNetworkReply::downloadProgress, this,
        [limit, refuse](qint64 received, qint64 total) {
            // Qt passes a total of -1 when no length was announced; then the received count alone
            // stops the transfer.
            if (received > limit || total > limit)
                refuse(tr("The update information is larger than expected."));
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, refusal, limit, done] {
        reply->deleteLater();
        if (!refusal->isEmpty()) {
            done({}, *refusal);
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The checker's own aborts were handled above, so a cancelled reply here stands for the
        // transfer timeout.
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            done({}, tr("The update server didn't answer in time."));
        } else if (status != 0 && status != 200) {
            // Comes before the general error because Qt also reports a 404 as an error, and the
            // status says more. Status 0 means that no HTTP answer arrived, which the next branch
            // reports.
            done({}, tr("The update server answered with status %1.").arg(status));
        } else if (reply->error() != QNetworkReply::NoError) {
            done({}, tr("The update server couldn't be reached (%1).").arg(reply->errorString()));
        } else {
            // One byte more than allowed is enough to tell: with a limit of 1024, reading 1025
            // bytes proves the body too large.
            const QByteArray body = reply->read(limit + 1);
            if (body.size() > limit)
                done({}, tr("The update information is larger than expected."));
            else
                done(body, {});
        }
    });
}

void UpdateChecker::conclude(const QByteArray &feed, const QByteArray &signature)
{
    try {
        const UpdateFeed newest = UpdateFeed::reading(feed, signature, m_configuration.publicKey);
        // A running version that can't be parsed leaves current empty, and the feed's release is
        // then offered whatever its number. With 1.9.2 running, 1.10.0 is an update, while 1.9.2
        // or 1.9 is not.
        const auto current = UpdateVersion::parse(m_configuration.currentVersion);
        UpdateCheckResult result;
        result.currentVersion = m_configuration.currentVersion;
        result.availableVersion = newest.version().text();
        result.notes = newest.notes();
        result.downloadPage = newest.downloadPage();
        // An older feed (a mirror lagging behind) never suggests going back.
        if (!current || newest.version() > *current) {
            result.outcome = UpdateCheckResult::Outcome::updateAvailable;
            result.message = tr("Quillmoor %1 is available. You have %2.")
                                 .arg(result.availableVersion, result.currentVersion);
        } else {
            result.outcome = UpdateCheckResult::Outcome::upToDate;
            result.message = tr("Quillmoor %1 is the newest version.").arg(result.currentVersion);
        }
        finish(result);
    } catch (const UpdateError &error) {
        finish(failure(error.message()));
    }
}

UpdateCheckResult UpdateChecker::failure(const QString &reason) const
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.currentVersion = m_configuration.currentVersion;
    result.message = tr("Couldn't check for updates. %1").arg(reason);
    return result;
}

void UpdateChecker::finish(UpdateCheckResult result)
{
    // Cleared before the signals, so a slot of finished() can call check() again and have it
    // start.
    m_checking = false;
    emit checkingChanged();
    emit finished(result);
}

#include "moc_UpdateChecker.cpp"
