#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/NumberFormat.h"
#include "core/documents/NumberedKind.h"
#include "core/documents/NumberingError.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class Business;
class Client;
class Context;
class NumberSequence;

// Numbers of invoices, quotes, credit notes and clients from the business's patterns, with
// their counters kept as NumberSequence records. Every read and write goes through the
// business's context, so a number reserved in an editing session's child context reaches
// the store only with that context's save and vanishes with its discard. Main thread only.
//
// `date` is the document's issue date (for clients, the moment of creation) and `client`
// the document's client, null for client numbers and documents without one. Everything
// but releaseIfNewest throws NumberingError; a store that cannot answer whether a number is
// taken, or what a counter holds, is an error (storeFailure), never a free number.
namespace Numbering {

// How many taken numbers in a row are skipped before giving up.
inline constexpr int maxCandidates = 10000;

// The next number and the counter value it was made from.
struct Next
{
    QString number;
    int64_t counter = 0;

    bool operator==(const Next &) const = default;
};

// Gregorian, in the system's current time zone: the calendar every caller passes.
[[nodiscard]] DayCalendar calendar();

// The next free number; writes nothing.
[[nodiscard]] Next peek(NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar);
// Whether a record in `context` holds `number` in the kind's number space (exactly, case
// and spaces counting; invoices and credit notes share one space).
[[nodiscard]] bool isTaken(const QString &number, NumberedKind kind, Context *context);
// The next free number, recorded as its sequence's last value.
QString assign(NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar);
// Gives `number` back when it is the newest of its sequence; false (and nothing changed)
// otherwise, and on every failure.
bool releaseIfNewest(const QString &number, NumberedKind kind, const QDateTime &date,
    const Client *client, const Business &business, const DayCalendar &calendar);
// The counter value the sequence's next number starts from (taken numbers not skipped).
[[nodiscard]] int64_t nextCounter(NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar);
// Makes `value` (1 or more; lower values count as 1) the sequence's next counter value.
void setNextCounter(int64_t value, NumberedKind kind, const QDateTime &date, const Client *client,
    const Business &business, const DayCalendar &calendar);
// A sample number for previews, with a sample client number where the pattern needs one;
// writes nothing.
[[nodiscard]] QString example(NumberedKind kind, const QDateTime &date, const Business &business,
    const DayCalendar &calendar);

// A number that an open editor shows for its new document and hasn't saved yet. While the
// reservation lives, peek() and assign() pass the number by for every context of the same
// store, so that another session (an assistant's draft, say) takes the next one instead of
// the number the user sees. isTaken() is not affected: the holder's own save checks what is
// really stored. Moving hands the reservation over; destruction ends it.
class Reservation
{
public:
    Reservation() = default;
    // Reserves `number` of `kind` in the store of `context`; an empty number reserves nothing.
    Reservation(const QString &number, NumberedKind kind, const Context &context);
    Reservation(Reservation &&other) noexcept;
    Reservation &operator=(Reservation &&other) noexcept;
    Reservation(const Reservation &) = delete;
    Reservation &operator=(const Reservation &) = delete;
    ~Reservation();

private:
    quint64 m_id = 0;
};

// Numbers for many new records of one kind and date without a client (say, the clients of an
// import), handed out in order as assign() called once per record would hand them out, but with
// the pattern and the sequence read once: the caller knows which numbers its records hold.
class Batch
{
public:
    Batch(NumberedKind kind, QDateTime date, const Business &business, DayCalendar calendar);
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // The next number that `isTaken` doesn't hold, from the last one handed out on.
    // `isTaken` must answer for every record of the kind's number space in the business's
    // context, those made since the batch began included. Throws NumberingError as assign()
    // does; a failure to read the pattern or the sequence is kept and thrown again.
    [[nodiscard]] QString next(const std::function<bool(const QString &)> &isTaken);
    // Records the last number handed out as its sequence's last value; nothing when none was.
    void finish();

private:
    void begin();

    const NumberedKind m_kind;
    const QDateTime m_date;
    QDate m_day; // m_date's, in m_calendar
    const Business &m_business;
    const DayCalendar m_calendar;
    bool m_begun = false;
    std::optional<NumberingError> m_failure;
    std::optional<NumberFormat> m_format;
    QString m_key;
    QList<NumberSequence *> m_sequences;
    int64_t m_last = 0;
    bool m_handedOut = false;
};

// Inserts a client (not saved) into the business's context with the business's country and
// the next client number, created now. A number that the pattern cannot make (an unusable
// pattern, no free number) stays empty and the client is made all the same; a store that
// cannot tell which numbers are taken throws NumberingError (storeFailure) and makes nothing.
Client *createClient(const Business &business, const DayCalendar &calendar);

} // namespace Numbering

[[nodiscard]] inline size_t qHash(const Numbering::Next &next, size_t seed = 0) noexcept
{
    return qHashMulti(seed, next.number, next.counter);
}
