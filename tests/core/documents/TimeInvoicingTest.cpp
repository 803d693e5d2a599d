/*
 * Checks how a list of time entries becomes invoice lines, each with a title, details, a quantity
 * in thousandths of an hour, an hourly rate and the ids of the entries it bills. The fixture puts
 * projects and entries into an in-memory store, and a test assigns the entries to a shared list
 * before it calls the helper that passes them on with a fixed rate and Berlin time. The tests then
 * compare the three groupings: a line per entry, per project, or one for all. Order, rounding, day
 * and text direction are covered, as are the entries that must be left out.
 */
#include "core/documents/TimeInvoicing.h"

#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Zone in which an entry's day is read when its date is written into the details; the records
// themselves hold UTC.
const QTimeZone kTimeInvoicingBerlin("Europe/Berlin");
// Default locale of the tests, the source of dates such as "Mar 5, 2025" in the expected details.
const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);

// An instant given in Berlin wall-clock time, stored in UTC as records hold it.
QDateTime berlinTimeInvoicing(int day, int hour, int minute, int second = 0)
{
    // The conversion can move the date: 00:30 on 5 March in Berlin is stored as 23:30 on 4 March
    // in UTC. Billing has to convert back to name the right day.
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), kTimeInvoicingBerlin).toUTC();
}

} // namespace

// GoogleTest builds a new fixture for each test, so records and entries from one test do not reach
// the next.
class TimeInvoicingTest : public ::testing::Test
{
protected:
    Project *project(const QString &name)
    {
        auto *record = store.insert<Project>();
        record->setName(name);
        return record;
    }

    // A null project is allowed and stands for work outside any project. An entry made here has an
    // end, so a test that needs a running one clears the end afterwards.
    TimeEntry *entry(
        const QString &note, Project *project, std::optional<QDateTime> start, int64_t seconds)
    {
        auto *record = store.insert<TimeEntry>();
        record->setNote(note);
        record->setProject(project);
        record->setStart(start);
        // Without a start there is nothing to add the seconds to, so they are ignored and a fixed
        // end is set. That keeps the entry finished, with its start as the one thing missing.
        record->setEnd(start ? start->addSecs(seconds) : berlinTimeInvoicing(1, 8, 0));
        return record;
    }

    // Reads the entries list at the time of the call, so a test has to fill it first. The rate is
    // fixed at 8000 minor units an hour, and a rounding of 0 minutes bills the exact duration.
    QList<TimeInvoicing::Line> lines(TimeInvoicing::Grouping grouping, int64_t roundingMinutes,
        DocumentLanguage language = DocumentLanguage::english,
        const QLocale &locale = kUnitedStates)
    {
        return TimeInvoicing::lines(
            entries, grouping, 8000, roundingMinutes, language, locale, kTimeInvoicingBerlin);
    }

    InMemoryStore store;
    // Order matters here, since it settles ties between equal starts. Null pointers and deleted
    // records may be put in as well, to show that they are skipped.
    QList<TimeEntry *> entries;
};

TEST_F(TimeInvoicingTest, each_entry_line_titled_by_its_note_with_date_and_project_details)
{
    // 4800 seconds are 80 minutes, which a 15 minute step raises to 90. That is 1500 thousandths
    // of an hour, and at 8000 an hour it comes to 12000.
    TimeEntry *homepage = entry(QStringLiteral("Homepage layout"),
        project(QStringLiteral("Website")), berlinTimeInvoicing(5, 9, 0), 4800);
    entries = {homepage};

    const QList<TimeInvoicing::Line> result = lines(TimeInvoicing::Grouping::eachEntry, 15);

    const TimeInvoicing::Line expected {QStringLiteral("Homepage layout"),
        QStringLiteral("Mar 5, 2025 \u00b7 Website"), 1500, 8000, {homepage->id()}};
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.first(), expected);
    EXPECT_EQ(result.first().amount(), 12000);
}

TEST_F(TimeInvoicingTest, each_entry_falls_back_to_the_project_then_the_work_title)
{
    // The spaces and the tab around the name must be gone from the title, which is expected as
    // plain "Website".
    Project *website = project(QStringLiteral("  Website\t"));
    // The second entry starts at 23:30 UTC on 4 March, so a date taken without the zone would read
    // Mar 4 instead of Mar 5.
    entries = {
        entry(QString(), website, berlinTimeInvoicing(3, 9, 0), 600),
        entry(QString(), nullptr, berlinTimeInvoicing(5, 0, 30), 600),
    };

    const QList<TimeInvoicing::Line> english = lines(TimeInvoicing::Grouping::eachEntry, 0);
    // Language and locale are separate arguments: the first picks the fallback title "Leistungen",
    // the second the date form 05.03.2025.
    const QList<TimeInvoicing::Line> german = lines(TimeInvoicing::Grouping::eachEntry, 0,
        DocumentLanguage::german, QLocale(QLocale::German, QLocale::Germany));

    ASSERT_EQ(english.size(), 2);
    EXPECT_EQ(english[0].title, QStringLiteral("Website"));
    EXPECT_EQ(english[0].details, QStringLiteral("Mar 3, 2025")) << "no note: no project detail";
    EXPECT_EQ(english[1].title, QStringLiteral("Work"));
    EXPECT_EQ(english[1].details, QStringLiteral("Mar 5, 2025")) << "the day in the given zone";
    ASSERT_EQ(german.size(), 2);
    EXPECT_EQ(german[1].title, QStringLiteral("Leistungen"));
    EXPECT_EQ(german[1].details, QStringLiteral("05.03.2025"));
}

// "First appearance" is meant after sorting by start, not in the order of the input list. Entries
// without a project form a group of their own under the work title.
TEST_F(TimeInvoicingTest, by_project_lines_follow_the_first_appearance_of_each_project)
{
    // B is the project with the earlier entry, 3 March against 4 March for A, so sorting the lines
    // by name would fail this test.
    Project *b = project(QStringLiteral("B"));
    Project *a = project(QStringLiteral("A"));
    TimeEntry *bFirst = entry(QStringLiteral("Layout"), b, berlinTimeInvoicing(3, 9, 0), 3600);
    TimeEntry *a1 = entry(QString(), a, berlinTimeInvoicing(4, 9, 0), 1800);
    TimeEntry *none = entry(QStringLiteral("Call"), nullptr, berlinTimeInvoicing(1, 9, 0), 60);
    TimeEntry *bSecond = entry(QString(), b, berlinTimeInvoicing(6, 9, 0), 60);
    // The entry without a project comes last here but started first, on 1 March, so its line has
    // to lead the result.
    entries = {bFirst, a1, bSecond, none};

    const QList<TimeInvoicing::Line> result = lines(TimeInvoicing::Grouping::byProject, 15);

    // Each entry is rounded to 15 minutes before its group is summed: B has 1:00 and 0:15, giving
    // 1250 thousandths. Its second entry is later than the one of A and still joins the line of B.
    const QList<TimeInvoicing::Line> expected {
        {QStringLiteral("Work"), QStringLiteral("- Mar 1, 2025: Call (0:15 h)"), 250, 8000,
            {none->id()}},
        {QStringLiteral("B"),
            QStringLiteral("- Mar 3, 2025: Layout (1:00 h)\n- Mar 6, 2025 (0:15 h)"), 1250, 8000,
            {bFirst->id(), bSecond->id()}},
        {QStringLiteral("A"), QStringLiteral("- Mar 4, 2025 (0:30 h)"), 500, 8000, {a1->id()}},
    };
    EXPECT_EQ(result, expected);
}

// Three entries of 60 seconds become 15 minutes each, so 45 minutes or 750 thousandths. Summing
// first would give 180 seconds, one step and only 250.
TEST_F(TimeInvoicingTest, one_line_rounds_each_entry_before_summing)
{
    Project *website = project(QStringLiteral("Website"));
    Project *shop = project(QStringLiteral("Shop"));
    // The starts are 11:00, 9:00 and 10:00, out of order on purpose: both the details and the
    // entry ids have to come back sorted by start.
    entries = {
        entry(QStringLiteral("Fix"), shop, berlinTimeInvoicing(5, 11, 0), 60),
        entry(QStringLiteral("Layout"), website, berlinTimeInvoicing(5, 9, 0), 60),
        entry(QString(), nullptr, berlinTimeInvoicing(5, 10, 0), 60),
    };

    const QList<TimeInvoicing::Line> result = lines(TimeInvoicing::Grouping::oneLine, 15);

    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].title, QStringLiteral("Work"));
    EXPECT_EQ(result[0].details,
        QStringLiteral("- Mar 5, 2025: Website: Layout (0:15 h)\n"
                       "- Mar 5, 2025 (0:15 h)\n"
                       "- Mar 5, 2025: Shop: Fix (0:15 h)"));
    EXPECT_EQ(result[0].quantityThousandths, 750);
    // The ids follow the same order as the details, so the second entry of the input comes first.
    EXPECT_EQ(
        result[0].entryIDs, QList<QUuid>({entries[1]->id(), entries[2]->id(), entries[0]->id()}));
}

namespace {

// A note and a project of right-to-left letters billed in one grouping, and the line's title
// and details.
struct RightToLeftRow
{
    // Becomes the suffix of the test name, where GoogleTest accepts only letters, digits and
    // underscores and wants each name once.
    const char *name;
    TimeInvoicing::Grouping grouping;
    QLocale locale;
    QString title;
    QString details;
};

// GoogleTest finds this through the namespace of its argument and prints a failing row by name
// instead of by its raw content.
void PrintTo(const RightToLeftRow &row, std::ostream *out)
{
    *out << row.name;
}

// The table below copies these two strings while it is being initialised, so they have to be
// defined above it in the file.
const QString kNote = u"עיצוב דף הבית"_qs;
const QString kStudio = u"סטודיו עיצוב ירושלים"_qs;

// Wraps text in the Unicode characters FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, so its
// direction is worked out alone and does not affect the text around it.
QString isolatedPart(const QString &text)
{
    return u"\u2068"_qs + text + u"\u2069"_qs;
}

// The rows are billed without rounding, so 4800 seconds appear as 1:20 h. Isolates are expected in
// details but not in titles, even where the title is the same right-to-left name.
const RightToLeftRow kRightToLeft[] = {
    {"each_entry_after_a_date_of_digits", TimeInvoicing::Grouping::eachEntry,
        QLocale(QLocale::German, QLocale::Germany), kNote,
        u"05.03.2025 \u00b7 "_qs + isolatedPart(kStudio)},
    {"by_project", TimeInvoicing::Grouping::byProject, kUnitedStates, kStudio,
        u"- Mar 5, 2025: "_qs + isolatedPart(kNote) + u" (1:20 h)"_qs},
    {"one_line_project_beside_note", TimeInvoicing::Grouping::oneLine, kUnitedStates,
        u"Work"_qs,
        u"- Mar 5, 2025: "_qs + isolatedPart(kStudio) + u": "_qs + isolatedPart(kNote)
            + u" (1:20 h)"_qs},
};

// Adds the row parameter to the fixture, so TEST_P can use the store and helpers above.
class TimeInvoicingRightToLeft : public TimeInvoicingTest,
                                 public ::testing::WithParamInterface<RightToLeftRow>
{
};

} // namespace

// The details join the date, the project, the note and the hours: the project and the note are
// isolated there, so that right-to-left names keep the line's order (a date of digits first
// turned the whole line right-to-left, and a project beside a note swapped places with it). A
// title is one name alone and stays as written.
TEST_P(TimeInvoicingRightToLeft, details_isolate_the_project_and_the_note)
{
    const RightToLeftRow &row = GetParam();
    entries = {entry(kNote, project(kStudio), berlinTimeInvoicing(5, 9, 0), 4800)};

    // The language stays English for the German row too, so its 05.03.2025 comes from the locale
    // alone.
    const QList<TimeInvoicing::Line> result
        = lines(row.grouping, 0, DocumentLanguage::english, row.locale);

    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].title, row.title);
    EXPECT_EQ(result[0].details, row.details);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeInvoicingRightToLeft, ::testing::ValuesIn(kRightToLeft),
    [](const auto &info) { return std::string(info.param.name); });

// One second is 0.28 thousandths and rounds to 0, two are 0.56 and round to 1, and 4799 are
// 1333.06 and round to 1333.
TEST_F(TimeInvoicingTest, without_rounding_quantities_are_the_nearest_thousandth)
{
    const struct
    {
        int64_t seconds;
        int64_t quantity;
    } rows[] = {{1, 0}, {2, 1}, {5400, 1500}, {4799, 1333}};

    for (const auto &row : rows) {
        entries = {entry(QString(), nullptr, berlinTimeInvoicing(5, 9, 0), row.seconds)};
        const QList<TimeInvoicing::Line> result = lines(TimeInvoicing::Grouping::oneLine, 0);
        // An entry of one second still makes a line, although its quantity is 0.
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result[0].quantityThousandths, row.quantity) << row.seconds;
    }
}

// The two ties share a start of 9:00 and must keep their input order, which needs a stable sort.
TEST_F(TimeInvoicingTest, entries_sort_by_start_with_missing_starts_first_and_ties_in_input_order)
{
    TimeEntry *later = entry(QStringLiteral("later"), nullptr, berlinTimeInvoicing(5, 10, 0), 60);
    TimeEntry *tieFirst = entry(QStringLiteral("tie 1"), nullptr, berlinTimeInvoicing(5, 9, 0), 60);
    TimeEntry *tieSecond = entry(QStringLiteral("tie 2"), nullptr, berlinTimeInvoicing(5, 9, 0), 60);
    TimeEntry *noStart = entry(QStringLiteral("no start"), nullptr, std::nullopt, 0);
    entries = {later, tieFirst, tieSecond, noStart};

    const QList<TimeInvoicing::Line> result = lines(TimeInvoicing::Grouping::eachEntry, 0);

    QStringList titles;
    for (const TimeInvoicing::Line &line : result)
        titles.append(line.title);
    EXPECT_EQ(titles,
        QStringList({QStringLiteral("no start"), QStringLiteral("tie 1"), QStringLiteral("tie 2"),
            QStringLiteral("later")}));
    // With neither start nor project there is nothing to write, so the details are empty. The
    // entry has an end, yet without a start its duration counts as 0.
    EXPECT_EQ(result[0].details, QString());
    EXPECT_EQ(result[0].quantityThousandths, 0);
}

// An entry is left out if it is still running, marked not billable, already on an invoice, deleted
// or null.
TEST_F(TimeInvoicingTest, only_entries_billable_now_become_lines)
{
    TimeEntry *billable = entry(QStringLiteral("billable"), nullptr, berlinTimeInvoicing(5, 8, 0), 3600);
    TimeEntry *running = entry(QStringLiteral("running"), nullptr, berlinTimeInvoicing(5, 9, 0), 0);
    running->setEnd(std::nullopt);
    TimeEntry *notBillable = entry(QStringLiteral("not billable"), nullptr, berlinTimeInvoicing(5, 10, 0), 60);
    notBillable->setIsBillable(false);
    TimeEntry *billed = entry(QStringLiteral("billed"), nullptr, berlinTimeInvoicing(5, 11, 0), 60);
    billed->setInvoiceID(RecordTesting::uuid(1));
    TimeEntry *deleted = entry(QStringLiteral("deleted"), nullptr, berlinTimeInvoicing(5, 12, 0), 60);
    store.context()->deleteObject(deleted);
    // The billable entry sits in the middle, so skipping has to work on both sides of it, and the
    // null pointer must not be dereferenced.
    entries = {running, notBillable, billable, billed, deleted, nullptr};

    for (TimeInvoicing::Grouping grouping : TimeInvoicing::allGroupings) {
        SCOPED_TRACE(TimeInvoicing::rawValue(grouping).toStdString());
        const QList<TimeInvoicing::Line> result = lines(grouping, 0);
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result[0].entryIDs, QList<QUuid>({billable->id()}));
        EXPECT_EQ(result[0].quantityThousandths, 1000);
    }
    // With nothing left to bill, even the one-line grouping gives no line rather than one with a
    // quantity of 0.
    entries = {running, notBillable, billed};
    EXPECT_TRUE(lines(TimeInvoicing::Grouping::oneLine, 0).isEmpty());
}

TEST(TimeInvoicing, no_entries_give_no_lines_for_every_grouping)
{
    for (TimeInvoicing::Grouping grouping : TimeInvoicing::allGroupings) {
        EXPECT_TRUE(TimeInvoicing::lines(
            {}, grouping, 8000, 15, DocumentLanguage::english, kUnitedStates, kTimeInvoicingBerlin)
                        .isEmpty());
    }
}

TEST(TimeInvoicing, groupings_round_trip_their_raw_values_and_have_titles)
{
    const struct
    {
        TimeInvoicing::Grouping grouping;
        const char *raw;
        const char *title;
    } rows[] = {
        {TimeInvoicing::Grouping::eachEntry, "eachEntry", "A line for each entry"},
        {TimeInvoicing::Grouping::byProject, "byProject", "A line for each project"},
        {TimeInvoicing::Grouping::oneLine, "oneLine", "One line"},
    };

    // Fails when a grouping is added without a row here, and stops the test before the loop could
    // index past the end of the shorter list.
    ASSERT_EQ(std::size(rows), TimeInvoicing::allGroupings.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(TimeInvoicing::allGroupings[i], rows[i].grouping);
        EXPECT_EQ(TimeInvoicing::rawValue(rows[i].grouping), QLatin1String(rows[i].raw));
        EXPECT_EQ(TimeInvoicing::groupingFromRawValue(QString::fromLatin1(rows[i].raw)),
            rows[i].grouping);
        EXPECT_EQ(TimeInvoicing::title(rows[i].grouping), QLatin1String(rows[i].title));
    }
    // Raw values are matched by exact case, and an unknown one gives no grouping instead of a
    // default.
    EXPECT_EQ(TimeInvoicing::groupingFromRawValue(u"EachEntry"), std::nullopt);
}

TEST(TimeInvoicing, work_titles_per_document_language)
{
    // The titles stand in the order of allDocumentLanguages, so a language added or moved there
    // needs the same change here.
    const QStringList expected {QStringLiteral("Work"), QStringLiteral("Leistungen"),
        QStringLiteral("Prestations"), QStringLiteral("Servicios"), QStringLiteral("Werkzaamheden"),
        QStringLiteral("Prestazioni")};

    QStringList titles;
    for (DocumentLanguage language : allDocumentLanguages)
        titles.append(TimeInvoicing::workTitle(language));

    EXPECT_EQ(titles, expected);
}
