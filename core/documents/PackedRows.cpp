/*
 * Packs document rows into one byte string and reads them back. The constructor writes row after
 * row through Writer, with Shared turning repeated texts and project IDs into table indexes, and
 * unpack() reads them through Reader. The bytes hold no field names or row marks, so both sides
 * must go through the fields in the same order and encoding; a change to one needs its match in
 * the other. Keys are stored as differences from the row before, so reading has to start at the
 * first row.
 */
#include "core/documents/PackedRows.h"

#include "core/store/BackgroundRead.h"

#include <QHash>

#include <algorithm>

#include <cstring>
#include <utility>

namespace {

// Which of a row's optional fields are there.
enum Flag : quint8 {
    hasClientFlag = 1 << 0,
    issueDateFlag = 1 << 1,
    dueDateFlag = 1 << 2,
    validUntilFlag = 1 << 3,
    createdAtFlag = 1 << 4,
    reminderFlag = 1 << 5,
};

class Writer
{
public:
    explicit Writer(QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    // Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02,
    // and values below 128 take one byte.
    void unsignedNumber(quint64 value)
    {
        while (value >= 0x80) {
            m_bytes.append(char(quint8(value) | 0x80));
            value >>= 7;
        }
        m_bytes.append(char(value));
    }

    // Small magnitudes, either sign, in few bytes.
    void number(qint64 value)
    {
        // The sign moves to the lowest bit, so that small negative values stay short too: 0, -1,
        // 1, -2 become 0, 1, 2, 3. Without it -1 would take ten bytes.
        unsignedNumber((quint64(value) << 1) ^ quint64(value >> 63));
    }

    void text(const QString &value)
    {
        // 0 for a null text, else its length in UTF-8 plus one.
        if (value.isNull()) {
            unsignedNumber(0);
            return;
        }
        // ASCII, the usual case, goes in byte by byte, with no UTF-8 copy made first.
        const bool ascii = std::all_of(
            value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            const QByteArray utf8 = value.toUtf8();
            // The length counts UTF-8 bytes, not characters, since the reader steps over bytes: a
            // lone "é" is written as 3 and then two bytes.
            unsignedNumber(quint64(utf8.size()) + 1);
            m_bytes.append(utf8);
            return;
        }
        unsignedNumber(quint64(value.size()) + 1);
        for (const QChar c : value)
            m_bytes.append(char(c.unicode()));
    }

    void uuid(const QUuid &value)
    {
        // Always 16 bytes, so no length goes before them.
        const QByteArray raw = value.toRfc4122();
        m_bytes.append(raw);
    }

private:
    QByteArray &m_bytes;
};

// Walks the bytes with a bare pointer and no end check: the byte array must outlive the reader,
// and the reads must mirror the writes exactly.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_at(bytes.constData())
    {
    }

    quint64 unsignedNumber()
    {
        quint64 value = 0;
        int shift = 0;
        for (;;) {
            const quint8 byte = quint8(*m_at++);
            // Undoes the groups of seven: 0xAC gives 44, then 0x02 shifted by 7 adds 256, which
            // makes 300.
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
            shift += 7;
        }
    }

    qint64 number()
    {
        const quint64 value = unsignedNumber();
        // The lowest bit tells the sign: 5 gives 2 with all bits flipped, which is -3.
        return qint64(value >> 1) ^ -qint64(value & 1);
    }

    QString text()
    {
        const quint64 stored = unsignedNumber();
        if (stored == 0)
            return {};
        // Takes off the one that sets an empty text (1) apart from a null one (0).
        const qsizetype size = qsizetype(stored - 1);
        QString value = QString::fromUtf8(m_at, size);
        m_at += size;
        return value;
    }

    QUuid uuid()
    {
        const QUuid value = QUuid::fromRfc4122(QByteArrayView(m_at, 16));
        m_at += 16;
        return value;
    }

    quint8 byte() { return quint8(*m_at++); }

private:
    const char *m_at;
};

// Indexes into a table that holds each value once; the table's first entry stands for null.
template<typename T>
class Shared
{
public:
    explicit Shared(QList<T> &table)
        : m_table(table)
    {
        // Puts the null entry at index 0, which index() and textIndex() return without a lookup.
        m_table = {T()};
    }

    quint64 index(const T &value)
    {
        if (value.isNull())
            return 0;
        const auto found = m_indexes.constFind(value);
        if (found != m_indexes.cend())
            return *found;
        m_table.append(value);
        return *m_indexes.insert(value, quint64(m_table.size() - 1));
    }

    // Rows share their texts: the same text's index is found by its address first.
    quint64 textIndex(const QString &value)
    {
        if (value.isNull())
            return 0;
        // Neighbouring rows often repeat a value, and this answers them without hashing anything.
        if (value.constData() == m_lastText.constData() && value.size() == m_lastText.size())
            return m_lastIndex;
        const auto found = m_byAddress.constFind(value.constData());
        quint64 index = 0;
        // The address alone doesn't settle it, as texts of different lengths can begin at the same
        // place; on a mismatch the text is looked up by value.
        if (found != m_byAddress.cend() && m_table.at(qsizetype(*found)).size() == value.size()) {
            index = *found;
        } else {
            // An equal text in another buffer gets the same index, but its address is not
            // remembered: nothing here keeps that buffer alive, and a different text could later
            // take its place.
            index = this->index(value);
            // The table holds the text, so its address stays its own.
            if (m_table.at(qsizetype(index)).constData() == value.constData())
                m_byAddress.insert(value.constData(), index);
        }
        // Holding the text keeps its buffer from being freed and reused while its address serves
        // for the comparison above.
        m_lastText = value;
        m_lastIndex = index;
        return index;
    }

private:
    QList<T> &m_table;
    QHash<T, quint64> m_indexes;
    QHash<const QChar *, quint64> m_byAddress;
    QString m_lastText;
    quint64 m_lastIndex = 0;
};

} // namespace

PackedRows::PackedRows(const QList<DocumentRow> &rows)
    : m_count(rows.size())
{
    Writer out(m_bytes);
    Shared<QString> texts(m_texts);
    Shared<QUuid> uuids(m_uuids);
    // About what a row of a usual list takes.
    m_bytes.reserve(rows.size() * 80);
    // Runs on across all rows, whatever their kind. Keys 100, 103, 101 are written as 100, 3, -2;
    // a falling key costs nothing but its sign.
    qint64 lastKey = 0;
    for (const DocumentRow &row : rows) {
        qsizetype kind = 0;
        while (kind < m_kinds.size()
            && (m_kinds[kind].entity() != row.id.entity()
                || m_kinds[kind].storeNumber() != row.id.storeNumber()))
            ++kind;
        // The search ended past the last entry, which is the very index the appended one gets. The
        // entry's key is 0, as the row's own key is written separately.
        if (kind == m_kinds.size())
            m_kinds.append(ObjectID::make(row.id.storeNumber(), row.id.entity(), 0));
        out.unsignedNumber(quint64(kind));
        // Rows come in store order: their keys grow by little.
        out.number(row.id.rawKey() - lastKey);
        lastKey = row.id.rawKey();
        out.uuid(row.uuid);
        out.number(row.kindRaw);
        out.number(row.statusRaw);
        quint8 flags = row.hasClient ? hasClientFlag : 0;
        const std::optional<QDateTime> *const dates[]
            = {&row.issueDate, &row.dueDate, &row.validUntil, &row.createdAt};
        const quint8 dateFlags[] = {issueDateFlag, dueDateFlag, validUntilFlag, createdAtFlag};
        for (int i = 0; i < 4; ++i)
            flags |= dates[i]->has_value() ? dateFlags[i] : 0;
        flags |= row.lastReminderLevel ? reminderFlag : 0;
        // Must come before the dates and the reminder level, because the reader learns from it
        // which of them follow.
        out.unsignedNumber(flags);
        // A row's dates lie near each other: each after the first as a difference.
        qint64 lastDate = 0;
        // Missing dates write nothing and leave lastDate alone: dates of 5000, none and 5600
        // milliseconds are written as 5000 and 600.
        for (const std::optional<QDateTime> *date : dates) {
            if (!date->has_value())
                continue;
            const qint64 milliseconds = (*date)->toMSecsSinceEpoch();
            out.number(milliseconds - lastDate);
            lastDate = milliseconds;
        }
        if (row.lastReminderLevel)
            out.number(qint64(rawValue(*row.lastReminderLevel)));
        out.number(row.cachedTotalMinorUnits);
        out.number(row.cachedPaidMinorUnits);
        out.number(row.cachedLateFeesMinorUnits);
        out.text(row.number);
        out.text(row.title);
        for (const QString *shared :
            {&row.clientName, &row.projectName, &row.tags, &row.currencyCode, &row.madeBy})
            out.unsignedNumber(texts.textIndex(*shared));
        out.unsignedNumber(uuids.index(row.projectID));
    }
    // Gives back what the estimate above reserved too much; bytes() counts capacity, so the slack
    // would show there as well.
    m_bytes.squeeze();
    m_texts.squeeze();
    m_uuids.squeeze();
}

qsizetype PackedRows::bytes() const
{
    // Capacity rather than size, since that is what the blocks occupy. Texts shared with other
    // holders count in full, and the short m_kinds is left out.
    qsizetype total = m_bytes.capacity();
    for (const QString &text : m_texts)
        total += text.capacity() * qsizetype(sizeof(QChar));
    return total + m_texts.capacity() * qsizetype(sizeof(QString))
        + m_uuids.capacity() * qsizetype(sizeof(QUuid));
}

void PackedRows::copyHere()
{
    // Building from pointer and length copies the bytes; a plain assignment would go on sharing
    // the old block.
    m_bytes = QByteArray(m_bytes.constData(), m_bytes.size());
    BackgroundRead::Copies copies;
    QList<QString> texts;
    texts.reserve(m_texts.size());
    for (const QString &text : std::as_const(m_texts))
        texts.append(copies.text(text));
    // The order of the entries is unchanged here and below, so the indexes in the byte string
    // still fit.
    m_texts = std::move(texts);
    m_uuids = QList<QUuid>(m_uuids.cbegin(), m_uuids.cend());
    m_kinds = QList<ObjectID>(m_kinds.cbegin(), m_kinds.cend());
}

QList<DocumentRow> PackedRows::unpack(const QCollator &collator) const
{
    QList<DocumentRow> rows;
    rows.reserve(m_count);
    Reader in(m_bytes);
    qint64 lastKey = 0;
    // The count is the sole sign of where the rows end.
    for (qsizetype i = 0; i < m_count; ++i) {
        // Made in its place in the list, as a read makes it.
        DocumentRow &row = rows.emplaceBack();
        const ObjectID &kind = m_kinds.at(qsizetype(in.unsignedNumber()));
        // Added up for each row, in step with lastKey in the constructor.
        lastKey += in.number();
        row.id = ObjectID::make(kind.storeNumber(), kind.entity(), lastKey);
        row.uuid = in.uuid();
        row.kindRaw = qint16(in.number());
        row.statusRaw = qint16(in.number());
        const quint8 flags = quint8(in.unsignedNumber());
        row.hasClient = flags & hasClientFlag;
        std::optional<QDateTime> *const dates[]
            = {&row.issueDate, &row.dueDate, &row.validUntil, &row.createdAt};
        const quint8 dateFlags[] = {issueDateFlag, dueDateFlag, validUntilFlag, createdAtFlag};
        qint64 lastDate = 0;
        // Takes the dates in the order they were packed. An absent one reads nothing, and its
        // field stays as the new row had it.
        for (int d = 0; d < 4; ++d) {
            if (!(flags & dateFlags[d]))
                continue;
            lastDate += in.number();
            *dates[d] = QDateTime::fromMSecsSinceEpoch(lastDate, Qt::UTC);
        }
        if (flags & reminderFlag) {
            // A raw value that matches no level becomes the first one, so the row still counts as
            // reminded.
            row.lastReminderLevel
                = reminderLevelFromRawValue(int(in.number())).value_or(ReminderLevel::first);
        }
        row.cachedTotalMinorUnits = in.number();
        row.cachedPaidMinorUnits = in.number();
        row.cachedLateFeesMinorUnits = in.number();
        row.number = in.text();
        row.title = in.text();
        for (QString *shared :
            {&row.clientName, &row.projectName, &row.tags, &row.currencyCode, &row.madeBy})
            *shared = m_texts.at(qsizetype(in.unsignedNumber()));
        row.projectID = m_uuids.at(qsizetype(in.unsignedNumber()));
    }
    // Runs once over the whole list, after the stored fields of all rows are filled in.
    DocumentRow::derive(rows, collator);
    return rows;
}
