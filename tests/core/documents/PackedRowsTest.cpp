/*
 * Checks that document rows survive being packed and unpacked. It fills a store with varied
 * documents, reads them as rows, packs and unpacks those, and compares the two lists position by
 * position, so order counts as well as content. An empty list is checked at the end.
 */
#include "core/documents/PackedRows.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/values/LocalizedSort.h"
#include "tests/core/documents/DocumentTesting.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Uses the same standard collator as the unpacking below; the sort keys of both sides are only
// comparable if they are made alike.
QList<DocumentRow> fetched(Context *context)
{
    return DocumentRow::fetch(context, {}, LocalizedSort::standardCollator(QLocale()));
}

// Unpacked, the rows are those packed, field by field and with the search text and sort key
// a read makes: saved and unsaved documents, shared and one-off texts, texts beyond ASCII,
// absent dates, amounts of either sign, reminders.
TEST(PackedRows, unpack_to_the_rows_packed)
{
    DocumentStore store;
    Context *context = store.context();
    Client *muller = context->insertNew<Client>();
    muller->setName(QStringLiteral("Müller AG"));
    Client *nameless = context->insertNew<Client>();
    Project *project = context->insertNew<Project>();
    project->setName(QStringLiteral("Relaunch Ärger"));
    // The different divisors mix the cases, so that absent and present fields meet in many
    // combinations. Client, for example, is none for i = 0, nameless for 1 and Müller AG for 2 and
    // 3.
    for (int i = 0; i < 40; ++i) {
        Document *document = store.document(DocumentKind(i % 3), DocumentStatus(i % 3));
        document->setNumber(i % 7 == 0 ? QString() : QStringLiteral("ÄB-%1").arg(1000 - i * 37));
        document->setTitle(i % 5 == 0 ? QString() : QStringLiteral("Straße %1 ✓").arg(i));
        document->setClient(i % 4 == 0 ? nullptr : i % 4 == 1 ? nameless : muller);
        document->setProject(i % 3 == 0 ? project : nullptr);
        document->setTags(i % 2 ? QStringLiteral("web, Urgent") : QString());
        document->setCurrencyCode(i % 6 ? QStringLiteral("EUR") : QStringLiteral("CHF"));
        // The negative total does not fit in 32 bits, so a narrower packed amount would show up
        // here.
        document->setCachedTotalMinorUnits(i % 9 == 0 ? -123'456'789'012LL : 11900 + i);
        document->setCachedPaidMinorUnits(i % 2 ? 100 : 0);
        if (i % 8 != 0)
            document->setIssueDate(QDateTime(QDate(2020 + i % 6, 1 + i % 12, 1 + i), QTime(9, 30), Qt::UTC));
        // The 999 milliseconds show whether a time is cut to whole seconds.
        if (i % 3 != 0)
            document->setDueDate(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
        if (i % 11 == 0) {
            Reminder *reminder = context->insertNew<Reminder>();
            reminder->setReminderLevel(ReminderLevel::final);
            reminder->setDocument(document);
        }
        // The first half saved, the rest with temporary IDs.
        if (i == 19)
            context->save();
    }
    const QList<DocumentRow> rows = fetched(context);
    ASSERT_EQ(rows.size(), 40);

    const PackedRows packed(rows);
    const QList<DocumentRow> unpacked = packed.unpack(LocalizedSort::standardCollator(QLocale()));

    EXPECT_EQ(packed.size(), rows.size());
    ASSERT_EQ(unpacked.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(unpacked[i], rows[i]) << i;
        EXPECT_EQ(unpacked[i].id, rows[i].id) << i;
        // Compared separately because a null QString equals an empty one, so the row comparison
        // alone could miss a lost null.
        EXPECT_EQ(unpacked[i].number.isNull(), rows[i].number.isNull()) << i;
        EXPECT_EQ(unpacked[i].foldedSearchText, rows[i].foldedSearchText) << i;
        EXPECT_EQ(unpacked[i].numberSortKey, rows[i].numberSortKey) << i;
    }
    EXPECT_TRUE(PackedRows(QList<DocumentRow>()).unpack(LocalizedSort::standardCollator(QLocale())).isEmpty());
}

} // namespace
