#pragma once

#include "ui/models/update/UpdateCheckResult.h"
#include "app/update/UpdateConfiguration.h"

#include <QObject>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

// Fetches the update feed and its detached signature, verifies them and compares the newest
// release with the running version. It only reads: nothing is downloaded but the two small files
// and nothing is run. Addresses, redirects included, must be https; the sizes are capped and a
// silent server times out. One check at a time; main thread only.
class UpdateChecker final : public QObject
{
    Q_OBJECT

public:
    // Plain http to 127.0.0.0/8 or ::1 exists only so tests can serve feeds from a local server;
    // it is chosen in code, never from settings or the environment.
    enum class Transport { httpsOnly, loopbackHttpAllowedForTests };

    struct Limits
    {
        qint64 feedBytes = 1024 * 1024;
        qint64 signatureBytes = 1024;
        std::chrono::milliseconds timeout {30'000}; // without any data arriving
    };

    explicit UpdateChecker(UpdateConfiguration configuration, QObject *parent = nullptr);
    UpdateChecker(UpdateConfiguration configuration, Transport transport, Limits limits,
        QObject *parent = nullptr);
    ~UpdateChecker() override;

    [[nodiscard]] const UpdateConfiguration &configuration() const { return m_configuration; }
    [[nodiscard]] bool isChecking() const { return m_checking; }

    // Starts a check unless one is running; the answer comes with finished(), never from
    // inside this call.
    void check();

signals:
    void finished(const UpdateCheckResult &result);
    void checkingChanged();

private:
    using Fetched = std::function<void(const QByteArray &body, const QString &failure)>;

    [[nodiscard]] bool isAllowed(const QUrl &url) const;
    void fetch(const QUrl &url, qint64 limit, Fetched done);
    void conclude(const QByteArray &feed, const QByteArray &signature);
    void finish(UpdateCheckResult result);
    [[nodiscard]] UpdateCheckResult failure(const QString &reason) const;

    const UpdateConfiguration m_configuration;
    const Transport m_transport;
    const Limits m_limits;
    QNetworkAccessManager *const m_network;
    bool m_checking = false;
};
