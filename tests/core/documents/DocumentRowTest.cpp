/*
 * Checks how a document becomes a flat row for the list and how such rows are put in order. The
 * row tests save documents in a store, then change or delete one without saving, and compare the
 * resulting rows with the live objects. The sort tests need no store: they fill rows by hand, each
 * with its number and the matching sort key. A table covers short lists case by case, and a long
 * list is checked against std::stable_sort.
 */
#include "core/documents/DocumentRow.h"

#include "core/documents/DocumentSort.h"
#include "core/values/CollationKeys.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using DocumentTesting::at;
using DocumentTesting::rowOf;

namespace {

TEST(DocumentRow, holds_what_the_list_shows_including_unsaved_changes)
{
    DocumentStore store;
    Context *context = store.context();
    Client *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Müller AG"));
    Project *project = context->insertNew<Project>();
    project->setName(QStringLiteral("Relaunch"));
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::sent, 11900);
    document->setNumber(QStringLiteral("INV-7"));
    document->setTitle(QStringLiteral("Website"));
    document->setClient(client);
    document->setProject(project);
    document->setTags(QStringLiteral("web, , Web, urgent"));
    document->setCachedTotalMinorUnits(11900);
    document->setCachedPaidMinorUnits(1900);
    // The higher level is inserted first, so a row that simply took the newest reminder would show
    // first instead of second.
    for (const ReminderLevel level : {ReminderLevel::second, ReminderLevel::first}) {
        Reminder *reminder = context->insertNew<Reminder>();
        reminder->setReminderLevel(level);
        reminder->setDocument(document);
    }
    context->save();
    // A pending change is what the list shows, as the store's fetches do.
    document->setTitle(QStringLiteral("Website relaunch"));

    const DocumentRow row = rowOf(*document);

    EXPECT_EQ(row.uuid, document->uuid());
    EXPECT_EQ(row.number, QStringLiteral("INV-7"));
    EXPECT_EQ(row.kind(), DocumentKind::invoice);
    EXPECT_EQ(row.status(), DocumentStatus::sent);
    EXPECT_TRUE(row.hasClient);
    EXPECT_EQ(row.clientName, QStringLiteral("Müller AG"));
    EXPECT_EQ(row.projectName, QStringLiteral("Relaunch"));
    EXPECT_EQ(row.projectID, project->uuid());
    EXPECT_EQ(row.tagList(), document->tagList());
    // 11900 in total less 1900 paid leaves 10000, which also makes the row partly paid.
    EXPECT_EQ(row.cachedAmountDueMinorUnits(), 10000);
    EXPECT_TRUE(row.isPartlyPaid());
    EXPECT_EQ(row.lastReminderLevel, ReminderLevel::second);
    EXPECT_EQ(row.createdAtForSorting(), document->createdAtForSorting());
    // Number, client, title, project and tags are joined in this order, in lower case and without
    // accents: Müller becomes muller. The tags keep their empty and repeated entries here, and the
    // title is the unsaved one.
    EXPECT_EQ(row.foldedSearchText,
        QStringLiteral("inv-7 muller ag website relaunch relaunch web, , web, urgent"));
}

TEST(DocumentRow, leaves_out_other_kinds_and_deleted_documents)
{
    DocumentStore store;
    Document *kept = store.document(DocumentKind::creditNote, DocumentStatus::draft);
    store.document(DocumentKind::quote, DocumentStatus::draft);
    Document *deleted = store.document(DocumentKind::invoice, DocumentStatus::draft);
    store.context()->save();
    // The deletion stays unsaved, yet the row must already be gone. The quote drops out by its
    // kind, so one of three documents remains.
    store.context()->deleteObject(deleted);

    const QList<DocumentKind> kinds {DocumentKind::invoice, DocumentKind::creditNote};
    const QCollator collator
        = LocalizedSort::standardCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<DocumentRow> rows = DocumentRow::fetch(store.context(), kinds, collator);

    // A wrong guess of the count only changes the room made.
    for (const qsizetype expected : {0, 1, 50})
        EXPECT_EQ(DocumentRow::fetch(store.context(), kinds, collator, std::nullopt, expected), rows);
    // Stops the test on a wrong count, since first() must not be called on an empty list.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().id, kept->objectID());
    EXPECT_FALSE(rows.first().hasClient);
    EXPECT_FALSE(rows.first().lastReminderLevel);
}

struct SortRow
{
    // Becomes the end of the test's name, so it must be unique within the table and fit into an
    // identifier.
    const char *name;
    // A later comparator counts only where the earlier ones find two rows equal.
    QList<DocumentSort> order;
    QStringList numbers;
};

class DocumentSortTable : public ::testing::TestWithParam<SortRow>
{
};

TEST_P(DocumentSortTable, orders_rows_and_keeps_ties_in_place)
{
    // number, status, issue day, total
    const struct
    {
        const char *number;
        qint16 status;
        int day;
        qint64 total;
    } documents[] = {
        {"INV-10", 1, 3, 500},
        {"inv-9", 0, 1, 700},
        {"INV-100", 1, 2, 500},
        {"INV-9", 2, 0, 100},
    };
    const CollationKeys keys(
        LocalizedSort::standardCollator(QLocale(QLocale::English, QLocale::UnitedStates)));
    QList<DocumentRow> rows;
    for (const auto &document : documents) {
        DocumentRow row;
        row.number = QString::fromLatin1(document.number);
        // Under these keys inv-9 and INV-9 are equal and both come before INV-10: case is ignored
        // and digits count by value.
        row.numberSortKey = keys.key(row.number);
        row.statusRaw = document.status;
        // Day 0 stands for no issue date. INV-9 then sorts by its creation on 1 January, ahead of
        // the March dates of the others.
        if (document.day > 0)
            row.issueDate = at(2025, 3, document.day);
        row.createdAt = at(2025, 1, 1);
        row.cachedTotalMinorUnits = document.total;
        rows.append(row);
    }

    DocumentSort::sort(rows, GetParam().order);

    QStringList numbers;
    for (const DocumentRow &row : rows)
        numbers.append(row.number);
    EXPECT_EQ(numbers, GetParam().numbers);
}

// A long list is sorted in parts at once and merged: the order must be exactly that of one
// stable sort, equal numbers broken by the next comparator and then kept in place.
TEST(DocumentSort, a_long_list_sorts_as_one_stable_sort)
{
    const CollationKeys keys(
        LocalizedSort::standardCollator(QLocale(QLocale::English, QLocale::UnitedStates)));
    QList<DocumentRow> rows;
    // 997 is odd, so rows of one number alternate in status: rows 0 and 997 are told apart by it,
    // while rows 0 and 1994 are equal in both and must keep their order.
    for (int i = 0; i < 33'001; ++i) {
        DocumentRow row;
        row.number
            = (i % 3 == 0 ? QStringLiteral("inv-%1") : QStringLiteral("INV-%1")).arg(i % 997);
        row.numberSortKey = keys.key(row.number);
        row.statusRaw = qint16(i % 2);
        rows.append(row);
    }
    const QList<DocumentSort> order {
        {DocumentSort::Key::number, false}, {DocumentSort::Key::status, true}};
    std::vector<qsizetype> sorted(size_t(rows.size()));
    std::iota(sorted.begin(), sorted.end(), qsizetype(0));
    std::vector<qsizetype> expected = sorted;

    DocumentSort::sortPositions(rows, sorted, order);

    // Spells out the same order by hand: number descending, then status ascending. Equal rows
    // return false both ways, which leaves their order to the stable sort.
    std::stable_sort(expected.begin(), expected.end(), [&rows](qsizetype a, qsizetype b) {
        const int byNumber
            = CollationKeys::compare(rows.at(a).numberSortKey, rows.at(b).numberSortKey);
        if (byNumber != 0)
            return byNumber > 0;
        return rows.at(a).statusRaw < rows.at(b).statusRaw;
    });
    EXPECT_EQ(sorted, expected);
}

using Key = DocumentSort::Key;

// Ties show the stability: inv-9 stands before INV-9 whether numbers rise or fall, because it
// comes first in the input. In status_then_total, INV-10 and INV-100 share status 1 and total 500
// and stay in place too.
INSTANTIATE_TEST_SUITE_P(Table, DocumentSortTable,
    ::testing::Values(
        SortRow {"number_by_value_highest_first", DocumentSort::defaultOrder(),
            {"INV-100", "INV-10", "inv-9", "INV-9"}},
        SortRow {"number_ascending_keeps_equal_numbers_in_place", {{Key::number, true}},
            {"inv-9", "INV-9", "INV-10", "INV-100"}},
        SortRow {"status_then_total", {{Key::status, true}, {Key::total, false}},
            {"inv-9", "INV-10", "INV-100", "INV-9"}},
        SortRow {"date_falls_back_to_creation", {{Key::date, true}},
            {"INV-9", "inv-9", "INV-100", "INV-10"}},
        SortRow {"no_comparator_keeps_the_order", {}, {"INV-10", "inv-9", "INV-100", "INV-9"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
