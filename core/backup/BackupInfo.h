#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QString>

#include <optional>

// What a backup says about itself: the content of "Backup Info.json" inside
// the archive.
struct BackupInfo
{
    // The moment the backup was made, to the second.
    QDateTime createdAt;
    // Schema version of the copied library.
    qint64 modelVersion = 0;
    // The app's version when the backup was made.
    QString appVersion;
    // Made by the schedule rather than by hand or before a restore.
    bool isAutomatic = false;
    // Records per entity name; empty in the backup made before a restore.
    QMap<QString, qint64> counts;

    bool operator==(const BackupInfo &) const = default;

    // "12 documents, 1 client" with counts grouped as `locale` groups digits ("50,000
    // documents"), or what a backup without counts holds.
    [[nodiscard]] QString summary(const QLocale &locale = QLocale()) const;

    // Pretty-printed JSON with sorted keys and createdAt in UTC to the second
    // ("2025-03-14T08:26:53Z").
    [[nodiscard]] QByteArray encoded() const;
    // Reads a description strictly: all five keys with their JSON types and the
    // date in exactly the written form; other keys are ignored. Absent otherwise.
    [[nodiscard]] static std::optional<BackupInfo> decoded(const QByteArray &json);
};
