/*
 * Tests how invoice, quote, credit note and client numbers are handed out: a stored last value is
 * raised by one, candidates already held as text are skipped, and the result is written back to
 * the sequence record. The fixture supplies an in-memory store with one business, and the tests
 * drive the numbering functions through it with a fixed calendar and date. They then compare both
 * the returned text and the stored last values, since a right text over a wrong stored value would
 * only show at the next assignment. Later tests cover failures, child contexts and a store that
 * cannot be read.
 */
#include "core/documents/Numbering.h"

#include "core/documents/NumberFormat.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/NumberSequence.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The fixed time zone keeps the year a date falls in, and so the sequence it counts in,
// independent of the machine running the tests.
const DayCalendar kNumberingCalendar(QCalendar(), QTimeZone("Europe/Berlin"));

// Builds the instant in the calendar's zone and then converts it to UTC. Noon keeps the day the
// same on both sides: 7 March 2025 at 12:00 in Berlin is 11:00 UTC on the same date.
QDateTime noonNumbering(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), kNumberingCalendar.timeZone()).toUTC();
}

const QDateTime kMarch7 = noonNumbering(2025, 3, 7);

// Turns a thrown numbering error into its kind, and a call that returns normally into nullopt, so
// one comparison checks both that it failed and why. Any other exception passes through and fails
// the test.
std::optional<NumberingError::Kind> failure(const std::function<void()> &call)
{
    try {
        call();
        return std::nullopt;
    } catch (const NumberingError &error) {
        return error.kind();
    }
}

// The last values of every sequence record of `key`, as `context` sees them.
QList<qint64> lastValues(Context *context, const QString &key)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("key"), key);
    // A list rather than one value, so that a test can tell a missing record (empty list) from a
    // record at 0, and can see duplicate records for one key.
    QList<qint64> result;
    for (const NumberSequence *sequence : context->fetchAs<NumberSequence>(request))
        result.append(sequence->lastValue());
    return result;
}

// Inside this fixture and its tests the plain name Numbering means the fixture, which is why calls
// to the code under test are written with a leading `::`.
class Numbering : public ::testing::Test
{
protected:
    Context *context() const { return m_store.context(); }

    Document *document(DocumentKind kind, const QString &number)
    {
        Document *document = m_store.insert<Document>();
        document->setKind(kind);
        document->setNumber(number);
        return document;
    }

    Client *client(const QString &number)
    {
        Client *client = m_store.insert<Client>();
        client->setNumber(number);
        return client;
    }

    // Leaving out the client passes null, which is enough as long as the pattern does not use the
    // client; the date falls back to 7 March 2025.
    QString assign(NumberedKind kind, const Client *client = nullptr, QDateTime date = kMarch7)
    {
        return ::Numbering::assign(kind, date, client, *m_business, kNumberingCalendar);
    }

    ::Numbering::Next peek(NumberedKind kind, const Client *client = nullptr)
    {
        return ::Numbering::peek(kind, kMarch7, client, *m_business, kNumberingCalendar);
    }

    // Must be declared before m_business, because members are initialised in declaration order and
    // the business is inserted into this store.
    InMemoryStore m_store;
    Business *const m_business = m_store.insert<Business>();
};

// Each kind counts in its own sequence, so the first quote and credit note get 001 after two
// invoices. The year of the date picks the sequence too: January 2026 starts again at 001, and
// going back to March 2025 continues that year at 003.
TEST_F(Numbering, first_numbers_count_up_in_the_year_sequence)
{
    const QString first = assign(NumberedKind::invoice);
    const QList<qint64> afterFirst = lastValues(context(), QStringLiteral("invoice|y2025"));
    const QString second = assign(NumberedKind::invoice);

    EXPECT_EQ(first, QStringLiteral("INV-2025-001"));
    EXPECT_EQ(afterFirst, QList<qint64>({1}));
    EXPECT_EQ(second, QStringLiteral("INV-2025-002"));
    EXPECT_EQ(assign(NumberedKind::quote), QStringLiteral("Q-2025-001"));
    EXPECT_EQ(assign(NumberedKind::creditNote), QStringLiteral("CN-2025-001"));
    EXPECT_EQ(
        assign(NumberedKind::invoice, nullptr, noonNumbering(2026, 1, 2)), QStringLiteral("INV-2026-001"));
    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-003"));
}

TEST_F(Numbering, peek_writes_nothing_and_assign_moves_on)
{
    const ::Numbering::Next first = peek(NumberedKind::invoice);
    const ::Numbering::Next again = peek(NumberedKind::invoice);

    EXPECT_EQ(first, (::Numbering::Next {QStringLiteral("INV-2025-001"), 1}));
    EXPECT_EQ(again, first);
    // Peeking does not even create the sequence record; the list is empty, not a list holding 0.
    EXPECT_TRUE(lastValues(context(), QStringLiteral("invoice|y2025")).isEmpty());
    EXPECT_EQ(assign(NumberedKind::invoice), first.number);
    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-002"));
}

// One case of the taken-number table: a document of kind `holder` already has the text that
// `numbered` would get next, and `skips` says whether that blocks it. The table shows invoices and
// credit notes sharing one number space, quotes having their own, and recurring templates blocking
// no invoice.
struct TakenRow
{
    // Becomes part of the generated test name, so it must be unique in the table.
    const char *name;
    DocumentKind holder;
    NumberedKind numbered;
    bool skips;
};

const TakenRow kTaken[] = {
    {"credit_note_blocks_invoice", DocumentKind::creditNote, NumberedKind::invoice, true},
    {"invoice_blocks_credit_note", DocumentKind::invoice, NumberedKind::creditNote, true},
    {"invoice_blocks_invoice", DocumentKind::invoice, NumberedKind::invoice, true},
    {"quote_blocks_quote", DocumentKind::quote, NumberedKind::quote, true},
    {"quote_leaves_invoice", DocumentKind::quote, NumberedKind::invoice, false},
    {"invoice_leaves_quote", DocumentKind::invoice, NumberedKind::quote, false},
    {"recurring_template_leaves_invoice", DocumentKind::recurring, NumberedKind::invoice, false},
};

class NumberingTaken : public Numbering, public ::testing::WithParamInterface<TakenRow>
{
};

// With last value 2 and the number for 3 held by hand, the next number is 4 (and 4 is stored)
// only where the holder's number space is the numbered kind's.
TEST_P(NumberingTaken, skips_numbers_held_in_the_same_number_space)
{
    const TakenRow &row = GetParam();
    const QString pattern = QStringLiteral("INV-{yyyy}-{###,y}");
    // All three kinds get the same pattern, so the held text and the candidate are identical. With
    // the default prefixes they would differ and the not-skipping rows would prove nothing.
    for (NumberedKind kind : {NumberedKind::invoice, NumberedKind::quote, NumberedKind::creditNote})
        ASSERT_FALSE(setFormat(kind, pattern, *m_business));
    ::Numbering::setNextCounter(3, row.numbered, kMarch7, nullptr, *m_business, kNumberingCalendar);
    document(row.holder, QStringLiteral("INV-2025-003"));

    const QString number = assign(row.numbered);

    const qint64 expected = row.skips ? 4 : 3;
    EXPECT_EQ(number, QStringLiteral("INV-2025-00%1").arg(expected));
    // The stored value must match the number really given out. Were 3 stored after handing out 4,
    // the next assignment would start its search at 4 again.
    EXPECT_EQ(lastValues(context(), id(row.numbered) + QStringLiteral("|y2025")),
        QList<qint64>({expected}));
}

INSTANTIATE_TEST_SUITE_P(Table, NumberingTaken, ::testing::ValuesIn(kTaken),
    [](const auto &info) { return std::string(info.param.name); });

// The comparison neither folds case nor trims: the lower-case text does not block 001, and the one
// with a trailing space does not block 002.
TEST_F(Numbering, taken_means_the_exact_text)
{
    document(DocumentKind::invoice, QStringLiteral("inv-2025-001"));
    document(DocumentKind::invoice, QStringLiteral("INV-2025-002 "));

    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-001"));
    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-002"));
}

// The deletion is not saved first, so a delete still pending in the context must already count as
// freeing the number.
TEST_F(Numbering, deleted_documents_free_their_numbers)
{
    context()->deleteObject(document(DocumentKind::invoice, QStringLiteral("INV-2025-001")));

    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-001"));
}

// Client numbers are checked against the clients present. After C-0001 the candidate C-0002 is
// held by a typed number, so the search moves on to C-0003 and stores 3, not 2. The default client
// pattern has no reset, hence the key ending in `all`.
TEST_F(Numbering, client_numbers_skip_typed_ones)
{
    const QString first = assign(NumberedKind::client);
    client(first);
    client(QStringLiteral("C-0002"));

    EXPECT_EQ(first, QStringLiteral("C-0001"));
    EXPECT_EQ(assign(NumberedKind::client), QStringLiteral("C-0003"));
    EXPECT_EQ(lastValues(context(), QStringLiteral("client|all")), QList<qint64>({3}));
}

TEST_F(Numbering, new_clients_get_the_next_client_number_or_none)
{
    m_business->setCountryCode(QStringLiteral("AT"));
    client(QStringLiteral("C-0001"));

    const Client *first = ::Numbering::createClient(*m_business, kNumberingCalendar);
    const Client *second = ::Numbering::createClient(*m_business, kNumberingCalendar);
    // This pattern has no counter and cannot be used. It is set directly on the business, since
    // setFormat would check it. Creating a client tolerates this and leaves the number null, while
    // a store failure is passed on, as the last test in this file checks.
    m_business->setClientNumberFormat(QStringLiteral("C-{yyyy}"));
    const Client *unnumbered = ::Numbering::createClient(*m_business, kNumberingCalendar);

    EXPECT_EQ(first->number(), QStringLiteral("C-0002"));
    EXPECT_EQ(second->number(), QStringLiteral("C-0003"));
    EXPECT_EQ(first->countryCode(), QStringLiteral("AT"));
    EXPECT_EQ(unnumbered->number(), QString()) << "an unusable pattern still makes the client";
    EXPECT_EQ(unnumbered->managedObjectContext(), context());
}

// The sequence key holds the kind and the reset period but not the pattern text. Both patterns
// reset yearly, so the count goes from 12 to 13, now padded to four digits as 0013.
TEST_F(Numbering, changed_pattern_with_same_reset_keeps_counting)
{
    ::Numbering::setNextCounter(
        12, NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);
    ASSERT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-012"));

    ASSERT_FALSE(
        setFormat(NumberedKind::invoice, QStringLiteral("RE-{yyyy}-{####,y}"), *m_business));

    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("RE-2025-0013"));
}

TEST_F(Numbering, per_client_counters)
{
    // The `c` in the counter makes it count per client, so a client with a number of its own is
    // required.
    ASSERT_FALSE(setFormat(NumberedKind::invoice, QStringLiteral("{client}-{###,c}"), *m_business));
    const Client *anna = client(QStringLiteral("C-0042"));
    const Client *ben = client(QStringLiteral("C-0043"));
    const Client *unnumbered = client(QString());

    // No client and a client without a number are told apart as two kinds of error. Neither failed
    // call uses up a counter, as the first numbers below are still 001.
    EXPECT_EQ(
        failure([&] { (void)assign(NumberedKind::invoice); }), NumberingError::Kind::missingClient);
    EXPECT_EQ(failure([&] { (void)assign(NumberedKind::invoice, unnumbered); }),
        NumberingError::Kind::missingClientNumber);
    EXPECT_EQ(assign(NumberedKind::invoice, anna), QStringLiteral("C-0042-001"));
    EXPECT_EQ(assign(NumberedKind::invoice, ben), QStringLiteral("C-0043-001"));
    EXPECT_EQ(assign(NumberedKind::invoice, anna), QStringLiteral("C-0042-002"));
}

TEST_F(Numbering, next_counter_is_set_and_read_back)
{
    ::Numbering::setNextCounter(
        100, NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);

    // The record keeps the last number used, not the next one: setting the next counter to 100
    // stores 99, and reading it back adds the one again.
    EXPECT_EQ(lastValues(context(), QStringLiteral("invoice|y2025")), QList<qint64>({99}));
    EXPECT_EQ(
        ::Numbering::nextCounter(NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar),
        100);
    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-100"));
    EXPECT_EQ(
        ::Numbering::nextCounter(NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar),
        101);
}

// Two records can exist for one key. The largest value wins, so 3 and 5 give 6 and no number
// already used comes back. Both records are then written to 6, which leaves them agreeing.
TEST_F(Numbering, duplicate_sequence_records_read_the_largest_and_all_move_on)
{
    for (qint64 value : {3, 5}) {
        NumberSequence *sequence = context()->insertNew<NumberSequence>();
        sequence->setKey(QStringLiteral("invoice|y2025"));
        sequence->setLastValue(value);
    }

    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("INV-2025-006"));
    EXPECT_EQ(lastValues(context(), QStringLiteral("invoice|y2025")), QList<qint64>({6, 6}));
}

TEST_F(Numbering, release_gives_back_only_the_newest_number)
{
    // The date matters as much as the text, because it selects the sequence the number is compared
    // with.
    const auto release = [&](const QString &number, QDateTime date = kMarch7) {
        return ::Numbering::releaseIfNewest(
            number, NumberedKind::invoice, date, nullptr, *m_business, kNumberingCalendar);
    };
    (void)assign(NumberedKind::invoice);
    (void)assign(NumberedKind::invoice);

    // Three refusals that must leave the last value at 2: an older number, an empty one, and the
    // newest number with a date in 2026, whose sequence has not given it out.
    EXPECT_FALSE(release(QStringLiteral("INV-2025-001")));
    EXPECT_FALSE(release(QString()));
    EXPECT_FALSE(release(QStringLiteral("INV-2025-002"), noonNumbering(2026, 3, 7)));
    EXPECT_EQ(lastValues(context(), QStringLiteral("invoice|y2025")), QList<qint64>({2}));
    // Releasing 002 lowers the last value to 1, so 002 is offered again and 001 becomes the
    // newest, which can then be released too.
    EXPECT_TRUE(release(QStringLiteral("INV-2025-002")));
    EXPECT_EQ(peek(NumberedKind::invoice).number, QStringLiteral("INV-2025-002"));
    EXPECT_TRUE(release(QStringLiteral("INV-2025-001")));
    // At 0 nothing is left to give back. The text for counter 0 matches the pattern but is
    // refused, so the value never drops to -1.
    EXPECT_FALSE(release(QStringLiteral("INV-2025-000")));
    EXPECT_EQ(lastValues(context(), QStringLiteral("invoice|y2025")), QList<qint64>({0}));
}

TEST_F(Numbering, unparsable_stored_pattern_fails_every_operation)
{
    // Written straight to the business, since setFormat would refuse a pattern without a counter.
    m_business->setInvoiceNumberFormat(QStringLiteral("INV-{yyyy}"));
    const auto invalid = std::optional(NumberingError::Kind::invalidFormat);

    EXPECT_EQ(failure([&] { (void)peek(NumberedKind::invoice); }), invalid);
    EXPECT_EQ(failure([&] { (void)assign(NumberedKind::invoice); }), invalid);
    EXPECT_EQ(failure([&] {
        (void)::Numbering::nextCounter(
            NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);
    }),
        invalid);
    EXPECT_EQ(failure([&] {
        ::Numbering::setNextCounter(
            5, NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);
    }),
        invalid);
    EXPECT_EQ(failure([&] {
        (void)::Numbering::example(NumberedKind::invoice, kMarch7, *m_business, kNumberingCalendar);
    }),
        invalid);
    // Releasing is the exception among these operations: with an unusable pattern it answers false
    // and does not throw.
    EXPECT_FALSE(::Numbering::releaseIfNewest(QStringLiteral("INV-2025"), NumberedKind::invoice,
        kMarch7, nullptr, *m_business, kNumberingCalendar));
}

// The search is bounded by the number of candidates tried, not by the counter's value. With 1 to
// 10000 held, a search from 1 uses up its 10000 tries and gives up. Started from 2, the same
// number of tries reaches 10001, which is free.
TEST_F(Numbering, gives_up_after_ten_thousand_taken_numbers)
{
    ASSERT_FALSE(setFormat(NumberedKind::invoice, QStringLiteral("{#}"), *m_business));
    for (int counter = 1; counter <= ::Numbering::maxCandidates; ++counter)
        document(DocumentKind::invoice, QString::number(counter));
    m_store.saveAndReload(m_business);

    EXPECT_EQ(
        failure([&] { (void)peek(NumberedKind::invoice); }), NumberingError::Kind::noFreeNumber);
    EXPECT_EQ(failure([&] {
        (void)::Numbering::example(NumberedKind::invoice, kMarch7, *m_business, kNumberingCalendar);
    }),
        NumberingError::Kind::noFreeNumber);
    ::Numbering::setNextCounter(2, NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);
    EXPECT_EQ(assign(NumberedKind::invoice), QStringLiteral("10001"));
}

// The next counter is the largest qint64, so largest - 1 is stored, and the one remaining
// candidate is held by a document. The search must stop there, because adding one more would
// overflow. The failed assignment leaves the stored value as it was.
TEST_F(Numbering, largest_counter_ends_the_search_without_overflow)
{
    ASSERT_FALSE(setFormat(NumberedKind::invoice, QStringLiteral("{#}"), *m_business));
    const qint64 largest = std::numeric_limits<qint64>::max();
    ::Numbering::setNextCounter(
        largest, NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);
    document(DocumentKind::invoice, QString::number(largest));

    EXPECT_EQ(
        failure([&] { (void)assign(NumberedKind::invoice); }), NumberingError::Kind::noFreeNumber);
    EXPECT_EQ(lastValues(context(), QStringLiteral("invoice|all")), QList<qint64>({largest - 1}));
}

TEST_F(Numbering, examples)
{
    // The invoice and client patterns are set together, because an invoice pattern with `{client}`
    // takes its sample client number from the client pattern.
    struct Row
    {
        NumberedKind kind;
        QString pattern;
        QString clientPattern;
        QString expected;
    };
    // With 6 as last value and INV-2025-007 held, the first row skips to 008. In the second, the
    // sample client K-25-01 starts its own counter at 001. In the third, the client pattern is not
    // allowed for clients, so C-0001 stands in. The fourth shares the yearly counter, but
    // C-0001/007 is not held, so 007 stays. The last row numbers a client.
    const Row rows[] = {
        {NumberedKind::invoice, QStringLiteral("INV-{yyyy}-{###,y}"), QStringLiteral("C-{####}"),
            QStringLiteral("INV-2025-008")},
        {NumberedKind::invoice, QStringLiteral("{client}-{###,c}"), QStringLiteral("K-{yy}-{##}"),
            QStringLiteral("K-25-01-001")},
        {NumberedKind::invoice, QStringLiteral("{client}-{###,c}"), QStringLiteral("{client}"),
            QStringLiteral("C-0001-001")},
        {NumberedKind::invoice, QStringLiteral("{client}/{###,y}"), QStringLiteral("C-{####}"),
            QStringLiteral("C-0001/007")},
        {NumberedKind::client, QStringLiteral("C-{yyyy}-{###}"), QStringLiteral("C-{yyyy}-{###}"),
            QStringLiteral("C-2025-001")},
    };
    ::Numbering::setNextCounter(7, NumberedKind::invoice, kMarch7, nullptr, *m_business, kNumberingCalendar);
    document(DocumentKind::invoice, QStringLiteral("INV-2025-007"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pattern.toStdString());
        m_business->setInvoiceNumberFormat(row.pattern);
        m_business->setClientNumberFormat(row.clientPattern);
        const QList<qint64> before = lastValues(context(), QStringLiteral("invoice|y2025"));

        const QString example = ::Numbering::example(row.kind, kMarch7, *m_business, kNumberingCalendar);

        EXPECT_EQ(example, row.expected);
        // An example only shows what a number would look like, so the invoice sequence must be the
        // same before and after it.
        EXPECT_EQ(lastValues(context(), QStringLiteral("invoice|y2025")), before);
    }
}

TEST_F(Numbering, set_format_checks_and_stores_untrimmed)
{
    const std::optional<NumberFormatError> refused
        = setFormat(NumberedKind::client, QStringLiteral("{client}-{###}"), *m_business);
    const std::optional<NumberFormatError> accepted
        = setFormat(NumberedKind::quote, QStringLiteral(" A-{###} "), *m_business);

    // Refusal comes back as a value, not an exception, and leaves the stored pattern alone: the
    // client format is still the default. A client number cannot be built from a client number.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), NumberFormatError::Kind::clientNotAllowed);
    EXPECT_EQ(format(NumberedKind::client, *m_business), Business::defaultClientFormat());
    EXPECT_FALSE(accepted);
    // The spaces around the pattern belong to the stored text and are kept.
    EXPECT_EQ(format(NumberedKind::quote, *m_business), QStringLiteral(" A-{###} "));
}

TEST(NumberedKind, identities_titles_and_presets_parse)
{
    // Every id must lead back to its kind, and every preset must parse under the client rule of
    // its own kind, so that none offered in the list is refused when chosen.
    for (NumberedKind kind : allNumberedKinds) {
        SCOPED_TRACE(id(kind).toStdString());
        EXPECT_EQ(numberedKindFromRawValue(id(kind)), kind);
        EXPECT_FALSE(title(kind).isEmpty());
        for (const NumberPreset &preset : presets(kind))
            EXPECT_NO_THROW(NumberFormat(preset.pattern, allowsClient(kind)))
                << preset.title.toStdString();
    }
    // Raw values are matched with their exact case.
    EXPECT_EQ(numberedKindFromRawValue(u"creditnote"), std::nullopt);
    EXPECT_EQ(numbered(DocumentKind::invoice), NumberedKind::invoice);
    EXPECT_EQ(numbered(DocumentKind::quote), NumberedKind::quote);
    EXPECT_EQ(numbered(DocumentKind::creditNote), NumberedKind::creditNote);
    // Recurring documents are numbered as invoices, although the number on a recurring template
    // does not block an invoice in the table above.
    EXPECT_EQ(numbered(DocumentKind::recurring), NumberedKind::invoice);
    EXPECT_EQ(presets(NumberedKind::creditNote).at(0).pattern, QStringLiteral("CN-{yyyy}-{###,y}"));
    EXPECT_EQ(presets(NumberedKind::quote).at(2).pattern, QStringLiteral("Q-{####}"));
    EXPECT_EQ(presets(NumberedKind::client).at(1),
        (NumberPreset {QStringLiteral("Year and counter"), QStringLiteral("C-{yyyy}-{###}")}));
}

// An editing session reserves its number in a child context of the main context.
TEST_F(Numbering, reservation_in_a_child_context_follows_its_save_or_discard)
{
    Context session(context());
    const auto reserve = [&] {
        // The business is looked up in the session because numbering writes its sequence record
        // into the context of the business it is given. Passing m_business would reserve in the
        // main context at once.
        auto *business = static_cast<Business *>(session.existingObject(m_business->objectID()));
        return ::Numbering::assign(NumberedKind::invoice, kMarch7, nullptr, *business, kNumberingCalendar);
    };

    ASSERT_EQ(reserve(), QStringLiteral("INV-2025-001"));
    // Until the session is saved, the main context sees no reservation; after the rollback the
    // session has none either, and the same number is given out again.
    EXPECT_TRUE(lastValues(context(), QStringLiteral("invoice|y2025")).isEmpty());
    session.rollback();
    EXPECT_TRUE(lastValues(&session, QStringLiteral("invoice|y2025")).isEmpty());

    ASSERT_EQ(reserve(), QStringLiteral("INV-2025-001"));
    session.save();
    const QList<NumberSequence *> saved = context()->fetchAs<NumberSequence>(FetchRequest());
    // Exactly one record may arrive: the discarded reservation must leave none behind.
    ASSERT_EQ(saved.size(), 1);
    const NumberSequence *stored = m_store.saveAndReload(saved.first());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->lastValue(), 1);
    // After its save the session goes on from the stored 1.
    EXPECT_EQ(reserve(), QStringLiteral("INV-2025-002"));
}

// An unreadable table must not look like an empty one. If it did, the search would find no
// sequence or no holder and hand out 001 a second time.
TEST(NumberingStoreFailure, is_an_error_and_never_a_free_number)
{
    for (const char *table : {"NumberSequence", "Document"}) {
        SCOPED_TRACE(table);
        FailingStore store;
        Business *business = store.context()->insertNew<Business>();
        Context session(store.context());
        auto *sessionBusiness
            = static_cast<Business *>(session.existingObject(business->objectID()));
        // Broken only after the business exists in both contexts, so the failure comes from the
        // numbering calls and not from the setup.
        store.breakTable(table);

        // Runs in the main context and in its child, since a read in the child has to report the
        // failure as well.
        for (const Business *in : {static_cast<const Business *>(business),
                 static_cast<const Business *>(sessionBusiness)}) {
            EXPECT_EQ(failure([&] {
                (void)::Numbering::assign(NumberedKind::invoice, kMarch7, nullptr, *in, kNumberingCalendar);
            }),
                NumberingError::Kind::storeFailure);
            EXPECT_EQ(failure([&] {
                (void)::Numbering::example(NumberedKind::invoice, kMarch7, *in, kNumberingCalendar);
            }),
                NumberingError::Kind::storeFailure);
        }
        // Checked only for the sequence table, as client numbers are compared with clients and not
        // with documents.
        if (std::string_view(table) == "NumberSequence") {
            // Never a client without a number.
            EXPECT_EQ(failure([&] {
                (void)::Numbering::createClient(*sessionBusiness, kNumberingCalendar);
            }),
                NumberingError::Kind::storeFailure);
        }
        // A failed call leaves nothing half done in the session, neither a sequence record nor a
        // new client.
        EXPECT_FALSE(session.hasChanges());
    }
}

} // namespace
