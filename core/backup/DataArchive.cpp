#include "core/backup/DataArchive.h"

#include "core/documents/Payments.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/values/TextTrim.h"
#include "core/values/Units.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <limits>
#include <optional>

namespace DataArchive {

QString dateText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

JSON encodedValue(const QVariant &value, AttributeType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case AttributeType::uuid: {
        const QUuid uuid = value.toUuid();
        return uuid.isNull() ? JSON() : JSON(uuid.toString(QUuid::WithoutBraces).toUpper());
    }
    case AttributeType::date: {
        const QDateTime moment = value.toDateTime();
        return moment.isValid() ? JSON(dateText(moment)) : JSON();
    }
    case AttributeType::binary:
        return JSON(QString::fromLatin1(value.toByteArray().toBase64()));
    case AttributeType::string:
        return JSON(value.toString());
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        return JSON(value.toLongLong());
    case AttributeType::boolean:
        return JSON(value.toBool());
    }
    return {};
}

JSON::Object encodedRecord(const Record &record)
{
    JSON::Object members;
    const EntityDescription &entity = record.entity();
    for (const AttributeDescription &attribute : entity.attributes) {
        JSON encoded = encodedValue(record.value(attribute.name), attribute.type);
        if (encoded.type() != JSON::Type::null)
            members.insert(attribute.name, std::move(encoded));
    }
    for (const RelationshipDescription &relationship : entity.relationships) {
        if (relationship.toMany)
            continue;
        const Record *target = record.toOne(relationship.name);
        if (!target)
            continue;
        const QUuid uuid = target->uuidValue(u"uuid");
        if (!uuid.isNull())
            members.insert(relationship.name, uuid.toString(QUuid::WithoutBraces).toUpper());
    }
    return members;
}

QByteArray exportArchive(Context &context, const QString &appVersion, const QDateTime &now)
{
    JSON::Object records;
    for (const EntityDescription &entity : DataModel::model().entities()) {
        if (entity.name.isEmpty())
            continue;
        FetchRequest request;
        request.entityName = entity.name;
        if (entity.attribute(u"createdAt"))
            request.sortDescriptors = {{QStringLiteral("createdAt"), true}};
        JSON::Array encoded;
        for (const Record *record : context.fetch(request))
            encoded.append(JSON(encodedRecord(*record)));
        records.insert(entity.name, JSON(std::move(encoded)));
    }
    const JSON::Object archive {
        {QStringLiteral("app"), JSON(appVersion)},
        {QStringLiteral("exportedAt"), JSON(dateText(now))},
        {QStringLiteral("format"), JSON(format.toString())},
        {QStringLiteral("modelVersion"), JSON(DataModel::currentVersion)},
        {QStringLiteral("records"), JSON(std::move(records))},
        {QStringLiteral("version"), JSON(version)},
    };
    return JSON(archive).encoded(true);
}

Failure::Failure(Kind kind, const QString &message)
    : StoreError(message)
    , m_kind(kind)
{ }

Failure Failure::notAnExport()
{
    return Failure(
        Kind::notAnExport, QStringLiteral("This file isn't a Quillmoor export, or it's damaged."));
}

Failure Failure::newerVersion()
{
    return Failure(Kind::newerVersion,
        QStringLiteral(
            "This export was made by a newer version of the app. Update the app to import it."));
}

int Summary::addedCount() const
{
    int total = 0;
    for (const int count : added)
        total += count;
    return total;
}

namespace {

// "a", "a and b", "a, b and c".
QString joinedPhrases(const QStringList &phrases)
{
    if (phrases.size() < 2)
        return phrases.value(0);
    return phrases.first(phrases.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + phrases.last();
}

} // namespace

QString Summary::text() const
{
    struct Phrase
    {
        QStringView entity;
        QStringView one;
        QStringView several;
    };
    static constexpr Phrase table[] = {
        {u"Document", u"document", u"documents"},
        {u"Client", u"client", u"clients"},
        {u"CatalogItem", u"catalog item", u"catalog items"},
        {u"TimeEntry", u"time entry", u"time entries"},
        {u"Project", u"project", u"projects"},
    };
    QStringList phrases;
    for (const Phrase &phrase : table) {
        const int count = added.value(phrase.entity.toString());
        if (count > 0)
            phrases.append(QString::number(count) + u' '
                + (count == 1 ? phrase.one : phrase.several).toString());
    }
    const int total = addedCount();
    if (total < 1 && !filledBusiness)
        return QStringLiteral("Nothing new to add: everything in the file is already here.");
    QString text;
    if (total != 0) {
        text = phrases.isEmpty()
            ? QStringLiteral("Added ") + QString::number(total) + QStringLiteral(" records.")
            : QStringLiteral("Added ") + joinedPhrases(phrases) + u'.';
    }
    if (filledBusiness) {
        if (!text.isEmpty())
            text += u' ';
        text += QStringLiteral("Your business details were filled in from the file.");
    }
    if (sharedNumbers >= 1) {
        text += u' ' + QString::number(sharedNumbers) + QStringLiteral(" of them ")
            + (sharedNumbers == 1 ? QStringLiteral("has a number") : QStringLiteral("have numbers"))
            + QStringLiteral(" one of yours already has.");
    }
    return text;
}

namespace {

// Canonical UUID text in either case, nothing else (no braces, no other forms).
QUuid parsedUuid(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return {};
    return QUuid::fromString(text);
}

// The key under which a file's identifier text stands for a record: the identifier
// itself wherever the text is one, so letter case does not matter.
QString identityKey(const QString &text)
{
    const QUuid uuid = parsedUuid(text);
    return uuid.isNull() ? text : uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QDateTime> decodedDate(const QString &text)
{
    // The export's form, fractional seconds required.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{1,9}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

// An integer of the file as the attribute's width holds it; a fraction, a double or
// a value beyond the width is refused rather than cut.
std::optional<qint64> decodedInteger(const JSON &value, AttributeType type)
{
    std::optional<qint64> number;
    if (value.type() == JSON::Type::boolean)
        number = *value.boolValue() ? 1 : 0;
    else if (value.type() == JSON::Type::integer)
        number = value.intPayload();
    if (!number)
        return std::nullopt;
    if (type == AttributeType::integer16
        && (*number < std::numeric_limits<qint16>::min()
            || *number > std::numeric_limits<qint16>::max()))
        return std::nullopt;
    if (type == AttributeType::integer32
        && (*number < std::numeric_limits<qint32>::min()
            || *number > std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return number;
}

// A file value as the store keeps it for the attribute's type; invalid when it
// can't be read.
QVariant decoded(const JSON &value, AttributeType type)
{
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64: {
        const std::optional<qint64> number = decodedInteger(value, type);
        return number ? QVariant(qlonglong(*number)) : QVariant();
    }
    case AttributeType::boolean:
        if (value.type() == JSON::Type::boolean)
            return QVariant(*value.boolValue());
        if (value.type() == JSON::Type::integer || value.type() == JSON::Type::floating)
            return QVariant(*value.doubleValue() != 0);
        return {};
    case AttributeType::string:
        return value.type() == JSON::Type::string ? QVariant(*value.string()) : QVariant();
    case AttributeType::date: {
        if (value.type() != JSON::Type::string)
            return {};
        const std::optional<QDateTime> moment = decodedDate(*value.string());
        return moment ? QVariant(*moment) : QVariant();
    }
    case AttributeType::binary: {
        if (value.type() != JSON::Type::string)
            return {};
        const QString text = *value.string();
        const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result || text.size() != text.toLatin1().size())
            return {};
        // Empty data is still data, not its absence.
        return QVariant(result.decoded.isNull() ? QByteArray("", 0) : result.decoded);
    }
    case AttributeType::uuid: {
        if (value.type() != JSON::Type::string)
            return {};
        const QUuid uuid = parsedUuid(*value.string());
        return uuid.isNull() ? QVariant() : QVariant(uuid);
    }
    }
    return {};
}

QVariant decodedMember(const JSON::Object &record, const AttributeDescription &attribute)
{
    const auto member = record.constFind(attribute.name);
    if (member == record.constEnd() || member->isNull())
        return {};
    return decoded(*member, attribute.type);
}

// Text compared by content: trimmed of spaces and tabs, in lower case.
QString normalized(const QString &text)
{
    return TextTrim::spacesAndTabs(text).toLower();
}

QString memberText(const JSON::Object &record, const QString &key)
{
    return record.value(key).string().value_or(QString());
}

// The existing record a file record stands for by its content; only the business,
// counters, tax rates, custom units and projects are matched this way.
Record *matched(const JSON::Object &record, const QString &entity, const QList<Record *> &existing)
{
    if (entity == u"Business")
        return existing.value(0);
    QString key;
    if (entity == u"NumberSequence")
        key = QStringLiteral("key");
    else if (entity == u"CustomUnit")
        key = QStringLiteral("singular");
    else if (entity == u"Project")
        key = QStringLiteral("name");
    if (!key.isEmpty()) {
        const QString wanted = normalized(memberText(record, key));
        if (wanted.isEmpty() && entity != u"NumberSequence")
            return nullptr;
        for (Record *candidate : existing) {
            if (normalized(candidate->stringValue(key)) == wanted)
                return candidate;
        }
        return nullptr;
    }
    if (entity == u"TaxRate") {
        const JSON basisPoints = record.value(QStringLiteral("basisPoints"));
        const qint64 wanted
            = basisPoints.type() == JSON::Type::integer ? *basisPoints.intPayload() : -1;
        for (Record *candidate : existing) {
            if (candidate->int64Value(u"basisPoints") == wanted)
                return candidate;
        }
    }
    return nullptr;
}

// A business without a name takes every detail of the file's (defaults where the file
// has none), its identity and creation date aside.
bool filledBusiness(Record &business, const JSON::Object &record)
{
    if (TextTrim::spacesAndTabs(business.stringValue(u"name")).isEmpty()
        && !TextTrim::spacesAndTabs(memberText(record, QStringLiteral("name"))).isEmpty()) {
        for (const AttributeDescription &attribute : business.entity().attributes) {
            if (attribute.name == u"uuid" || attribute.name == u"createdAt")
                continue;
            const QVariant value = decodedMember(record, attribute);
            business.setValue(attribute.name, value.isValid() ? value : attribute.defaultValue);
        }
        return true;
    }
    return false;
}

void raiseCounter(Record &counter, const JSON::Object &record)
{
    const JSON lastValue = record.value(QStringLiteral("lastValue"));
    if (lastValue.type() != JSON::Type::integer)
        return;
    if (counter.int64Value(u"lastValue") < *lastValue.intPayload())
        counter.setInt64Value(u"lastValue", *lastValue.intPayload());
}

// Identifiers kept as attributes, with the entity of the record they name.
struct IdentifierAttribute
{
    QStringView name;
    QStringView entity;
};
constexpr IdentifierAttribute identifierAttributes[] = {
    {u"taxRateID", u"TaxRate"},
    {u"catalogItemID", u"CatalogItem"},
    {u"projectID", u"Project"},
    {u"sourceDocumentID", u"Document"},
    {u"invoiceID", u"Document"},
};

// Entities whose records may stand for a file record of other uuid, by their content.
bool matchedByContent(const QString &entity)
{
    return entity == u"Business" || entity == u"NumberSequence" || entity == u"TaxRate"
        || entity == u"CustomUnit" || entity == u"Project";
}

// Quotes number apart; invoices and credit notes share one space.
int numberSpace(qint16 kind)
{
    return kind == qint16(DocumentKind::quote) ? 1 : 0;
}

// Notes a document's number where its kind is numbered (templates aren't).
void noteNumber(QHash<std::pair<int, QString>, int> &holders, qint16 kind, const QString &number)
{
    if (kind != qint16(DocumentKind::invoice) && kind != qint16(DocumentKind::creditNote)
        && kind != qint16(DocumentKind::quote))
        return;
    ++holders[{numberSpace(kind), number}];
}

} // namespace

Holdings holdings(Context &context)
{
    Holdings held;
    const QString documents = QString::fromLatin1(Document::entityName);
    for (const EntityDescription &entity : DataModel::model().entities()) {
        if (entity.name.isEmpty() || matchedByContent(entity.name) || !entity.attribute(u"uuid"))
            continue;
        const bool isDocument = entity.name == documents;
        QStringList keys {QStringLiteral("uuid")};
        if (isDocument)
            keys << QStringLiteral("kindRaw") << QStringLiteral("number");
        QList<RowSnapshot> rows;
        try {
            rows = context.fetchRows({entity.name}, keys);
        } catch (const StoreError &) {
            if (isDocument)
                held.numbersKnown = false;
            continue;
        }
        QHash<QUuid, ObjectID> &byUuid = held.byUuid[entity.name];
        byUuid.reserve(rows.size());
        for (const RowSnapshot &row : std::as_const(rows)) {
            const QUuid uuid = row.values.at(0).toUuid();
            if (!uuid.isNull())
                byUuid.insert(uuid, row.id);
            if (isDocument)
                noteNumber(held.numberHolders, qint16(row.values.at(1).toInt()),
                    row.values.at(2).toString());
        }
    }
    return held;
}

// Works through the file in steps: each entity's records in the model's order, then the
// links of the added records, then the shared numbers.
class Import::Importer
{
public:
    Importer(JSON::Object records, Context &context, std::optional<Holdings> held)
        : m_context(context)
        , m_records(std::move(records))
        , m_holdings(held ? std::move(*held) : holdings(context))
        , m_numberHolders(std::move(m_holdings.numberHolders))
        , m_numbersKnown(m_holdings.numbersKnown)
    {
        for (const EntityDescription &entity : DataModel::model().entities()) {
            if (entity.name.isEmpty() || !m_records.contains(entity.name))
                continue;
            m_entities.append(&entity);
            m_fileTotal += m_records.value(entity.name).array()->size();
        }
    }

    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] const Summary &summary() const { return m_summary; }

    [[nodiscard]] double progress() const
    {
        if (m_finished)
            return 1;
        // Reading a record and linking an added one take about as long.
        const double work = double(m_fileTotal) + double(m_added.size());
        return work < 1 ? 0 : (double(m_fileDone) + double(m_linked)) / work;
    }

    void step(int budget)
    {
        while (budget > 0 && !m_finished) {
            if (m_entityIndex < m_entities.size()) {
                budget -= importSome(budget);
            } else if (m_linked < m_added.size()) {
                const qsizetype end = std::min<qsizetype>(m_added.size(), m_linked + budget);
                for (; m_linked < end; ++m_linked, --budget)
                    link(m_added.at(m_linked));
            } else {
                refreshGainers();
                countSharedNumbers();
                m_finished = true;
            }
        }
    }

private:
    struct Added
    {
        Record *record;
        JSON::Object file;
    };

    QList<Record *> existingRecords(const QString &entity)
    {
        FetchRequest request;
        request.entityName = entity;
        try {
            return m_context.fetch(request);
        } catch (const StoreError &) {
            // Nothing to compare with: every record of the file is added.
            return {};
        }
    }

    // The record an ID of the holdings or of this context names, when it still exists.
    Record *recordOf(const ObjectID &id) const
    {
        return id.isNull() ? nullptr : m_context.existingObject(id);
    }

    // Up to `budget` records of the current entity; how many it took.
    int importSome(int budget)
    {
        const EntityDescription &entity = *m_entities.at(m_entityIndex);
        const JSON::Array fileRecords = *m_records.value(entity.name).array();
        if (m_recordIndex == 0) {
            m_byUuid.clear();
            if (matchedByContent(entity.name)) {
                // Few records: compared by content, they are read whole.
                m_existing = existingRecords(entity.name);
                for (Record *record : std::as_const(m_existing)) {
                    const QUuid uuid = record->uuidValue(u"uuid");
                    if (!uuid.isNull())
                        m_byUuid.insert(uuid, record->objectID());
                }
            } else {
                // Taken whole: mapped to this store's IDs one by one as records are found.
                m_byUuid = m_holdings.byUuid.take(entity.name);
            }
        }
        const qsizetype end = std::min<qsizetype>(fileRecords.size(), m_recordIndex + budget);
        const int taken = int(end - m_recordIndex);
        for (; m_recordIndex < end; ++m_recordIndex, ++m_fileDone)
            importRecord(entity, *fileRecords.at(m_recordIndex).object());
        if (m_recordIndex >= fileRecords.size()) {
            ++m_entityIndex;
            m_recordIndex = 0;
            m_existing.clear();
            m_byUuid.clear();
        }
        // An entity without records still counts as a step taken.
        return std::max(taken, 1);
    }

    void importRecord(const EntityDescription &entity, const JSON::Object &file)
    {
        QHash<QString, ObjectID> &identities = m_identities[entity.name];
        const std::optional<QString> uuidText
            = file.value(QStringLiteral("uuid")).type() == JSON::Type::string
            ? file.value(QStringLiteral("uuid")).string()
            : std::nullopt;
        if (file.isEmpty() || !uuidText)
            return;
        const QString key = identityKey(*uuidText);
        if (identities.contains(key)) {
            // The file names this record twice: one row stands for both.
            ++m_summary.skipped[entity.name];
            return;
        }
        // The same row in the context's store, the holdings having been read by another.
        ObjectID found = m_byUuid.value(parsedUuid(*uuidText));
        if (!found.isNull())
            found = m_context.store()->sameRow(found);
        if (found.isNull()) {
            if (Record *match = matched(file, entity.name, m_existing))
                found = match->objectID();
        }
        if (!found.isNull()) {
            identities.insert(key, found);
            ++m_summary.skipped[entity.name];
            Record *record = entity.name == u"Business" || entity.name == u"NumberSequence"
                ? recordOf(found)
                : nullptr;
            if (record && entity.name == u"Business" && filledBusiness(*record, file))
                m_summary.filledBusiness = true;
            else if (record && entity.name == u"NumberSequence")
                raiseCounter(*record, file);
            return;
        }
        Record *record = m_context.insertNewObject(entity.name);
        for (const AttributeDescription &attribute : record->entity().attributes) {
            const QVariant decodedValue = decodedMember(file, attribute);
            if (decodedValue.isValid())
                record->setValue(attribute.name, decodedValue);
        }
        identities.insert(key, record->objectID());
        countNumber(*record);
        m_added.append({record, file});
        ++m_summary.added[entity.name];
    }

    Record *standingFor(QStringView entity, const JSON &text) const
    {
        if (text.type() != JSON::Type::string)
            return nullptr;
        return recordOf(m_identities.value(entity.toString()).value(identityKey(*text.string())));
    }

    static bool closesCycle(Record *record, Record *target, const QString &relationship)
    {
        QSet<Record *> seen;
        for (Record *step = target; step; step = step->toOne(relationship)) {
            if (step == record || seen.contains(step))
                return true;
            seen.insert(step);
        }
        return false;
    }

    void link(const Added &added)
    {
        Record &record = *added.record;
        const EntityDescription &entity = record.entity();
        for (const RelationshipDescription &relationship : entity.relationships) {
            if (relationship.toMany)
                continue;
            Record *target = standingFor(relationship.destination, added.file.value(relationship.name));
            if (!target)
                continue;
            if (relationship.destination == entity.name
                && closesCycle(&record, target, relationship.name))
                continue;
            record.setToOne(relationship.name, target);
        }
        // Ids and unit references name the record that now stands for the file's,
        // which differs where content found one under another uuid.
        for (const IdentifierAttribute &identifier : identifierAttributes) {
            if (!entity.attribute(identifier.name))
                continue;
            if (Record *target
                = standingFor(identifier.entity, added.file.value(identifier.name.toString())))
                record.setUuidValue(identifier.name, target->uuidValue(u"uuid"));
        }
        if (entity.attribute(u"unit")) {
            const QString unit = memberText(added.file, QStringLiteral("unit"));
            static constexpr QStringView customPrefix = u"custom:";
            if (unit.startsWith(customPrefix)) {
                if (Record *target = standingFor(u"CustomUnit", JSON(unit.mid(customPrefix.size()))))
                    record.setStringValue(u"unit", Units::customUnitID(target->uuidValue(u"uuid")));
            }
        }
    }

    // Notes the number of an added document (those here came with the holdings).
    void countNumber(const Record &record)
    {
        if (record.entity().name == QLatin1String(Document::entityName))
            noteNumber(m_numberHolders, record.int16Value(u"kindRaw"), record.stringValue(u"number"));
    }

    // A document here that gained lines, discounts, fees, payments or reminders from the file
    // works its figures out again; a document the file added keeps the file's.
    void refreshGainers()
    {
        QSet<Record *> added;
        for (const Added &entry : std::as_const(m_added))
            added.insert(entry.record);
        QSet<Document *> gainers;
        for (const Added &entry : std::as_const(m_added)) {
            Record *part = entry.record;
            // A line may hang under another line rather than under the document.
            for (int depth = 0; part && depth < 64 && part->entity().name == u"LineItem"
                 && !part->toOne(u"document");
                 ++depth)
                part = part->toOne(u"parent");
            if (!part || !part->entity().relationship(u"document"))
                continue;
            auto *document = dynamic_cast<Document *>(part->toOne(u"document"));
            if (document && !added.contains(document))
                gainers.insert(document);
        }
        for (Document *document : std::as_const(gainers))
            Payments::refreshFigures(*document);
    }

    // As Document::documentSharingNumber decides it, from the numbers noted while the records
    // went by: a query per added document would go through every pending document of the
    // import, and one query at the end would hold the window for a large file.
    void countSharedNumbers()
    {
        if (!m_numbersKnown)
            return;
        for (const Added &added : std::as_const(m_added)) {
            const Record &document = *added.record;
            if (document.entity().name != QLatin1String(Document::entityName))
                continue;
            const qint16 kind = document.int16Value(u"kindRaw");
            const QString number = document.stringValue(u"number");
            const QString trimmed = TextTrim::spacesAndTabs(number);
            if (kind == qint16(DocumentKind::recurring) || trimmed.isEmpty())
                continue;
            const int own = number == trimmed ? 1 : 0;
            if (m_numberHolders.value({numberSpace(kind), trimmed}) > own)
                ++m_summary.sharedNumbers;
        }
    }

    Context &m_context;
    const JSON::Object m_records;
    // What the context held as the import began; each entity's part is taken as it starts.
    Holdings m_holdings;
    QList<const EntityDescription *> m_entities;
    qsizetype m_fileTotal = 0;
    qsizetype m_fileDone = 0;
    // Where the work stands: the entity and its next record, then the next added record
    // to link.
    qsizetype m_entityIndex = 0;
    qsizetype m_recordIndex = 0;
    qsizetype m_linked = 0;
    bool m_finished = false;
    // The current entity's records when it is compared by content, and the records here
    // by uuid.
    QList<Record *> m_existing;
    QHash<QUuid, ObjectID> m_byUuid;
    Summary m_summary;
    // Documents here or added, by number space and number (as stored).
    QHash<std::pair<int, QString>, int> m_numberHolders;
    bool m_numbersKnown = true;
    // Per entity: the file's identifier (by identityKey) to the record standing for it.
    QHash<QString, QHash<QString, ObjectID>> m_identities;
    QList<Added> m_added;
};

namespace {

// The records member of a readable export; throws Failure otherwise.
JSON::Object checkedRecords(const QByteArray &bytes)
{
    const std::optional<JSON> parsed = JSON::tryParsing(bytes);
    const std::optional<JSON::Object> top = parsed ? parsed->object() : std::nullopt;
    if (!top)
        throw Failure::notAnExport();
    const JSON formatName = top->value(QStringLiteral("format"));
    if (formatName.type() != JSON::Type::string || *formatName.string() != format)
        throw Failure::notAnExport();
    const std::optional<JSON::Object> records = top->value(QStringLiteral("records")).object();
    if (!records)
        throw Failure::notAnExport();
    for (const JSON &member : *records) {
        const std::optional<JSON::Array> list = member.array();
        if (!list)
            throw Failure::notAnExport();
        for (const JSON &record : *list) {
            if (record.type() != JSON::Type::object)
                throw Failure::notAnExport();
        }
    }
    const JSON modelVersion = top->value(QStringLiteral("modelVersion"));
    if (modelVersion.type() != JSON::Type::integer
        || *modelVersion.intPayload() > DataModel::currentVersion)
        throw Failure::newerVersion();
    return *records;
}

} // namespace

QVariant decodedValue(const JSON &value, AttributeType type)
{
    return decoded(value, type);
}

JSON::Object readArchive(const QByteArray &bytes)
{
    return checkedRecords(bytes);
}

Import::Import(JSON::Object records, Context &context, std::optional<Holdings> held)
    : m_importer(std::make_unique<Importer>(std::move(records), context, std::move(held)))
{ }

Import::~Import() = default;

bool Import::step(int records)
{
    m_importer->step(std::max(records, 1));
    return m_importer->finished();
}

double Import::progress() const
{
    return m_importer->progress();
}

const Summary &Import::summary() const
{
    return m_importer->summary();
}

Summary importArchive(const QByteArray &bytes, Context &context)
{
    Import import(readArchive(bytes), context);
    while (!import.step(std::numeric_limits<int>::max())) { }
    return import.summary();
}

} // namespace DataArchive
