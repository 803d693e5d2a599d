#pragma once

#include "app/start/AppEnvironment.h"
#include "core/backup/Backups.h"
#include "core/store/Store.h"
#include "app/update/AppUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// A sandbox for one composition root: its own config, temporary and default data folders.
class StartSandbox
{
public:
    StartSandbox()
        : m_root(std::in_place)
        , m_rootPath(m_root->path())
    {
        EXPECT_TRUE(m_root->isValid());
        for (const char *folder : {"config", "tmp", "home-data"})
            QDir(m_rootPath).mkpath(QLatin1String(folder));
        // No run started here may reach out to the update feed.
        QSettings settings(standardSettingsFile(), QSettings::IniFormat);
        settings.setValue(AppUpdater::checksAutomaticallyKey, false);
    }
    // The sandbox another process made at `root`, kept when this object goes.
    explicit StartSandbox(QString root)
        : m_rootPath(std::move(root))
    { }

    [[nodiscard]] QString root() const { return m_rootPath; }
    [[nodiscard]] QString path(const QString &relative) const
    {
        return QDir(m_rootPath).absoluteFilePath(relative);
    }
    // The user's own settings file of runs in this sandbox.
    [[nodiscard]] QString standardSettingsFile() const
    {
        return path(QStringLiteral("config/com.brell.brindle.ini"));
    }
    [[nodiscard]] QString assistantSocket() const { return path(QStringLiteral("tmp/qm.sock")); }
    [[nodiscard]] QString defaultDataDirectory() const
    {
        return path(QStringLiteral("home-data/com.brell.brindle"));
    }

    [[nodiscard]] AppEnvironment::Inputs inputs(QStringList arguments) const
    {
        arguments.prepend(QStringLiteral("quillmoor"));
        AppEnvironment::Inputs inputs;
        inputs.arguments = arguments;
        inputs.environment = QProcessEnvironment();
        inputs.configDirectory = path(QStringLiteral("config"));
        inputs.temporaryDirectory = path(QStringLiteral("tmp"));
        const QString data = defaultDataDirectory();
        inputs.defaultDataDirectory = [data] {
            return data;
        };
        inputs.locale = QLocale(QLocale::German, QLocale::Germany);
        // The assistant server listens in the sandbox, never at the user's own socket, and
        // lets in this test program.
        inputs.environment.insert(
            QStringLiteral("QUILLMOOR_ASSISTANT_SOCKET"), assistantSocket());
        inputs.relayPath = QCoreApplication::applicationFilePath();
        return inputs;
    }

    // The environment of the real program started in this sandbox: its home, settings, data and
    // temporary folders lie inside.
    [[nodiscard]] QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home-data")));
        environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

private:
    std::optional<QTemporaryDir> m_root;
    QString m_rootPath;
};

// A test of starts on the library of the sandbox's default data folder.
class SandboxLibraryTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString data() const { return sandbox.defaultDataDirectory(); }
    [[nodiscard]] QString library() const
    {
        return QDir(data()).filePath(Store::fileName.toString());
    }
    [[nodiscard]] QString backups() const { return Backups::defaultFolder(data()); }

    StartSandbox sandbox;
};
