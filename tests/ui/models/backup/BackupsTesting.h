#pragma once

#include "core/model/DataModel.h"
#include "core/store/Store.h"
#include "core/values/JSON.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/backup/FileManager.h"
#include "ui/models/reports/FilePanels.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

// What the backups model's screens and tests share: a library in a temporary data
// directory, settings of their own, and panels and a file manager that answer what the
// test sets.
namespace BackupsTesting {

class FakePanels final : public FilePanels
{
public:
    std::optional<QString> answer;
    QStringList asked;

    // A copy: returning the member itself would move it out.
    [[nodiscard]] std::optional<QString> copied() const { return answer; }

    QCoro::Task<std::optional<QString>> save(QString name, QString filter) override
    {
        asked << QStringLiteral("save ") + name + u' ' + filter;
        co_return copied();
    }
    QCoro::Task<std::optional<QString>> open(QString filter, QString message, QString) override
    {
        asked << QStringLiteral("open ") + filter + u' ' + message;
        co_return copied();
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString message, QString) override
    {
        asked << QStringLiteral("folder ") + message;
        co_return copied();
    }
};

class FakeFileManager final : public FileManager
{
public:
    QStringList calls;

    void showItem(const QString &path) override { calls << QStringLiteral("show ") + path; }
    void openFolder(const QString &path) override { calls << QStringLiteral("open ") + path; }
};

inline Store::Options quietStore()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// An export holding `count` clients and nothing else.
inline QByteArray clientsExport(int count)
{
    JSON::Array clients;
    for (int i = 0; i < count; ++i) {
        clients.append(JSON(JSON::Object {
            {QStringLiteral("uuid"), JSON(QUuid::createUuid().toString(QUuid::WithoutBraces))},
            {QStringLiteral("name"), JSON(QStringLiteral("Client %1").arg(i))}}));
    }
    return JSON(JSON::Object {{QStringLiteral("format"), JSON("Quillmoor Export")},
                    {QStringLiteral("modelVersion"), JSON(DataModel::currentVersion)},
                    {QStringLiteral("records"),
                        JSON(JSON::Object {{QStringLiteral("Client"), JSON(clients)}})}})
        .encoded();
}

// A data directory with a library, settings in a file of their own and the model over them.
struct Library
{
    QTemporaryDir directory;
    QString data = directory.path() + QStringLiteral("/data");
    QSettings settings {directory.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat};
    std::unique_ptr<Store> store = std::make_unique<Store>(
        DataModel::model(), Store::Location::directory(data), quietStore());
    FakePanels panels;
    FakeFileManager fileManager;
    std::unique_ptr<BackupsModel> model = std::make_unique<BackupsModel>(
        store.get(), data, &settings, &panels, &fileManager);
};

} // namespace BackupsTesting
