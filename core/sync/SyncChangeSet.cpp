/*
 * Turns a change set into one JSON object and back. Writing checks nothing; reading checks the
 * format, then the versions, then that device and sequence agree with the folder and file name,
 * and last the seen positions and records. The reader class holds the file name for its messages
 * and throws at the first mismatch, so a caller gets a complete set or an exception. Apart from
 * that, raw bytes can be tested for a copy still under way, which tells an unfinished file from a
 * damaged one.
 */
#include "core/sync/SyncChangeSet.h"

#include "core/model/DataModel.h"
#include "core/sync/HybridClock.h"
#include "core/sync/SyncError.h"
#include "core/values/JSONError.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

// QUuid also accepts braces and lower case, so the text is compared with its own rewritten form:
// one device has just one spelling here. The null UUID is refused.
bool isDeviceText(const QString &text)
{
    const QUuid uuid(text);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toUpper() == text;
}

// Reads one file, or says why not by throwing.
class ChangeSetReader
{
public:
    explicit ChangeSetReader(QString fileName)
        : m_fileName(std::move(fileName))
    { }

    [[noreturn]] void refuse() const
    {
        throw SyncError(SyncError::Kind::other,
            QStringLiteral("The change file %1 in the sync folder is damaged.").arg(m_fileName));
    }

    // The type is checked here, which is why the helpers below dereference their optionals without
    // a test. The reference points into `object`, so that has to outlive it.
    const JSON &member(const JSON::Object &object, const QString &key, JSON::Type type) const
    {
        const auto found = object.constFind(key);
        if (found == object.cend() || found->type() != type)
            refuse();
        return *found;
    }
    QString text(const JSON::Object &object, const QString &key) const
    {
        return *member(object, key, JSON::Type::string).string();
    }
    qint64 integer(const JSON::Object &object, const QString &key, qint64 minimum) const
    {
        const qint64 value = *member(object, key, JSON::Type::integer).intPayload();
        if (value < minimum)
            refuse();
        return value;
    }
    JSON::Object object(const JSON::Object &object, const QString &key) const
    {
        return *member(object, key, JSON::Type::object).object();
    }

    SyncChangeSet::Record record(const JSON &value) const
    {
        if (value.type() != JSON::Type::object)
            refuse();
        const JSON::Object members = *value.object();
        SyncChangeSet::Record record;
        record.entity = text(members, QStringLiteral("entity"));
        record.name = text(members, QStringLiteral("name"));
        record.stamp = text(members, QStringLiteral("stamp"));
        record.deleted
            = *member(members, QStringLiteral("deleted"), JSON::Type::boolean).boolValue();
        // A tombstone needs `values` and `links` too, though both may be empty objects.
        record.values = object(members, QStringLiteral("values"));
        const JSON::Object links = object(members, QStringLiteral("links"));
        // A null link is kept as a key without a target, which differs from a link the record
        // doesn't mention. An empty name is refused rather than taken as no target.
        for (auto link = links.cbegin(); link != links.cend(); ++link) {
            if (link->type() == JSON::Type::null)
                record.links.insert(link.key(), std::nullopt);
            else if (link->type() == JSON::Type::string && !link->string()->isEmpty())
                record.links.insert(link.key(), *link->string());
            else
                refuse();
        }
        // The stamp is parsed only to prove its form; the record keeps the text.
        if (record.entity.isEmpty() || record.name.isEmpty()
            || !HybridClock::Stamp::parsed(record.stamp))
            refuse();
        return record;
    }

private:
    QString m_fileName;
};

} // namespace

QString SyncChangeSet::fileName(qint64 sequence)
{
    // Zero-padding makes name order equal number order: 42 gives "000000000042.json". A number of
    // more than twelve digits gives a longer name, which sequenceOf() doesn't accept.
    return QStringLiteral("%1.json").arg(sequence, 12, 10, QLatin1Char('0'));
}

std::optional<qint64> SyncChangeSet::sequenceOf(QStringView fileName)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{12}\\.json$"));
    if (!form.match(fileName.toString()).hasMatch())
        return std::nullopt;
    const qint64 sequence = fileName.left(12).toLongLong();
    // Twelve digits always fit a qint64. "000000000000.json" has the right form but still gives
    // nothing, as numbering starts at 1.
    return sequence >= 1 ? std::optional(sequence) : std::nullopt;
}

QByteArray SyncChangeSet::encoded() const
{
    JSON::Object seenMembers;
    for (auto entry = seen.cbegin(); entry != seen.cend(); ++entry)
        seenMembers.insert(entry.key(), JSON(entry.value()));
    JSON::Array encodedRecords;
    for (const Record &record : records) {
        JSON::Object links;
        for (auto link = record.links.cbegin(); link != record.links.cend(); ++link)
            links.insert(link.key(), link.value() ? JSON(*link.value()) : JSON());
        encodedRecords.append(JSON::fromPairs({{QStringLiteral("entity"), record.entity},
            {QStringLiteral("name"), record.name}, {QStringLiteral("stamp"), record.stamp},
            {QStringLiteral("deleted"), record.deleted},
            {QStringLiteral("values"), JSON(record.values)},
            {QStringLiteral("links"), JSON(std::move(links))}}));
    }
    // A sequence or modelVersion left at 0, or more than maxRecords records, is written as it
    // stands and then refused by decoded().
    return JSON::fromPairs(
        {{QStringLiteral("format"), format.toString()}, {QStringLiteral("version"), version},
            {QStringLiteral("modelVersion"), modelVersion}, {QStringLiteral("device"), device},
            {QStringLiteral("sequence"), sequence}, {QStringLiteral("store"), store},
            {QStringLiteral("history"), history},
            {QStringLiteral("seen"), JSON(std::move(seenMembers))},
            {QStringLiteral("records"), JSON(std::move(encodedRecords))},
            {QStringLiteral("count"), qint64(records.size())}})
        .encoded();
}

SyncChangeSet SyncChangeSet::decoded(
    const QByteArray &bytes, const QString &device, const QString &fileName)
{
    const ChangeSetReader read(fileName);
    const std::optional<JSON> json = JSON::tryParsing(bytes);
    if (!json || json->type() != JSON::Type::object)
        read.refuse();
    const JSON::Object top = *json->object();
    if (read.text(top, QStringLiteral("format")) != format)
        read.refuse();
    // Both versions are read before the members whose shape may have changed, so a newer file is
    // reported as newer and not as damaged.
    const qint64 fileVersion = read.integer(top, QStringLiteral("version"), 1);
    const qint64 fileModel = read.integer(top, QStringLiteral("modelVersion"), 1);
    // Newer files may mean anything; they are never half-read.
    if (fileVersion > version || fileModel > DataModel::currentVersion) {
        throw SyncError(SyncError::Kind::newerFormat,
            QStringLiteral("The change file %1 was written by a newer version.").arg(fileName));
    }
    SyncChangeSet changes;
    changes.modelVersion = int(fileModel);
    changes.device = read.text(top, QStringLiteral("device"));
    changes.sequence = read.integer(top, QStringLiteral("sequence"), 1);
    changes.store = read.text(top, QStringLiteral("store"));
    changes.history = read.integer(top, QStringLiteral("history"), 0);
    // Sequence 7 inside "000000000008.json" is refused, and so is a name sequenceOf() can't read,
    // since an empty optional equals no number.
    if (changes.device != device || !isDeviceText(device)
        || sequenceOf(fileName) != changes.sequence)
        read.refuse();
    const JSON::Object seen = read.object(top, QStringLiteral("seen"));
    for (auto entry = seen.cbegin(); entry != seen.cend(); ++entry) {
        if (!isDeviceText(entry.key()) || entry->type() != JSON::Type::integer
            || *entry->intPayload() < 0)
            read.refuse();
        changes.seen.insert(entry.key(), *entry->intPayload());
    }
    const JSON::Array records
        = *read.member(top, QStringLiteral("records"), JSON::Type::array).array();
    // Checked before any record is decoded: 5000 records pass, 5001 don't.
    if (records.size() > maxRecords
        || read.integer(top, QStringLiteral("count"), 0) != records.size())
        read.refuse();
    // One bad record throws and so discards the whole file.
    for (const JSON &record : records)
        changes.records.append(read.record(record));
    return changes;
}

bool SyncChangeSet::isCutShort(const QByteArray &bytes)
{
    const QByteArray text = bytes.trimmed();
    if (text.isEmpty())
        return true;
    // trimmed() leaves NUL bytes in place, so a file that starts with zeros gets past this test.
    if (!text.startsWith('{') && !text.startsWith('\0'))
        return false;
    // The throwing parser is used for its error offset. It gets the untrimmed bytes, so that
    // offset and bytes.size() count alike: in 200 bytes, a stop at 196 or later means cut short.
    try {
        (void)JSON::parsing(bytes);
        return false;
    } catch (const JSONError &error) {
        // Data that ends early stops the reader within a word's length of its end ("fals").
        if (error.offset() >= bytes.size() - 4)
            return true;
        // A change file holds no NUL byte: zeros where the reader stops (within an escape's
        // length) are space a copy set aside at full size and hasn't filled in yet.
        const qsizetype from = std::max<qsizetype>(error.offset(), 0);
        // With a stop at 100, a first zero at 100 to 105 counts as unfilled space; one at 106
        // doesn't.
        const qsizetype zero = bytes.indexOf('\0', from);
        return zero >= 0 && zero < from + 6;
    }
}
