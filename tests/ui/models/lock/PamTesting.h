#pragma once

#include "ui/models/lock/PamAuthenticator.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// What the tests that check a password through PAM share.
namespace PamTesting {

// A private PAM configuration folder with one service, so that no real password is needed.
class PamConfig
{
public:
    explicit PamConfig(const QByteArray &authLine)
    {
        QFile checker(m_dir.filePath(QStringLiteral("check-password")));
        checker.open(QIODevice::WriteOnly);
        // pam_exec hands the password over on standard input, ended by a NUL byte.
        checker.write("IFS= read -r -d '' password\n[ \"$password\" = secret ]\n");
        checker.close();

        QByteArray line = authLine;
        line.replace("CHECKER", QFile::encodeName(checker.fileName()));
        QFile service(m_dir.filePath(QStringLiteral("quillmoor-test")));
        service.open(QIODevice::WriteOnly);
        service.write(line + '\n');
    }

    [[nodiscard]] PamAuthenticator authenticator() const
    {
        return PamAuthenticator(QStringLiteral("quillmoor-test"), m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

// pam_exec reports any refusal of its command as a system error; that is a refused password
// too, whatever the module calls it.
inline const QByteArray kChecker
    = "auth required pam_exec.so expose_authtok quiet /bin/bash CHECKER";

} // namespace PamTesting
