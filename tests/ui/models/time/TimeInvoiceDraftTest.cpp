/*
 * Checks how a TimeInvoiceDraft turns finished time entries into invoice lines, a total and billed
 * seconds. The fixture keeps an in-memory store with one business, and its helper builds drafts
 * from candidate entries, an optional client, a currency code and a language under a fixed clock
 * and a Berlin calendar. Tables of rows cover the fallback of rate and currency and the rounding
 * of time. Other tests change the draft or the records after it is built and read the lines again.
 * The last one uses a store that stops being readable.
 */
#include "ui/models/time/TimeInvoiceDraft.h"

#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

const QTimeZone kInvoiceDraftBerlin("Europe/Berlin");
// Berlin is one hour ahead of UTC on this date, so the fixed clock stands at 11:00 UTC.
const QDateTime kInvoiceDraftNow
    = QDateTime(QDate(2026, 3, 10), QTime(12, 0), kInvoiceDraftBerlin).toUTC();

// Hours are Berlin wall time and the result is UTC: march(5, 9) is 08:00 UTC on 5 March.
QDateTime march(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), kInvoiceDraftBerlin).toUTC();
}

// A finished, billable entry of `seconds` from `start` (without a start it ends on 1 March).
TimeEntry *finishedEntry(Context *context, std::optional<QDateTime> start, int64_t seconds,
    Project *project = nullptr)
{
    auto *entry = context->insertNew<TimeEntry>();
    entry->setStart(start);
    // Without a start there is nothing to add the seconds to, so they are ignored and the end is a
    // fixed moment. The entry still counts as finished.
    entry->setEnd(start ? start->addSecs(seconds) : march(1, 8));
    entry->setProject(project);
    entry->setIsBillable(true);
    return entry;
}

Business *makeBusiness(Context *context)
{
    auto *business = context->insertNew<Business>();
    // Minor units are cents here, so 8000 is 80.00 EUR an hour. Tests without a client rate
    // compute with this figure.
    business->setHourlyRateMinorUnits(8000);
    business->setCurrencyCode(QStringLiteral("EUR"));
    // The country supplies the region of the draft's locale: with German as the language the test
    // below expects de_AT.
    business->setCountryCode(QStringLiteral("AT"));
    return business;
}

} // namespace

class TimeInvoiceDraftTest : public ::testing::Test
{
protected:
    // Leaving out the currency code lets the client's or the business's code apply, as the terms
    // table below shows. The business is always the fixture's, so a test that needs other business
    // settings changes that record before calling this.
    std::unique_ptr<TimeInvoiceDraft> draft(const QList<TimeEntry *> &candidates,
        Client *client = nullptr, const QString &currencyCode = {},
        DocumentLanguage language = DocumentLanguage::english)
    {
        return std::make_unique<TimeInvoiceDraft>(candidates, client, *business, language,
            currencyCode, [] { return kInvoiceDraftNow; },
            DayCalendar(QCalendar(), kInvoiceDraftBerlin));
    }

    // A rate of 0 or an empty code on the client means "not set", and the draft then takes the
    // business's value.
    Client *client(int64_t rate, const QString &currencyCode)
    {
        auto *record = store.insert<Client>();
        record->setHourlyRateMinorUnits(rate);
        record->setCurrencyCode(currencyCode);
        return record;
    }

    InMemoryStore store;
    // Must stay below the store: members are initialised in the order they are declared, and this
    // one needs the store's context.
    Business *business = makeBusiness(store.context());
};

struct InvoiceTermsRow
{
    // Becomes part of the test's name, so it must be unique in its table and hold just letters,
    // digits and underscores.
    const char *name;
    bool hasClient;
    int64_t clientRate;
    const char *clientCode;
    const char *givenCode;
    // This and the next field are what the draft must end up with; the fields above are what it is
    // given.
    int64_t rate;
    const char *currencyCode;
};

const InvoiceTermsRow kInvoiceTermsRows[] = {
    {"client_rate_0_takes_the_business_rate", true, 0, "usd", "", 8000, "usd"},
    {"client_rate_and_empty_code_take_the_business_currency", true, 12000, "", "", 12000, "EUR"},
    {"a_given_code_wins_over_the_client", true, 12000, "USD", "gbp", 12000, "gbp"},
    {"no_client_with_a_code_given", false, 0, "", "chf", 8000, "chf"},
    {"no_client_and_no_code", false, 0, "", "", 8000, "EUR"},
};

class TimeInvoiceDraftTerms : public TimeInvoiceDraftTest,
                              public ::testing::WithParamInterface<InvoiceTermsRow>
{ };

// Rate and currency are resolved separately: in the first row the rate falls back to the
// business's 8000 while the code still comes from the client. For the currency the given code
// comes first, then the client's, then the business's.
TEST_P(TimeInvoiceDraftTerms, rate_and_currency_fall_back_to_the_business)
{
    const InvoiceTermsRow &row = GetParam();
    Client *billed = row.hasClient
        ? client(row.clientRate, QString::fromLatin1(row.clientCode))
        : nullptr;

    const auto made = draft({}, billed, QString::fromLatin1(row.givenCode));

    EXPECT_EQ(made->hourlyRate(), row.rate);
    EXPECT_EQ(made->currencyCode(), QString::fromLatin1(row.currencyCode));
    // The draft keeps the code as it was typed, but amounts carry it in capitals: "usd" stays
    // "usd" in currencyCode() and is "USD" in money().
    EXPECT_EQ(made->money(150).currencyCode, QString::fromLatin1(row.currencyCode).toUpper());
    EXPECT_EQ(made->client(), billed);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeInvoiceDraftTerms, ::testing::ValuesIn(kInvoiceTermsRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimeInvoiceDraftTest, candidates_come_earliest_first_all_chosen_by_project)
{
    TimeEntry *late = finishedEntry(store.context(), march(5, 10), 600);
    TimeEntry *noStart = finishedEntry(store.context(), std::nullopt, 0);
    TimeEntry *tieFirst = finishedEntry(store.context(), march(5, 9), 600);
    TimeEntry *tieSecond = finishedEntry(store.context(), march(5, 9), 900);

    const auto made
        = draft({late, noStart, tieFirst, tieSecond}, nullptr, {}, DocumentLanguage::german);

    // The entry without a start comes first. The two that start at 9:00 keep the order they were
    // passed in, so the sort has to be stable, and the one from 10:00 moves from first to last.
    EXPECT_EQ(made->candidates(), QList<TimeEntry *>({noStart, tieFirst, tieSecond, late}));
    EXPECT_EQ(made->chosen(),
        QSet<QUuid>({late->id(), noStart->id(), tieFirst->id(), tieSecond->id()}));
    EXPECT_EQ(made->grouping(), TimeInvoicing::Grouping::byProject);
    EXPECT_EQ(made->locale().name(), u"de_AT");
    // Two drafts are told apart by id, even when they come from the same business.
    EXPECT_NE(made->id(), draft({})->id());
}

struct InvoiceRoundingRow
{
    const char *name;
    int16_t roundingMinutes;
    int64_t seconds;
    // Seconds expected after rounding up: with a step of 15 minutes (900 seconds), 420 becomes
    // 900, while 1800 is already two whole steps and stays. A step of 0 turns rounding off.
    int64_t billed;
};

const InvoiceRoundingRow kInvoiceRoundingRows[] = {
    {"seven_minutes_up_to_a_quarter", 15, 420, 900},
    {"an_exact_half_hour_stays", 15, 1800, 1800},
    {"no_step_keeps_the_seconds", 0, 450, 450},
};

class TimeInvoiceDraftRounding : public TimeInvoiceDraftTest,
                                 public ::testing::WithParamInterface<InvoiceRoundingRow>
{ };

TEST_P(TimeInvoiceDraftRounding, each_entry_is_rounded_up_to_the_business_step)
{
    const InvoiceRoundingRow &row = GetParam();
    business->setTimeRoundingMinutes(row.roundingMinutes);
    TimeEntry *entry = finishedEntry(store.context(), march(5, 9), row.seconds);

    const auto made = draft({entry});

    EXPECT_EQ(made->roundingMinutes(), row.roundingMinutes);
    EXPECT_EQ(made->billedSeconds(), row.billed);
    ASSERT_EQ(made->lines().size(), 1);
    // The quantity has to come from the rounded seconds, not the worked ones, or the line would
    // disagree with billedSeconds().
    EXPECT_EQ(made->lines().first().quantityThousandths, TimeMath::thousandthsOfHours(row.billed));
    EXPECT_EQ(made->total(), made->lines().first().amount());
}

INSTANTIATE_TEST_SUITE_P(Table, TimeInvoiceDraftRounding,
    ::testing::ValuesIn(kInvoiceRoundingRows),
    [](const auto &info) { return std::string(info.param.name); });

// Covers two ways to have nothing to bill: candidates that are all unticked, and no candidates at
// all. Neither may leave a line with a zero amount in any grouping.
TEST_F(TimeInvoiceDraftTest, nothing_ticked_bills_nothing_in_every_grouping)
{
    const auto unticked = draft({finishedEntry(store.context(), march(5, 9), 3600),
        finishedEntry(store.context(), march(6, 9), 3600)});
    unticked->setChosen({});
    const auto empty = draft({});

    for (TimeInvoicing::Grouping grouping : TimeInvoicing::allGroupings) {
        for (TimeInvoiceDraft *made : {unticked.get(), empty.get()}) {
            made->setGrouping(grouping);
            EXPECT_TRUE(made->lines().isEmpty()) << TimeInvoicing::rawValue(grouping).toStdString();
            EXPECT_EQ(made->total(), 0);
            EXPECT_EQ(made->billedSeconds(), 0);
        }
    }
    EXPECT_TRUE(empty->chosen().isEmpty());
}

TEST_F(TimeInvoiceDraftTest, grouping_and_rate_show_at_once_and_stay_in_the_draft)
{
    Client *billed = client(10000, QStringLiteral("EUR"));
    auto *website = store.insert<Project>();
    auto *shop = store.insert<Project>();
    const QList<TimeEntry *> entries = {finishedEntry(store.context(), march(5, 9), 3600, website),
        finishedEntry(store.context(), march(6, 9), 1800, shop)};
    const auto made = draft(entries, billed);
    QSignalSpy groupingSpy(made.get(), &TimeInvoiceDraft::groupingChanged);
    QSignalSpy rateSpy(made.get(), &TimeInvoiceDraft::hourlyRateChanged);
    ASSERT_EQ(made->lines().size(), 2);
    // One hour at 10000 plus half an hour at 10000 gives 10000 + 5000, on two lines because the
    // entries belong to two projects.
    EXPECT_EQ(made->total(), 15000);

    made->setGrouping(TimeInvoicing::Grouping::oneLine);
    made->setHourlyRate(20000);
    // Setting the same rate again must not signal, which is why the spy below counts one change
    // for two calls.
    made->setHourlyRate(20000);

    EXPECT_EQ(made->lines().size(), 1);
    // The same 1.5 hours at the new rate of 20000, now on a single line.
    EXPECT_EQ(made->total(), 30000);
    EXPECT_EQ(groupingSpy.count(), 1);
    EXPECT_EQ(rateSpy.count(), 1);
    EXPECT_EQ(billed->hourlyRateMinorUnits(), 10000);
    EXPECT_EQ(business->hourlyRateMinorUnits(), 8000);
    // A rate or grouping changed in one draft is written to neither the client nor the business,
    // so a new draft starts from the client's 10000 and by project again.
    const auto next = draft(entries, billed);
    EXPECT_EQ(next->hourlyRate(), 10000);
    EXPECT_EQ(next->grouping(), TimeInvoicing::Grouping::byProject);
    EXPECT_EQ(next->chosen().size(), 2);
}

TEST_F(TimeInvoiceDraftTest, overflowing_sums_stop_at_the_limit)
{
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    const QList<TimeEntry *> entries = {finishedEntry(store.context(), march(5, 9), 36000),
        finishedEntry(store.context(), march(6, 9), 36000)};
    TimeInvoiceDraft::Terms terms;
    terms.hourlyRate = max / 2;
    // A step of max / 60 minutes is 7 seconds short of the int64 limit, so one rounded entry still
    // fits but the sum of two doesn't. Priced at max / 2 an hour, the amounts pass the limit too.
    // Both sums must stop at max instead of wrapping to a negative number.
    terms.roundingMinutes = max / 60;

    TimeInvoiceDraft made(entries, terms, [] { return kInvoiceDraftNow; },
        DayCalendar(QCalendar(), kInvoiceDraftBerlin));
    made.setGrouping(TimeInvoicing::Grouping::eachEntry);

    EXPECT_EQ(made.total(), max);
    EXPECT_EQ(made.billedSeconds(), max);
}

// The draft outlives changes to its records. Here they change after it was built, so it must leave
// out the deleted and the invoiced entry when its lines are read, and give no client once that
// record is deleted.
TEST_F(TimeInvoiceDraftTest, entries_billed_or_deleted_elsewhere_drop_out)
{
    Client *billed = client(0, {});
    TimeEntry *kept = finishedEntry(store.context(), march(5, 9), 3600);
    TimeEntry *deleted = finishedEntry(store.context(), march(6, 9), 3600);
    TimeEntry *invoiced = finishedEntry(store.context(), march(7, 9), 3600);
    const auto made = draft({kept, deleted, invoiced}, billed);

    store.context()->deleteObject(deleted);
    invoiced->setInvoiceID(QUuid::createUuid());
    store.context()->deleteObject(billed);

    made->setGrouping(TimeInvoicing::Grouping::eachEntry);
    // Stops the test here if the count is wrong, since first() may not be called on an empty list.
    ASSERT_EQ(made->lines().size(), 1);
    EXPECT_EQ(made->lines().first().entryIDs, QList<QUuid>({kept->id()}));
    EXPECT_EQ(made->billedSeconds(), 3600);
    EXPECT_EQ(made->client(), nullptr);
}

TEST(TimeInvoiceDraftFailingStore, an_unreadable_store_gives_no_lines_and_its_message)
{
    FailingStore failing;
    Business *business = makeBusiness(failing.context());
    auto *website = failing.context()->insertNew<Project>();
    website->setName(QStringLiteral("Website"));
    TimeEntry *entry = finishedEntry(failing.context(), march(5, 9), 3600, website);
    failing.context()->save();
    // The order matters: the records are saved while the table still works, then refreshed so that
    // the project has to be read from the store again, and the table is broken after that.
    failing.context()->refreshAllObjects();
    failing.breakTable("Project");

    TimeInvoiceDraft made({entry}, nullptr, *business, DocumentLanguage::english, {},
        [] { return kInvoiceDraftNow; }, DayCalendar(QCalendar(), kInvoiceDraftBerlin));

    EXPECT_TRUE(made.lines().isEmpty());
    EXPECT_EQ(made.total(), 0);
    // A failed read must not pass for an invoice with nothing on it: the empty lines come with a
    // message.
    EXPECT_FALSE(made.failure().isEmpty());
}
