#pragma once

#include "core/assistant/MCPSession.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The app's assistant side as the composition root makes it, without windows: a library with
// its business, the AI settings over a settings file of its own, and a server at a socket in a
// folder of the test's own that lets in only `relay`. The per-user runtime folder is the
// test's too, so what the families leave in it can be listed.
class AssistantsLink
{
public:
    explicit AssistantsLink(const QString &relay)
        : server(
            folder.filePath(QStringLiteral("s")), [this] { return model.makeSession(); }, relay)
    {
        EXPECT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        model.setRelay(relay, false);
    }

    // What is in the runtime folder.
    [[nodiscard]] QStringList runtimeEntries() const
    {
        return QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir folder;
    QString runtime = folder.filePath(QStringLiteral("runtime"));
    ScopedEnvironment runtimeFolder {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)};
    SettingsStore store;
    QSettings settings {folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    AssistantsModel model {store.context(), store.business(), &settings, folder.path()};
    AssistantServer server;
};
