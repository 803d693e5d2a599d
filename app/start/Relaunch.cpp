#include "app/start/Relaunch.h"

#include <QByteArray>
#include <QFile>

#include <vector>

#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace Relaunch {

bool start(const QStringList &arguments)
{
    // Our own executable, whatever the command line called it.
    const QByteArray program = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    if (program.isEmpty())
        return false;
    QList<QByteArray> texts {program, option.toString().toLocal8Bit()};
    for (const QString &argument : arguments) {
        if (argument != option)
            texts.append(argument.toLocal8Bit());
    }
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    // A session of its own: the new app outlives this one and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.constData(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

} // namespace Relaunch
