#pragma once

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <optional>

#include <zip.h>

// Reading backups back as a restore would: the archive's entries and the copied library.
namespace BackupTesting {

inline Store::Options quietStore()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// The entries of a zip by name; absent when it does not read as a zip.
inline std::optional<QMap<QString, QByteArray>> unzipped(const QString &zipPath)
{
    int code = 0;
    zip_t *archive
        = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        return std::nullopt;
    QMap<QString, QByteArray> entries;
    bool complete = true;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0) && complete; ++index) {
        zip_stat_t stat;
        zip_file_t *file = nullptr;
        complete = zip_stat_index(archive, zip_uint64_t(index), 0, &stat) == 0
            && (file = zip_fopen_index(archive, zip_uint64_t(index), 0)) != nullptr;
        if (!complete)
            break;
        QByteArray bytes(qsizetype(stat.size), '\0');
        complete = zip_fread(file, bytes.data(), stat.size) == zip_int64_t(stat.size);
        zip_fclose(file);
        entries.insert(QString::fromUtf8(stat.name), bytes);
    }
    zip_discard(archive);
    return complete ? std::optional(entries) : std::nullopt;
}

// Opens `library` (the bytes of a "Library.sqlite") as the app would and counts the
// records of `entity`; -1 when it does not open.
inline qint64 recordsIn(const QByteArray &library, const QString &entity)
{
    QTemporaryDir directory;
    QFile file(QDir(directory.path()).filePath(Store::fileName.toString()));
    if (!file.open(QIODevice::WriteOnly) || file.write(library) != library.size())
        return -1;
    file.close();
    try {
        Store store(DataModel::model(), Store::Location::directory(directory.path()), quietStore());
        FetchRequest request;
        request.entityName = entity;
        return store.viewContext()->count(request);
    } catch (const StoreError &) {
        return -1;
    }
}

// The entries of a folder whose names start with `prefix`, hidden ones included.
inline QStringList entriesStartingWith(const QString &folder, const QString &prefix)
{
    return QDir(folder).entryList({prefix + u'*'},
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace BackupTesting
