#pragma once

#include "core/store/ObjectID.h"
#include "core/store/ObjectModel.h"
#include "core/store/StoreError.h"
#include "core/values/JSON.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class Context;
class Record;

// The portable archive of all data: one JSON document with every record of every
// entity of the current model, its attribute values and its to-one links by uuid.
// Keeps no state; touches no file.
namespace DataArchive {

inline constexpr QStringView format = u"Quillmoor Export";
inline constexpr int version = 1;

// "2025-03-14T08:26:53.120Z": UTC with milliseconds.
[[nodiscard]] QString dateText(const QDateTime &moment);

// One attribute value as the archive writes it; null for no value (the member is
// then left out).
[[nodiscard]] JSON encodedValue(const QVariant &value, AttributeType type);

// A value of the archive's form as the store keeps it for `type`; invalid when it can't be
// read (wrong type, out of the attribute's range, not a canonical UUID or date).
[[nodiscard]] QVariant decodedValue(const JSON &value, AttributeType type);

// One record: its attributes with values and its to-one links as the targets' uuids,
// by the entity's description.
[[nodiscard]] JSON::Object encodedRecord(const Record &record);

// The archive of everything `context` holds, pending changes included, pretty with
// sorted keys. Records of entities with `createdAt` come oldest first. Changes
// nothing; throws StoreError when a fetch fails.
[[nodiscard]] QByteArray exportArchive(
    Context &context, const QString &appVersion, const QDateTime &now);

// Why a file can't be imported; found before anything changes.
class Failure : public StoreError
{
public:
    enum class Kind { notAnExport, newerVersion };

    static Failure notAnExport();
    static Failure newerVersion();

    [[nodiscard]] Kind kind() const { return m_kind; }
    bool operator==(const Failure &other) const { return m_kind == other.m_kind; }

private:
    Failure(Kind kind, const QString &message);
    Kind m_kind;
};

// What one import did, per entity name.
struct Summary
{
    QMap<QString, int> added;
    // Records already here, found by uuid or by content (a filled business and raised
    // counters included).
    QMap<QString, int> skipped;
    // Added documents (templates aside) whose number another document already has.
    int sharedNumbers = 0;
    bool filledBusiness = false;

    [[nodiscard]] int addedCount() const;
    // The sentences for the user.
    [[nodiscard]] QString text() const;

    bool operator==(const Summary &) const = default;
};

// An export of 50,000 documents is about 60 MB; a file larger than this is refused unread.
constexpr qint64 maximumImportBytes = qint64(1) << 30;

// Adds to `context` what the archive holds and the context lacks, without saving:
// the caller saves, or rolls back on failure. Records are found by uuid and, for the
// business, counters, tax rates, custom units and projects, by content; a found
// record stays as it is, except an unnamed business, which takes the file's
// details, and a counter, which rises to the file's value. Values that don't fit
// their attribute are left out, links only reach records of the right entity, and
// ids of records found by content are rewritten to them. Throws Failure for a file
// that isn't a readable export, before any change.
Summary importArchive(const QByteArray &bytes, Context &context);

// The records of a readable export; throws Failure otherwise. Touches no context, so it may
// run on any thread.
[[nodiscard]] JSON::Object readArchive(const QByteArray &bytes);

// importArchive() in steps of a few records each, so that a large file leaves room between
// them to draw the window and show how far it got. The same records come out as from one
// importArchive() call. `context` must outlive the import and change only through it.
// What a library holds that an import compares a file with: the records of each entity
// found by uuid alone, by uuid (those found by content are compared from their records), and
// how many documents hold each number. Read from plain rows, so that no record is made: a
// reader may read it on its own thread for the window's context, and the import maps its IDs
// to its context's store (`Store::sameRow`).
struct Holdings
{
    QHash<QString, QHash<QUuid, ObjectID>> byUuid;
    // Numbered documents per number space (quotes apart) and number as stored.
    QHash<std::pair<int, QString>, int> numberHolders;
    // False when the documents couldn't be read: which numbers are shared is then unknown.
    bool numbersKnown = true;
};

// The holdings of `context`, pending changes included. An entity that can't be read holds
// nothing (each of its file records is then added).
[[nodiscard]] Holdings holdings(Context &context);

class Import
{
public:
    // Without `held`, the import reads the holdings from `context` as it starts.
    Import(JSON::Object records, Context &context, std::optional<Holdings> held = std::nullopt);
    Import(const Import &) = delete;
    Import &operator=(const Import &) = delete;
    ~Import();

    // Works through about `records` more records (at least one); whether all is done.
    bool step(int records);
    // From 0 to 1.
    [[nodiscard]] double progress() const;
    // Complete once step() answered true.
    [[nodiscard]] const Summary &summary() const;

private:
    class Importer;
    std::unique_ptr<Importer> m_importer;
};

} // namespace DataArchive
