#include "app/start/SystemLog.h"

#include <QByteArray>

#include <cstdio>

#include <syslog.h>
#include <unistd.h>

void SystemLog::write(const QString &message)
{
    const QByteArray line = message.toUtf8();
    // "%s": the message may hold text from outside (error descriptions, paths).
    syslog(LOG_ERR, "%s", line.constData());
    if (isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}
