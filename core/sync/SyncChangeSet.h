#pragma once

#include "core/values/JSON.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One file of changes a computer writes into the sync folder: every record it changed since
// its previous file, by record name, with all attribute values (in the data export's forms)
// and its to-one links as record names, or a tombstone. Files are numbered per device from 1
// and never rewritten.
struct SyncChangeSet
{
    static constexpr QStringView format = u"Quillmoor Changes";
    static constexpr int version = 1;
    static constexpr int maxRecords = 5000;

    struct Record
    {
        QString entity;
        QString name;
        // HybridClock::Stamp text.
        QString stamp;
        bool deleted = false;
        JSON::Object values;
        // Relationship name to the target's record name; null for no target.
        QMap<QString, std::optional<QString>> links;

        bool operator==(const Record &) const = default;
    };

    // The writing device's id, upper-case UUID text.
    QString device;
    qint64 sequence = 0;
    // The identifier of the library that wrote it.
    QString store;
    // The library's history position the file reaches.
    qint64 history = 0;
    int modelVersion = 0;
    // The last sequence of each other device this one had imported.
    QMap<QString, qint64> seen;
    QList<Record> records;

    bool operator==(const SyncChangeSet &) const = default;

    // "000000000001.json".
    [[nodiscard]] static QString fileName(qint64 sequence);
    // The sequence a file name stands for; nothing for other names.
    [[nodiscard]] static std::optional<qint64> sequenceOf(QStringView fileName);

    [[nodiscard]] QByteArray encoded() const;
    // Reads a file found as `fileName` in the folder of `device`. Throws SyncError: newerFormat
    // for a later format or model; other when it doesn't parse whole, has the wrong shape, or
    // its count, device or sequence disagree with it and its name. Unknown keys are ignored.
    [[nodiscard]] static SyncChangeSet decoded(
        const QByteArray &bytes, const QString &device, const QString &fileName);
    // Whether `bytes` end inside their JSON, as a file does while a file-sync tool still copies
    // it in place: nothing yet, the start of an object that stops before it closes, or zeros
    // where the rest is still to be filled in (a copy made at full size first).
    [[nodiscard]] static bool isCutShort(const QByteArray &bytes);
};
