#pragma once

#include "core/backup/Backups.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/DataMigration.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "tests/core/backup/BackupTesting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <zip.h>

// Libraries, backups and hand-made zips for the restore tests.
namespace RestoreTesting {

struct ZipEntry
{
    QString name;
    QByteArray bytes;
    // Unix file type and mode bits; 0 leaves libzip's default.
    quint32 mode = 0;
};

// Writes the entries as a zip; false when libzip refuses.
inline bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int code = 0;
    zip_t *archive
        = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const ZipEntry &entry : entries) {
        zip_source_t *source = zip_source_buffer(
            archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index
            = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (entry.mode != 0)
            zip_file_set_external_attributes(
                archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, entry.mode << 16);
    }
    return zip_close(archive) == 0;
}

// Makes a library of `version` in `folder` holding `clients` clients named "<prefix> <n>",
// closed again; returns its file.
inline QString makeLibrary(const QString &folder, int clients, const QString &prefix = "Client",
    int version = DataModel::currentVersion)
{
    const ObjectModel model = DataModel::model(version);
    {
        Store store(model, Store::Location::directory(folder), BackupTesting::quietStore());
        for (int i = 0; i < clients; ++i)
            store.viewContext()->insertNewObject("Client")->setStringValue(
                u"name", QStringLiteral("%1 %2").arg(prefix).arg(i));
        store.save();
    }
    return QDir(folder).filePath(Store::fileName.toString());
}

inline BackupInfo infoOf(qint64 modelVersion = DataModel::currentVersion)
{
    BackupInfo info;
    info.createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53), QTimeZone::utc());
    info.modelVersion = modelVersion;
    info.appVersion = QStringLiteral("1.4");
    info.counts = {{QStringLiteral("Client"), 1}};
    return info;
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The clients in the library of `folder` as the app opens it (older ones upgraded);
// -1 when it does not open.
inline qint64 clientsIn(const QString &folder)
{
    Store::Options options = BackupTesting::quietStore();
    options.upgrade = [](const QString &storeFile) {
        return DataMigration::upgradeIfNeeded(storeFile, QDateTime::currentDateTimeUtc(),
            DataModel::model(), DataModel::olderModels());
    };
    try {
        Store store(DataModel::model(), Store::Location::directory(folder), options);
        FetchRequest request;
        request.entityName = QStringLiteral("Client");
        return store.viewContext()->count(request);
    } catch (const StoreError &) {
        return -1;
    }
}

// Every entry of a folder, hidden ones included.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The library of each "Quillmoor Before Restore" backup in `folder`: a zip's, or that of a folder
// of the files kept aside as they were.
inline QList<QByteArray> librariesBeforeRestore(const QString &folder)
{
    QList<QByteArray> libraries;
    for (const QString &name :
        BackupTesting::entriesStartingWith(folder, QStringLiteral("Quillmoor Before Restore"))) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isDir()) {
            libraries.append(bytesOf(QDir(path).filePath(Store::fileName.toString())));
        } else if (const std::optional<QMap<QString, QByteArray>> entries
            = BackupTesting::unzipped(path)) {
            libraries.append(entries->value(Store::fileName.toString()));
        }
    }
    return libraries;
}

} // namespace RestoreTesting
