/*
 * Checks the document filter: the date ranges behind its periods, which documents it lets through,
 * the sums per currency, and its storage in a saved view. Ranges are computed in the Berlin
 * calendar and tested by table. Matching tests go through a fixture that asks the filter about
 * both the record and its list row. Sums are likewise compared between records and rows. The last
 * test pins the status choices offered for each kind of document.
 */
#include "core/documents/DocumentFilter.h"

#include "core/model/Project.h"
#include "core/model/SavedView.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <limits>

#include <ostream>

using DocumentTesting::at;
using Period = DocumentFilter::Period;
using Status = DocumentFilter::Status;

// The end is exclusive: it is the first instant of the next period, so neighbouring periods share
// a boundary without overlapping.
struct RangeRow
{
    const char *name;
    Period period;
    QDateTime today;
    QDateTime start;
    QDateTime end;
};

class DocumentFilterRange : public ::testing::TestWithParam<RangeRow>
{
};

TEST_P(DocumentFilterRange, cuts_periods_in_the_calendar)
{
    const RangeRow &row = GetParam();

    const std::optional<DocumentFilter::Range> range
        = DocumentFilter::range(row.period, row.today, DocumentTesting::berlinCalendar());

    // Must be a fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, row.start);
    EXPECT_EQ(range->end, row.end);
}

// The previous month or quarter has to step back over the year: from January 2025, last quarter
// runs from 1 October 2024 to 1 January 2025. The March row starts in winter time and ends in
// summer time, yet both bounds are local midnights.
const RangeRow kRangeRows[] = {
    {"this_quarter_in_may", Period::thisQuarter, at(2025, 5, 15), at(2025, 4, 1, 0, 0),
        at(2025, 7, 1, 0, 0)},
    {"last_quarter_in_may", Period::lastQuarter, at(2025, 5, 15), at(2025, 1, 1, 0, 0),
        at(2025, 4, 1, 0, 0)},
    {"last_month_in_january", Period::lastMonth, at(2025, 1, 10), at(2024, 12, 1, 0, 0),
        at(2025, 1, 1, 0, 0)},
    {"last_quarter_in_january", Period::lastQuarter, at(2025, 1, 10), at(2024, 10, 1, 0, 0),
        at(2025, 1, 1, 0, 0)},
    {"this_month_spans_the_spring_change", Period::thisMonth, at(2025, 3, 31, 23, 59),
        at(2025, 3, 1, 0, 0), at(2025, 4, 1, 0, 0)},
    // 00:30 on 1 April in Berlin is still 31 March in UTC.
    {"this_month_just_after_midnight", Period::thisMonth, at(2025, 4, 1, 0, 30),
        at(2025, 4, 1, 0, 0), at(2025, 5, 1, 0, 0)},
    {"this_quarter_on_its_last_day", Period::thisQuarter, at(2025, 12, 31, 23, 0),
        at(2025, 10, 1, 0, 0), at(2026, 1, 1, 0, 0)},
    {"this_year", Period::thisYear, at(2024, 2, 29), at(2024, 1, 1, 0, 0), at(2025, 1, 1, 0, 0)},
    {"last_year_on_new_years_day", Period::lastYear, at(2025, 1, 1, 0, 5), at(2024, 1, 1, 0, 0),
        at(2025, 1, 1, 0, 0)},
};

INSTANTIATE_TEST_SUITE_P(Table, DocumentFilterRange, ::testing::ValuesIn(kRangeRows),
    [](const auto &info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture for each test, so every test starts with its own store and the
// same fixed today.
class DocumentFilterTest : public ::testing::Test
{
protected:
    // The record's answer, after checking that the list's row of it gets the same one.
    [[nodiscard]] bool passes(const DocumentFilter &filter, const Document *document) const
    {
        const bool matches = filter.matches(*document, kToday, DocumentTesting::berlinCalendar());
        EXPECT_EQ(filter.matches(DocumentTesting::rowOf(*document), kToday,
                      DocumentTesting::berlinCalendar()),
            matches);
        return matches;
    }

    // Gives the document a total of 10000 minor units, the base figure for the sums and partial
    // payments below.
    Document *sent(DocumentKind kind)
    {
        Document *document = store.document(kind, DocumentStatus::sent);
        document->setCachedTotalMinorUnits(10000);
        return document;
    }

    // Lies in the second quarter, so 1 May is past and thisQuarter runs from 1 April up to 1 July.
    const QDateTime kToday = at(2025, 5, 15);
    DocumentStore store;
};

TEST_F(DocumentFilterTest, the_empty_filter_passes_every_document)
{
    Document *undated = store.document(DocumentKind::invoice, DocumentStatus::draft);
    // A document without an issue date falls outside any period, so passing here shows that the
    // empty filter does not look at dates.
    undated->setIssueDate(std::nullopt);

    EXPECT_TRUE(DocumentFilter().isEmpty());
    EXPECT_TRUE(passes(DocumentFilter(), undated));
    EXPECT_FALSE(DocumentFilter {.tag = QStringLiteral("x")}.isEmpty());
}

// The filter works on the refined status, not the stored one. Four of these documents are stored
// as sent, yet the quote valid until 1 May counts as expired and is no longer open. Overdue and
// partly paid invoices stay open because money is still owed.
TEST_F(DocumentFilterTest, open_means_sent_quotes_and_unpaid_invoices)
{
    Document *quote = sent(DocumentKind::quote);
    Document *expired = sent(DocumentKind::quote);
    expired->setValidUntil(at(2025, 5, 1));
    Document *overdue = sent(DocumentKind::invoice);
    overdue->setDueDate(at(2025, 5, 1));
    Document *partlyPaid = sent(DocumentKind::invoice);
    partlyPaid->setCachedPaidMinorUnits(4000);
    Document *paid = store.document(DocumentKind::invoice, DocumentStatus::paid);
    Document *draft = store.document(DocumentKind::invoice, DocumentStatus::draft);
    const DocumentFilter open {.status = Status::open};

    EXPECT_TRUE(passes(open, quote));
    EXPECT_FALSE(passes(open, expired));
    EXPECT_TRUE(passes(open, overdue));
    EXPECT_TRUE(passes(open, partlyPaid));
    EXPECT_FALSE(passes(open, paid));
    EXPECT_FALSE(passes(open, draft));
    EXPECT_TRUE(passes({.status = Status::overdue}, overdue));
    EXPECT_FALSE(passes({.status = Status::overdue}, partlyPaid));
    EXPECT_TRUE(passes({.status = Status::expired}, expired));
    EXPECT_TRUE(passes({.status = Status::drafts}, draft));
}

TEST_F(DocumentFilterTest, periods_include_their_start_and_exclude_their_end)
{
    const DocumentFilter thisQuarter {.period = Period::thisQuarter};
    // The two pairs around 1 April and 1 July differ by one minute each and so pin both edges. A
    // missing date never falls in a period.
    const QList<std::pair<std::optional<QDateTime>, bool>> table = {
        {at(2025, 4, 1, 0, 0), true},
        {at(2025, 6, 30, 23, 59), true},
        {at(2025, 7, 1, 0, 0), false},
        {at(2025, 3, 31, 23, 59), false},
        {std::nullopt, false},
    };

    for (const auto &[issued, expected] : table) {
        Document *document = store.document(DocumentKind::invoice, DocumentStatus::draft);
        document->setIssueDate(issued);
        EXPECT_EQ(passes(thisQuarter, document), expected)
            << (issued ? issued->toString(Qt::ISODate).toStdString() : "no date");
    }
}

TEST_F(DocumentFilterTest, matches_projects_and_tags)
{
    Project *garden = store.context()->insertNew<Project>();
    Document *inGarden = store.document(DocumentKind::invoice, DocumentStatus::draft);
    inGarden->setProject(garden);
    inGarden->setTags(QStringLiteral("design, web"));
    Document *shouting = store.document(DocumentKind::invoice, DocumentStatus::draft);
    shouting->setTags(QStringLiteral("DESIGN"));
    Document *longer = store.document(DocumentKind::invoice, DocumentStatus::draft);
    longer->setTags(QStringLiteral("webdesign"));
    // Tags are compared whole and without regard to case: "Design" finds "DESIGN" and one entry of
    // the list "design, web", but not "webdesign".
    const DocumentFilter design {.tag = QStringLiteral("Design")};
    const DocumentFilter project {.projectID = garden->uuid()};

    EXPECT_TRUE(passes(design, inGarden));
    EXPECT_TRUE(passes(design, shouting));
    EXPECT_FALSE(passes(design, longer));
    EXPECT_TRUE(passes(project, inGarden));
    EXPECT_FALSE(passes(project, shouting));
}

// Amounts due count sent invoices only, while totals take every document whatever its kind or
// status. Each currency keeps its own sum, as nothing is converted.
TEST_F(DocumentFilterTest, sums_amounts_due_of_sent_invoices_per_currency)
{
    Document *euros = sent(DocumentKind::invoice);
    euros->setCachedPaidMinorUnits(3000);
    euros->setCachedLateFeesMinorUnits(500);
    Document *dollars = sent(DocumentKind::invoice);
    dollars->setCurrencyCode(QStringLiteral("USD"));
    dollars->setCachedTotalMinorUnits(5000);
    Document *overpaid = sent(DocumentKind::invoice);
    overpaid->setCachedPaidMinorUnits(12000);
    Document *paid = store.document(DocumentKind::invoice, DocumentStatus::paid);
    paid->setCachedTotalMinorUnits(800);
    Document *quote = sent(DocumentKind::quote);
    Document *creditNote = sent(DocumentKind::creditNote);
    Document *francs = store.document(DocumentKind::invoice, DocumentStatus::draft);
    francs->setCurrencyCode(QStringLiteral("CHF"));
    francs->setCachedTotalMinorUnits(500);
    const QList<Document *> all {euros, dollars, overpaid, paid, quote, creditNote, francs};

    const QHash<QString, int64_t> due = DocumentFilter::amountsDue(all);
    const QHash<QString, int64_t> totals = DocumentFilter::totals(all);

    // The first invoice owes 10000 + 500 - 3000 = 7500. The overpaid one counts as zero; its -2000
    // would otherwise lower the euro sum to 5500. CHF has no entry because its only document is a
    // draft.
    EXPECT_EQ(due, (QHash<QString, int64_t> {{"EUR", 7500}, {"USD", 5000}}));
    // Four euro documents of 10000 and the paid one of 800. The credit note is added, not
    // subtracted, and late fees and payments play no part.
    EXPECT_EQ(
        totals, (QHash<QString, int64_t> {{"EUR", 4 * 10000 + 800}, {"USD", 5000}, {"CHF", 500}}));
    EXPECT_TRUE(DocumentFilter::amountsDue(QList<Document *>()).isEmpty());
    QList<DocumentRow> rows;
    for (const Document *document : all)
        rows.append(DocumentTesting::rowOf(*document));
    EXPECT_EQ(DocumentFilter::amountsDue(rows), due);
    EXPECT_EQ(DocumentFilter::totals(rows), totals);
}

TEST_F(DocumentFilterTest, sums_saturate_instead_of_wrapping)
{
    // Each amount fits by itself, so the overflow can arise only when the two are added.
    constexpr int64_t huge = std::numeric_limits<int64_t>::max() - 10;
    Document *first = sent(DocumentKind::invoice);
    first->setCachedTotalMinorUnits(huge);
    Document *second = sent(DocumentKind::invoice);
    second->setCachedTotalMinorUnits(huge);
    const QList<DocumentRow> rows {DocumentTesting::rowOf(*first), DocumentTesting::rowOf(*second)};

    EXPECT_EQ(DocumentFilter::totals(rows).value(QStringLiteral("EUR")),
        std::numeric_limits<int64_t>::max());
    EXPECT_EQ(DocumentFilter::amountsDue(rows).value(QStringLiteral("EUR")),
        std::numeric_limits<int64_t>::max());
}

TEST_F(DocumentFilterTest, a_saved_view_stores_the_filter_field_by_field)
{
    SavedView *view = store.context()->insertNew<SavedView>();
    view->setName(QStringLiteral("Open work"));
    // Fields are given in the order status, period, project, tag. All four are set so that a field
    // lost in storing shows up in the comparison below.
    const DocumentFilter filter {
        Status::overdue, Period::lastQuarter, QUuid::createUuid(), QStringLiteral("web")};

    filter.store(*view);

    EXPECT_EQ(view->status(), QStringLiteral("overdue"));
    EXPECT_EQ(view->period(), QStringLiteral("lastQuarter"));
    EXPECT_EQ(DocumentFilter::reading(*view), filter);
    // Storing a filter leaves the view's own name alone.
    EXPECT_EQ(view->name(), QStringLiteral("Open work"));

    // Storing an empty filter has to overwrite the earlier choices, including the project, or the
    // view would keep filtering by it.
    DocumentFilter {}.store(*view);
    EXPECT_TRUE(view->projectID().isNull());
    // A name that matches no status and a missing period both read as no restriction, so such a
    // view opens showing everything.
    view->setStatus(QStringLiteral("someday"));
    view->setPeriod(QString());
    EXPECT_TRUE(DocumentFilter::reading(*view).isEmpty());
}

TEST(DocumentFilter, offers_the_quote_choices_or_the_invoice_ones)
{
    // The order matters too, since the lists are compared element by element.
    const QList<Status> invoices {
        Status::all, Status::drafts, Status::open, Status::overdue, Status::paid};

    EXPECT_EQ(DocumentFilter::choices(DocumentKind::invoice), invoices);
    EXPECT_EQ(DocumentFilter::choices(DocumentKind::creditNote), invoices);
    EXPECT_EQ(DocumentFilter::choices(DocumentKind::recurring), invoices);
    EXPECT_EQ(DocumentFilter::choices(DocumentKind::quote),
        QList<Status>({Status::all, Status::drafts, Status::open, Status::accepted,
            Status::declined, Status::expired}));
    // The period without limits has no start or end to return, which is why the range is optional.
    EXPECT_EQ(DocumentFilter::range(
                  Period::all, QDateTime::currentDateTimeUtc(), DocumentTesting::berlinCalendar()),
        std::nullopt);
}
