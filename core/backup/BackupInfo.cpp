/*
 * Converts a backup's description to JSON and back, and sums it up in a line for display. Writing
 * and reading share the key names and one date form, so a change to either must be made on both
 * sides or earlier descriptions stop being readable. Reading is all or nothing: a missing key, a
 * wrong type or an impossible date gives no description rather than a partly filled one.
 */
#include "core/backup/BackupInfo.h"

#include "core/values/JSON.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

const QString kCreatedAtKey = QStringLiteral("createdAt");
const QString kModelVersionKey = QStringLiteral("modelVersion");
const QString kAppVersionKey = QStringLiteral("appVersion");
const QString kIsAutomaticKey = QStringLiteral("isAutomatic");
const QString kCountsKey = QStringLiteral("counts");

QString plural(qint64 count, QStringView one, QStringView many, const QLocale &locale)
{
    // Only exactly 1 takes the singular, so 0 gives "0 documents".
    return locale.toString(count) + u' ' + (count == 1 ? one : many).toString();
}

QString internetDate(const QDateTime &moment)
{
    // The shift to UTC must come first, as the Z is literal text: 10:26:53 at two hours ahead is
    // written 08:26:53Z. Milliseconds are dropped, so a moment that has them doesn't compare equal
    // after being read back.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> fromInternetDate(const QString &text)
{
    // The anchors demand the whole text; \z also rejects a trailing line break, which $ would let
    // through.
    static const QRegularExpression form(
        QStringLiteral("\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&](int group) {
        return match.capturedView(group).toInt();
    };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    // The pattern checks only the shape: 2025-02-30 or an hour of 25 matches it and is turned away
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

QString BackupInfo::summary(const QLocale &locale) const
{
    // No counts at all marks the backup made before a restore. Counts that merely lack an entity
    // go on below, where the missing one reads as 0.
    if (counts.isEmpty())
        return QStringLiteral("Your data as it was before a restore");
    return plural(counts.value(QStringLiteral("Document")), u"document", u"documents", locale)
        + QStringLiteral(", ")
        + plural(counts.value(QStringLiteral("Client")), u"client", u"clients", locale);
}

QByteArray BackupInfo::encoded() const
{
    JSON::Object countMembers;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        countMembers.insert(it.key(), JSON(it.value()));
    return JSON(JSON::Object {
                    {kAppVersionKey, JSON(appVersion)},
                    {kCountsKey, JSON(countMembers)},
                    {kCreatedAtKey, JSON(internetDate(createdAt))},
                    {kIsAutomaticKey, JSON(isAutomatic)},
                    {kModelVersionKey, JSON(modelVersion)},
                })
        .encoded(true);
}

std::optional<BackupInfo> BackupInfo::decoded(const QByteArray &json)
{
    const std::optional<JSON> root = JSON::tryParsing(json);
    if (!root)
        return std::nullopt;
    const std::optional<JSON::Object> members = root->object();
    if (!members)
        return std::nullopt;
    // Treats a missing key and a value of another type alike. The type check is also what allows
    // the payloads to be dereferenced below without testing each again.
    const auto member = [&](const QString &key, JSON::Type type) -> std::optional<JSON> {
        const auto found = members->constFind(key);
        if (found == members->cend() || found->type() != type)
            return std::nullopt;
        return *found;
    };
    const auto createdAt = member(kCreatedAtKey, JSON::Type::string);
    const auto modelVersion = member(kModelVersionKey, JSON::Type::integer);
    const auto appVersion = member(kAppVersionKey, JSON::Type::string);
    const auto isAutomatic = member(kIsAutomaticKey, JSON::Type::boolean);
    const auto counts = member(kCountsKey, JSON::Type::object);
    if (!createdAt || !modelVersion || !appVersion || !isAutomatic || !counts)
        return std::nullopt;

    BackupInfo info;
    // The text has the right type but may still not be a date in the written form, so this can
    // fail on its own.
    const std::optional<QDateTime> date = fromInternetDate(*createdAt->string());
    if (!date)
        return std::nullopt;
    info.createdAt = *date;
    info.modelVersion = *modelVersion->intPayload();
    info.appVersion = *appVersion->string();
    info.isAutomatic = *isAutomatic->boolValue();
    const JSON::Object countMembers = *counts->object();
    for (auto it = countMembers.cbegin(); it != countMembers.cend(); ++it) {
        // A single count that isn't an integer rejects the whole description. An empty object
        // passes and leaves the counts empty, which summary() words in its own way.
        if (it->type() != JSON::Type::integer)
            return std::nullopt;
        info.counts.insert(it.key(), *it->intPayload());
    }
    return info;
}
