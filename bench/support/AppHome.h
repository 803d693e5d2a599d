#pragma once

#include "bench/support/BenchLibrary.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>

// A home of its own for the built app: the data folder under it holds the library, if any.
namespace AppHome {

struct Home
{
    QTemporaryDir directory;

    explicit Home(void (*filler)(Context *) = nullptr)
    {
        if (filler)
            fill(filler);
    }

    [[nodiscard]] QString dataFolder() const
    {
        return QDir(directory.path()).filePath(QStringLiteral("data/com.brell.brindle"));
    }

    void fill(void (*fill)(Context *)) const
    {
        QDir().mkpath(dataFolder());
        Store store {DataModel::model(), Store::Location::directory(dataFolder()),
            BenchLibrary::quietStore()};
        fill(store.viewContext());
        store.save();
    }

    // The app's environment with its start-up trace on, on the given platform, away from the
    // session bus and the screen of the desktop the bench was started from.
    [[nodiscard]] QProcessEnvironment environment(
        const QString &platform = QStringLiteral("offscreen")) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = directory.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("QUILLMOOR_STARTUP_TRACE"), QStringLiteral("1"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Nor can libdbus start a bus through that desktop's X server.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }
};

// A process's resident memory in MB from /proc; nothing once it is gone.
inline std::optional<double> residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

} // namespace AppHome
