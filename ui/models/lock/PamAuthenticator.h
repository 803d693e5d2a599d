#pragma once

#include "ui/models/lock/AuthenticationResult.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Checks the current user's login password with PAM. The service is "quillmoor" when a
// packaged /etc/pam.d/quillmoor exists and "other" otherwise; tests point `configDirectory`
// at a folder of their own service files so that no real password is ever needed.
class PamAuthenticator
{
public:
    PamAuthenticator();
    PamAuthenticator(QString service, QString configDirectory);

    [[nodiscard]] static QString defaultService();
    // The login name of the user running the app; empty when it cannot be found.
    [[nodiscard]] static QString currentUserName();

    [[nodiscard]] QString service() const { return m_service; }
    [[nodiscard]] QString configDirectory() const { return m_configDirectory; }

    // Whether a PAM transaction for the current user can be started at all.
    [[nodiscard]] bool canAuthenticate() const;

    // Runs the check on a worker thread, since PAM blocks (and delays after a failure).
    // The password bytes are overwritten once PAM is done with them.
    QCoro::Task<AuthenticationResult> authenticate(QByteArray password) const;

    // The same check on the calling thread; for the worker and for tests.
    [[nodiscard]] AuthenticationResult authenticateBlocking(QByteArray &password) const;

private:
    QString m_service;
    QString m_configDirectory; // empty: the system's PAM configuration
};
