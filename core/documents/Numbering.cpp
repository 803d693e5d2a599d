/*
 * Hands out numbers for documents and clients, using the business's patterns and the counter
 * records in its store. A request parses the pattern, derives the sequence key, reads the last
 * counter for it and renders candidates upwards until one is held by neither a record nor an open
 * editor. peek stops there, while assign also writes the counter back. Batch does this for many
 * numbers at one date and writes the counter only in finish(), which must follow the last next().
 * Reservations live in memory, not in the store. Changes are made in the context and not saved
 * here.
 */
#include "core/documents/Numbering.h"

#include "core/documents/NumberFormat.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/NumberSequence.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The key depends on the reset in the format, so the two are made together and must not be mixed
// with those of another pattern.
struct FormatAndKey
{
    NumberFormat format;
    QString key;
};

Context *contextOf(const Business &business)
{
    Context *context = business.managedObjectContext();
    if (!context)
        throw NumberingError::storeFailure(QStringLiteral("The business isn't in the library."));
    return context;
}

// Parses the stored pattern again on each request and reports a failure as a NumberingError, so
// callers have one error type to handle.
NumberFormat parsedFormat(NumberedKind kind, const Business &business)
{
    try {
        return NumberFormat(format(kind, business), allowsClient(kind));
    } catch (const NumberFormatError &error) {
        throw NumberingError::invalidFormat(error);
    }
}

FormatAndKey formatAndKey(NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar)
{
    NumberFormat format = parsedFormat(kind, business);
    // Without a client the id is null, which sequenceKey refuses for a per-client counter and
    // ignores for the other resets.
    QString key = format.sequenceKey(id(kind), date, client ? client->uuid() : QUuid(), calendar);
    return {std::move(format), std::move(key)};
}

// Can return several records for one key, or none before the first number. Store errors become
// NumberingError here, as in takenAmong.
QList<NumberSequence *> sequences(const QString &key, Context *context)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("key"), key);
    try {
        return context->fetchAs<NumberSequence>(request);
    } catch (const StoreError &error) {
        throw NumberingError::storeFailure(error.message());
    }
}

// Two computers syncing one store may each have made a record for a key: the largest wins.
int64_t lastValue(const QString &key, Context *context)
{
    // Starting from 0 makes the first number of a new sequence 1.
    int64_t result = 0;
    for (const NumberSequence *sequence : sequences(key, context))
        result = std::max<int64_t>(result, sequence->lastValue());
    return result;
}

// Writes every record of the key, because lastValue takes the largest. With records at 7 and 5,
// lowering the counter to 6 in just one of them could leave the 7 in force.
void setLastValue(int64_t value, const QString &key, Context *context)
{
    const QList<NumberSequence *> existing = sequences(key, context);
    if (existing.isEmpty()) {
        NumberSequence *sequence = context->insertNew<NumberSequence>();
        sequence->setKey(key);
        sequence->setLastValue(value);
        return;
    }
    for (NumberSequence *sequence : existing)
        sequence->setLastValue(value);
}

// The candidates that a record already holds. Exact comparison: case and spaces count.
// Invoices and credit notes share one number space.
QSet<QString> takenAmong(const QStringList &candidates, NumberedKind kind, Context *context)
{
    QVariantList values;
    values.reserve(candidates.size());
    for (const QString &candidate : candidates)
        values.append(candidate);
    FetchRequest request;
    const Predicate sameNumber = Predicate::in(QStringLiteral("number"), values);
    switch (kind) {
    case NumberedKind::invoice:
    case NumberedKind::creditNote:
        request.entityName = QString::fromLatin1(Document::entityName);
        // Quotes are Documents too, so the kind has to be part of the condition; otherwise a
        // quote's number would block an invoice. Recurring templates are in neither list, so their
        // numbers block nothing.
        request.predicate = sameNumber
            && Predicate::in(QStringLiteral("kindRaw"),
                {int(rawValue(DocumentKind::invoice)), int(rawValue(DocumentKind::creditNote))});
        break;
    case NumberedKind::quote:
        request.entityName = QString::fromLatin1(Document::entityName);
        request.predicate = sameNumber
            && Predicate::equal(QStringLiteral("kindRaw"), int(rawValue(DocumentKind::quote)));
        break;
    case NumberedKind::client:
        request.entityName = QString::fromLatin1(Client::entityName);
        request.predicate = sameNumber;
        break;
    }
    QSet<QString> taken;
    try {
        for (const QVariant &number : context->fetchValues(request, QStringLiteral("number")))
            taken.insert(number.toString());
    } catch (const StoreError &error) {
        throw NumberingError::storeFailure(error.message());
    }
    return taken;
}

// Invoices and credit notes share one number space.
NumberedKind numberSpace(NumberedKind kind)
{
    return kind == NumberedKind::creditNote ? NumberedKind::invoice : kind;
}

// The store pointer only tells stores apart and is not followed here. `space` has already been
// through numberSpace, so a credit note's entry also blocks invoices.
struct Reserved
{
    const Store *store;
    NumberedKind space;
    QString number;
};

// The live reservations by id; main thread only, as all of numbering.
QHash<quint64, Reserved> &reservations()
{
    static QHash<quint64, Reserved> live;
    return live;
}

// The numbers open editors hold in the kind's space of `context`'s store.
QSet<QString> reservedNumbers(NumberedKind kind, const Context *context)
{
    QSet<QString> numbers;
    const NumberedKind space = numberSpace(kind);
    for (const Reserved &reserved : std::as_const(reservations())) {
        if (reserved.store == context->store() && reserved.space == space)
            numbers.insert(reserved.number);
    }
    return numbers;
}

// The first candidate from `first` on that no record holds, among at most maxCandidates.
// Candidates are checked in growing batches, one query each: usually the first is free,
// while a long run of numbers typed by hand must not cost a query per number. Batches stay
// short enough for the store to look each number up in the index instead of matching every
// stored number against the list.
Numbering::Next search(const NumberFormat &format, int64_t first, NumberedKind kind,
    const QDateTime &date, const QString &clientNumber, Context *context,
    const DayCalendar &calendar)
{
    // Read once, before the first query; the set stays the same for the whole search.
    const QSet<QString> reserved = reservedNumbers(kind, context);
    int64_t candidate = first;
    int remaining = Numbering::maxCandidates;
    qsizetype batchSize = 4;
    bool exhausted = false;
    while (remaining > 0 && !exhausted) {
        QStringList numbers;
        QList<int64_t> counters;
        while (numbers.size() < batchSize && remaining > 0) {
            // Throws missingClientNumber when the pattern shows the client and its number is
            // empty, before any query is made.
            numbers.append(format.render(candidate, date, clientNumber, calendar));
            counters.append(candidate);
            --remaining;
            // Checked before the increment, because overflowing a signed integer is undefined. The
            // last batch is still looked up before the search gives up.
            if (candidate == std::numeric_limits<int64_t>::max()) {
                exhausted = true;
                break;
            }
            ++candidate;
        }
        const QSet<QString> taken = takenAmong(numbers, kind, context);
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            // Returns the counter that belongs to the number found, not `first`. If 42 is taken
            // and 43 is free, assign must store 43.
            if (!taken.contains(numbers.at(i)) && !reserved.contains(numbers.at(i)))
                return {numbers.at(i), counters.at(i)};
        }
        // The batches hold 4, 32 and then 256 candidates, the last one cut short by what remains.
        batchSize = std::min<qsizetype>(batchSize * 8, 256);
    }
    throw NumberingError(NumberingError::Kind::noFreeNumber);
}

// Throws at the largest value, where adding one would overflow.
int64_t following(int64_t value)
{
    if (value == std::numeric_limits<int64_t>::max())
        throw NumberingError(NumberingError::Kind::noFreeNumber);
    return value + 1;
}

// An empty text means no number to show, which render refuses only if the pattern contains
// {client}.
QString numberOf(const Client *client)
{
    return client ? client->number() : QString();
}

// The next free number, and the key of the sequence it counts in.
std::pair<Numbering::Next, QString> nextFree(NumberedKind kind, const QDateTime &date,
    const Client *client, const Business &business, const DayCalendar &calendar)
{
    Context *context = contextOf(business);
    FormatAndKey found = formatAndKey(kind, date, client, business, calendar);
    // The record holds the last counter given out, so the search starts one above it: after 41 it
    // tries 42.
    const int64_t first = following(lastValue(found.key, context));
    Numbering::Next next
        = search(found.format, first, kind, date, numberOf(client), context, calendar);
    return {std::move(next), std::move(found.key)};
}

} // namespace

namespace Numbering {

DayCalendar calendar()
{
    return DayCalendar::system();
}

// Changes nothing, so a second call can give the same number. An editor that shows the number has
// to hold a Reservation to keep it from being offered to another.
Next peek(NumberedKind kind, const QDateTime &date, const Client *client, const Business &business,
    const DayCalendar &calendar)
{
    return nextFree(kind, date, client, business, calendar).first;
}

// Asks the records only; a number that is merely reserved by an open editor counts as free.
bool isTaken(const QString &number, NumberedKind kind, Context *context)
{
    return !takenAmong({number}, kind, context).isEmpty();
}

QString assign(NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar)
{
    const auto [next, key] = nextFree(kind, date, client, business, calendar);
    // Stores the counter actually used, so numbers skipped by the search aren't tried again next
    // time.
    setLastValue(next.counter, key, contextOf(business));
    return next.number;
}

// Undoes the latest assign so the number can be given out again. With the counter at 12, releasing
// "INV-2025-012" sets it to 11; releasing "INV-2025-011" changes nothing, as that would bring back
// 12 as well. The date and client must be those the number was assigned with, or another sequence
// is looked at.
bool releaseIfNewest(const QString &number, NumberedKind kind, const QDateTime &date,
    const Client *client, const Business &business, const DayCalendar &calendar)
{
    // Doesn't use contextOf, which throws: here a business without a context is just a reason to
    // return false.
    Context *context = business.managedObjectContext();
    if (number.isEmpty() || !context)
        return false;
    try {
        const FormatAndKey found = formatAndKey(kind, date, client, business, calendar);
        const int64_t last = lastValue(found.key, context);
        // At 0 the sequence has given out nothing, and going lower would leave a negative counter.
        if (last < 1)
            return false;
        // Rendered with the present pattern, so a number made under a different one normally
        // doesn't match and its counter stays.
        const QString newest = found.format.render(last, date, numberOf(client), calendar);
        if (newest != number)
            return false;
        setLastValue(last - 1, found.key, context);
        return true;
    } catch (const NumberingError &) {
        return false;
    }
}

// Gives the counter as recorded, without looking for taken numbers, so the number peek returns may
// have a higher one.
int64_t nextCounter(NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar)
{
    Context *context = contextOf(business);
    const FormatAndKey found = formatAndKey(kind, date, client, business, calendar);
    return following(lastValue(found.key, context));
}

void setNextCounter(int64_t value, NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar)
{
    Q_ASSERT(value >= 1);
    Context *context = contextOf(business);
    const FormatAndKey found = formatAndKey(kind, date, client, business, calendar);
    // The record keeps the last counter used: a next value of 100 is stored as 99. The lower bound
    // covers builds where Q_ASSERT does nothing, turning 0 into 1. Setting the counter back is
    // possible, as search skips the numbers already held.
    setLastValue(std::max<int64_t>(value, 1) - 1, found.key, context);
}

// Shows what a number would look like and writes nothing. A pattern without the client gives the
// real next free number; one with the client uses a sample client number and isn't checked against
// the records.
QString example(
    NumberedKind kind, const QDateTime &date, const Business &business, const DayCalendar &calendar)
{
    Context *context = contextOf(business);
    const NumberFormat format = parsedFormat(kind, business);
    if (!format.usesClient()) {
        const QString key = format.sequenceKey(id(kind), date, QUuid(), calendar);
        const int64_t first = following(lastValue(key, context));
        return search(format, first, kind, date, QString(), context, calendar).number;
    }

    // Stays in use if the client pattern doesn't parse or can't render, which is why both handlers
    // below are empty.
    QString sampleClientNumber = QStringLiteral("C-0001");
    try {
        const NumberFormat clientFormat(business.clientNumberFormat(), false);
        sampleClientNumber = clientFormat.render(1, date, QString(), calendar);
    } catch (const NumberFormatError &) {
    } catch (const NumberingError &) { }
    // There is no client whose counter could be read, and sequenceKey would throw for the null id,
    // so the example shows the first number. "{client}-{###,c}" with the client pattern "C-{####}"
    // gives "C-0001-001".
    if (format.counter().reset == NumberFormat::Reset::client)
        return format.render(1, date, sampleClientNumber, calendar);
    const QString key = format.sequenceKey(id(kind), date, QUuid(), calendar);
    return format.render(following(lastValue(key, context)), date, sampleClientNumber, calendar);
}

// Touches no store yet; the first next() does, so errors appear there.
Batch::Batch(NumberedKind kind, QDateTime date, const Business &business, DayCalendar calendar)
    : m_kind(kind)
    , m_date(std::move(date))
    , m_business(business)
    , m_calendar(std::move(calendar))
{ }

void Batch::begin()
{
    // Set before anything can fail, so a failed start isn't tried again; next() throws the kept
    // error each time.
    m_begun = true;
    try {
        // A batch has no client. A per-client counter therefore fails here, while a pattern that
        // only shows {client} fails when next() renders it.
        FormatAndKey found = formatAndKey(m_kind, m_date, nullptr, m_business, m_calendar);
        // Keeps the records so that finish() can write to them without another query.
        m_sequences = sequences(found.key, contextOf(m_business));
        for (const NumberSequence *sequence : std::as_const(m_sequences))
            m_last = std::max<int64_t>(m_last, sequence->lastValue());
        m_format = std::move(found.format);
        m_key = std::move(found.key);
        m_day = m_calendar.day(m_date);
    } catch (const NumberingError &error) {
        m_failure = error;
    }
}

Reservation::Reservation(const QString &number, NumberedKind kind, const Context &context)
{
    // Ids start at 1, which leaves 0 to mean that nothing is reserved.
    static quint64 lastID = 0;
    if (number.isEmpty())
        return;
    m_id = ++lastID;
    reservations().insert(m_id, {context.store(), numberSpace(kind), number});
}

// Leaves 0 behind, so the entry is removed once, by its new owner.
Reservation::Reservation(Reservation &&other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{ }

Reservation &Reservation::operator=(Reservation &&other) noexcept
{
    // Assigning to itself would otherwise delete its own entry. Removing id 0 does nothing, as no
    // entry has it.
    if (this != &other) {
        reservations().remove(m_id);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Reservation::~Reservation()
{
    if (m_id != 0)
        reservations().remove(m_id);
}

// Here `isTaken` alone decides which numbers are skipped; neither records nor reservations are
// looked up. Numbers already handed out by this batch needn't be reported, since the counter has
// moved past them.
QString Batch::next(const std::function<bool(const QString &)> &isTaken)
{
    if (!m_begun)
        begin();
    if (m_failure)
        throw *m_failure;
    // The same candidates search() tries, one set lookup each instead of a query per batch.
    int64_t candidate = following(m_last);
    for (int tried = 0; tried < maxCandidates; ++tried) {
        QString number = m_format->render(candidate, m_day, QString(), m_calendar);
        if (!isTaken(number)) {
            // Moves on only when a number is found, so a failed call leaves the counter where it
            // was.
            m_last = candidate;
            m_handedOut = true;
            return number;
        }
        if (candidate == std::numeric_limits<int64_t>::max())
            break;
        ++candidate;
    }
    throw NumberingError(NumberingError::Kind::noFreeNumber);
}

// Writes the final counter once for the whole batch. Without this call the store keeps the old
// value, and later requests start searching from there.
void Batch::finish()
{
    if (!m_handedOut)
        return;
    // A second call with no new number in between then writes nothing.
    m_handedOut = false;
    if (m_sequences.isEmpty()) {
        auto *sequence = contextOf(m_business)->insertNew<NumberSequence>();
        sequence->setKey(m_key);
        // Remembered so that a later finish() updates this record instead of inserting another for
        // the same key.
        m_sequences.append(sequence);
    }
    for (NumberSequence *sequence : std::as_const(m_sequences))
        sequence->setLastValue(m_last);
}

Client *createClient(const Business &business, const DayCalendar &calendar)
{
    Context *context = contextOf(business);
    QString number;
    try {
        // Runs before the client is created, so a store failure leaves no client behind. If the
        // pattern fails, `number` stays empty and the client is still made.
        number = assign(
            NumberedKind::client, QDateTime::currentDateTimeUtc(), nullptr, business, calendar);
    } catch (const NumberingError &error) {
        // A store that cannot tell which numbers are taken fails the whole client; a pattern
        // that makes none leaves the number for the user to fill in.
        if (error.kind() == NumberingError::Kind::storeFailure)
            throw;
    }
    Client *client = Client::create(context, business);
    client->setNumber(number);
    return client;
}

} // namespace Numbering
