/*
 * Checks the money overview tool against hand-worked invoices, against a slower row-by-row
 * reckoning, and against its own memo. The small tests build sent invoices with owing(), then
 * overview() saves them and calls the tool by name, and the tests compare its text and data. The
 * random test compares MoneyOverview::figures with referenceFigures while changes are still
 * pending, so nothing may save between the changes and the comparison. The memo test counts store
 * statements to tell a kept answer from a fresh one. Expected days late in the small tests rest on
 * the fixture's clock standing at 10 March.
 */
#include "core/assistant/MoneyOverview.h"

#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentRow.h"
#include "core/documents/Payments.h"
#include "tests/core/assistant/ToolTesting.h"

#include <QCollator>
#include <QRandomGenerator>

namespace MoneyOverviewTesting {

// Adds builders and readers to ToolTest. What owing() returns is still unsaved, so a test can
// change its kind or status before overview() writes it to the store.
class MoneyOverviewTest : public ToolTest
{
protected:
    // A sent invoice owing `due` (total minus paid), due on the day, or undated.
    Document *owing(const QString &number, qint64 due, std::optional<QDateTime> dueDate,
        Client *owner = nullptr, const QString &currency = QStringLiteral("EUR"))
    {
        Document *made = document(DocumentKind::invoice, number, owner);
        made->setStatus(DocumentStatus::sent);
        made->setCurrencyCode(currency);
        // Both total and paid carry an extra 100, so a sum that forgot to subtract payments would
        // show: 500 owed is stored as a total of 600 with 100 paid.
        made->setCachedTotalMinorUnits(due + 100);
        made->setCachedPaidMinorUnits(100);
        made->setDueDate(dueDate);
        return made;
    }

    // Saves first, so the tool sees stored documents. Tests about pending changes or a broken
    // store use call() directly instead.
    ToolResult overview()
    {
        context->save();
        return call(QStringLiteral("get_money_overview"));
    }

    static QByteArray data(const ToolResult &result, const char *key)
    {
        // Comparing the encoded JSON checks keys, order and formatting in one go. The key has to
        // exist, because the looked-up value is dereferenced directly.
        return (*result.data)[QString::fromLatin1(key)]->encoded();
    }
};

TEST_F(MoneyOverviewTest, an_empty_store_owes_nothing)
{
    // With nothing stored the sums are empty objects rather than zeros in some currency, and the
    // text says "nothing" in place of an amount.
    const ToolResult result = overview();
    EXPECT_EQ(result.text,
        u"Owed to you: nothing in 0 invoices. That's overdue: nothing in 0, and not due yet: "
        u"nothing in 0. Add nothing up: these totals are complete.");
    EXPECT_EQ(result.data->encoded(),
        R"x({"drafts":0,"not_due_yet":{},"open":{},"open_count":0,"overdue":[],"overdue_by_client":[],"overdue_total":{}})x");
}

TEST_F(MoneyOverviewTest, only_open_invoices_count_and_drafts_are_counted_apart)
{
    // Two separate clients whose names differ only in surrounding spaces; the overview treats them
    // as one "Acme".
    Client *acme = client(QStringLiteral(" Acme "));
    Client *otherAcme = client(QStringLiteral("Acme"));
    owing(QStringLiteral("1"), 500, day(3, 9), acme);
    // Due on the day itself is not late yet, so this 400 joins the undated 300 in the €7.00 not
    // yet due.
    owing(QStringLiteral("2"), 400, day(3, 10), otherAcme);
    owing(QStringLiteral("3"), 300, std::nullopt);
    owing(QStringLiteral("4"), 1000, day(3, 1), nullptr, QStringLiteral("USD"));
    // These are sent and long past due, so only their kind keeps the 7000 out of every total.
    for (DocumentKind kind :
        {DocumentKind::quote, DocumentKind::creditNote, DocumentKind::recurring})
        owing(QStringLiteral("x"), 7000, day(1, 1))->setKind(kind);
    owing(QStringLiteral("paid"), 0, day(1, 1))->setStatus(DocumentStatus::paid);
    owing(QStringLiteral("d1"), 9000, day(1, 1))->setStatus(DocumentStatus::draft);
    // 42 is no known status. Such an invoice is counted with the drafts, which makes two of them,
    // and its 9000 is not counted as owed.
    owing(QStringLiteral("d2"), 9000, day(1, 1))->setStatusRaw(42);

    const ToolResult result = overview();

    // Euros are 500 + 400 + 300 = €12.00, and dollars stay a separate sum. Invoice 4, due 1 March,
    // is 9 days late and comes before invoice 1, which is 1 day late.
    EXPECT_EQ(result.text,
        u"Owed to you: €12.00 + $10.00 in 4 invoices. That's overdue: €5.00 + $10.00 in 2, and "
        u"not due yet: €7.00 in 2. Add nothing up: these totals are complete.\n"
        u"Overdue by client:\n- No client: $10.00\n- Acme: €5.00\n"
        u"Overdue invoices:\n- 4, no client: $10.00, 9 days late\n- 1, Acme: €5.00, 1 days late\n"
        u"Drafts not sent yet: 2.");
    EXPECT_EQ(data(result, "open"),
        R"x({"EUR":{"amount":"12","currency":"EUR","text":"€12.00"},"USD":{"amount":"10","currency":"USD","text":"$10.00"}})x");
    EXPECT_EQ(data(result, "open_count"), "4");
    EXPECT_EQ(data(result, "drafts"), "2");
    EXPECT_EQ(data(result, "overdue_by_client"),
        R"x([{"client":"No client","text":"$10.00"},{"client":"Acme","text":"€5.00"}])x");
    EXPECT_EQ((*result.data)[QStringLiteral("overdue")]
                  ->array()
                  ->first()[QStringLiteral("number")]
                  ->string(),
        u"4");
}

// Clients are ranked by adding minor units across currencies without conversion. Twice has 500 +
// 400 = 900, while Small has 800 - 300 = 500, so Twice comes first although both have €5.00 in
// euros.
TEST_F(MoneyOverviewTest, clients_sort_by_their_plain_total_and_one_name_is_one_group)
{
    Client *small = client(QStringLiteral("Small"));
    Client *twice = client(QStringLiteral("Twice"));
    // The trailing line break is trimmed for grouping, so this client's dollars land in the same
    // group as the euros of the other Twice.
    Client *twiceAgain = client(QStringLiteral("Twice\n"));
    owing(QStringLiteral("1"), 800, day(3, 1), small);
    owing(QStringLiteral("2"), 500, day(3, 2), twice);
    owing(QStringLiteral("3"), 400, day(3, 3), twiceAgain, QStringLiteral("USD"));
    // A negative amount, from paying more than the total, lowers the client's sum instead of being
    // dropped.
    owing(QStringLiteral("4"), -300, day(3, 4), small);

    const ToolResult result = overview();

    EXPECT_TRUE(
        result.text.contains(u"Overdue by client:\n- Twice: €5.00 + $4.00\n- Small: €5.00\n"))
        << result.text.toStdString();
}

TEST_F(MoneyOverviewTest, long_lists_are_cut_but_the_totals_cover_everything)
{
    // Due dates run from 1 to 25 February, so all 25 are overdue. The oldest is 28 + 9 = 37 days
    // late on 10 March.
    for (int i = 1; i <= 25; ++i)
        owing(QString::number(i), 100, day(2, i));

    const ToolResult result = overview();

    // The text names 10 invoices and the data 20, yet the sum still covers all 25 at €1.00 each.
    EXPECT_EQ(result.text.count(u"days late"), 10);
    EXPECT_TRUE(result.text.contains(u"\n- 1, no client: €1.00, 37 days late\n"));
    EXPECT_EQ((*result.data)[QStringLiteral("overdue")]->array()->size(), 20);
    EXPECT_TRUE(result.text.contains(u"That's overdue: €25.00 in 25,"));
}

TEST_F(MoneyOverviewTest, sums_stop_at_the_64_bit_limit)
{
    // owing() adds 100 to this, so the stored total is exactly the largest 64-bit value and does
    // not overflow while being built.
    owing(QStringLiteral("1"), std::numeric_limits<int64_t>::max() - 100, day(3, 1));
    owing(QStringLiteral("2"), 5000, day(3, 1));

    const ToolResult result = overview();

    // The exact sum would be 4900 minor units above the limit. The answer is held at
    // 9223372036854775807 instead of wrapping round to a negative amount.
    EXPECT_EQ((*(*result.data)[QStringLiteral("open")])[QStringLiteral("EUR")]->encoded(),
        R"x({"amount":"92233720368547758.07","currency":"EUR","text":"€92,233,720,368,547,758.07"})x");
}

TEST_F(MoneyOverviewTest, documents_of_an_unknown_kind_count_as_invoices)
{
    // 9 stands for no kind the program knows. The amount is still owed, so it is counted rather
    // than silently left out.
    owing(QStringLiteral("1"), 500, day(3, 9))->setKindRaw(9);

    const ToolResult result = overview();

    EXPECT_TRUE(
        result.text.startsWith(u"Owed to you: €5.00 in 1 invoices. That's overdue: €5.00 in 1,"))
        << result.text.toStdString();
}

// The figures read from every document's list row, one by one, as the tool first did.
MoneyOverview::Figures referenceFigures(const AssistantActions &runner)
{
    using namespace MoneyOverview;
    const QDateTime today = runner.now();
    const DayCalendar &calendar = runner.calendar();
    const QList<DocumentRow> rows = DocumentRow::fetch(
        runner.context(), {DocumentKind::invoice}, QCollator(), std::nullopt, std::nullopt, false);
    DocumentFilter openFilter;
    openFilter.status = DocumentFilter::Status::open;
    const DocumentFilter::OnDay open(openFilter, today, calendar);
    // The total becomes an ExactSum before anything is added, so the sum is done in that type. In
    // plain 64-bit numbers, late fees at the limit plus any positive total would overflow.
    const auto add = [](Sums &sums, const DocumentRow &row) {
        sums[row.currencyCode] += ExactSum(row.cachedTotalMinorUnits) + row.cachedLateFeesMinorUnits
            - row.cachedPaidMinorUnits;
    };
    Figures figures;
    QList<Late> late;
    for (const DocumentRow &row : rows) {
        // An unreadable status gives no value and counts as a draft. This happens before the open
        // filter, which would otherwise skip the row.
        const std::optional<DocumentStatus> status = documentStatusFromRawValue(row.statusRaw);
        if (!status || *status == DocumentStatus::draft)
            ++figures.drafts;
        if (!open.matches(row))
            continue;
        ++figures.openCount;
        add(figures.open, row);
        const int64_t days = Payments::daysOverdue(row.dueDate, today, calendar);
        // Zero means due today, which still counts as not due yet.
        if (days <= 0) {
            ++figures.notDueYetCount;
            add(figures.notDueYet, row);
            continue;
        }
        ++figures.overdueCount;
        add(figures.overdue, row);
        // Keeping this optional tells an invoice without a client from one whose client has an
        // empty name; groupName then chooses the key they are summed under.
        const std::optional<QString> client
            = row.hasClient ? std::optional(row.clientName) : std::nullopt;
        add(figures.overdueByClient[groupName(client)], row);
        late.append(
            {row.id, row.number, client, row.currencyCode, row.cachedAmountDueMinorUnits(), days});
    }
    // The sort has to be stable: rows equally late keep the order they were fetched in, and that
    // decides which of them survive the cut below.
    std::stable_sort(
        late.begin(), late.end(), [](const Late &a, const Late &b) { return a.days > b.days; });
    // Cut only after sorting, and after the counts and sums took in every row, so the short list
    // never shrinks the totals.
    figures.mostOverdue = late.mid(0, mostOverdueKept);
    return figures;
}

// Random stores: every status and kind, three currencies (one in lower case), due dates
// around today across the spring change of clocks, clients sharing a trimmed name, overpaid
// and near-limit amounts, a day with more overdue invoices than are listed; then unsaved
// inserts, changes and deletions. The grouped sums answer as the row by row reading does,
// also from inside a call.
TEST_F(MoneyOverviewTest, grouped_sums_answer_as_reading_every_row)
{
    // Today is the Monday after clocks went forward in Berlin (29 March 2026).
    const QDateTime today(QDate(2026, 3, 30), QTime(9, 30), Qt::UTC);
    actions.setNow([today] { return today; });
    const QDateTime startOfToday = actions.calendar().startOfDay(today);
    const QString currencies[]
        = {QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("chf")};
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QRandomGenerator random(seed);
        const auto pick = [&random](int count) {
            return int(random.bounded(count));
        };
        // Drops the pending changes left by the previous seed, so that the deletions below start
        // from what was saved.
        context->rollback();
        for (Document *old : context->fetchAs<Document>({}))
            context->deleteObject(old);
        for (Client *old : context->fetchAs<Client>({}))
            context->deleteObject(old);
        context->save();
        QList<Client *> clients;
        for (const char *name : {"Acme", " Acme", "Acme\n", "", "Bolt", "Cask"})
            clients.append(client(QString::fromUtf8(name)));
        const auto randomDocument = [&] {
            Document *made = document(DocumentKind::invoice, QString::number(pick(1000)),
                pick(6) == 0 ? nullptr : clients[pick(clients.size())]);
            // Raw values are set so that kinds and statuses can vary freely, including the unknown
            // status 42. Most documents stay sent or invoices, so enough are overdue.
            made->setKindRaw(qint16(pick(6) == 0 ? pick(4) : 0));
            made->setStatusRaw(qint16(pick(8) == 0 ? 42 : pick(3) == 0 ? pick(5) : 1));
            made->setCurrencyCode(currencies[pick(3)]);
            const int shape = pick(10);
            if (shape == 0)
                made->setDueDate(std::nullopt);
            else if (shape == 1)
                made->setDueDate(startOfToday.addMSecs(pick(2) - 1));
            else if (shape == 2)
                made->setDueDate(startOfToday.addDays(-3)); // many on one day
            else
                made->setDueDate(today.addSecs(qint64(pick(8 * 24) - 6 * 24) * 3600 + pick(3600)));
            // One value in twelve puts the total near the 64-bit limit, one puts the late fees at
            // it, and one pays 60,000, more than the total and fees can reach together unless the
            // fees or total are at the limit.
            const int amounts = pick(12);
            made->setCachedTotalMinorUnits(amounts == 0 ? most - pick(3) : pick(50'000));
            made->setCachedLateFeesMinorUnits(amounts == 1 ? most : pick(3) * 500);
            made->setCachedPaidMinorUnits(amounts == 2 ? 60'000 : pick(2) * pick(20'000));
            return made;
        };
        QList<Document *> documents;
        for (int i = 0; i < 120; ++i)
            documents.append(randomDocument());
        context->save();
        // From here on nothing is saved, so both ways of reckoning must take the pending inserts,
        // changes and deletions into account.
        for (int i = 0; i < 6; ++i)
            randomDocument();
        for (int i = 0; i < 10; ++i) {
            // The same document can be drawn twice, so one deleted in an earlier round is skipped.
            Document *changed = documents[pick(documents.size())];
            if (changed->isDeleted())
                continue;
            switch (pick(5)) {
            case 0:
                context->deleteObject(changed);
                break;
            case 1:
                changed->setStatusRaw(qint16(pick(3)));
                break;
            case 2:
                changed->setDueDate(startOfToday.addDays(pick(3) - 2));
                break;
            case 3:
                changed->setCurrencyCode(currencies[pick(3)]);
                changed->setCachedPaidMinorUnits(pick(30'000));
                break;
            default:
                changed->setClient(pick(2) ? clients[pick(clients.size())] : nullptr);
            }
        }
        // Cask now shares a trimmed name with Bolt, so a rename that is still unsaved has to merge
        // two groups.
        clients[5]->setName(QStringLiteral(" Bolt "));
        if (pick(2))
            context->deleteObject(clients[4]);

        const MoneyOverview::Figures expected = referenceFigures(actions);
        const MoneyOverview::Figures grouped = MoneyOverview::figures(actions);
        const ToolResult reference = MoneyOverview::answer(expected, actions);
        EXPECT_EQ(grouped, expected) << "seed " << seed << "\nreference:\n"
                                     << reference.text.toStdString() << "\ngrouped:\n"
                                     << MoneyOverview::answer(grouped, actions).text.toStdString();
        // Called directly, because overview() would save and the tool would no longer be answering
        // over pending changes.
        const ToolResult called = call(QStringLiteral("get_money_overview"));
        EXPECT_EQ(called.text, reference.text) << "seed " << seed;
        EXPECT_EQ(called.data->encoded(), reference.data->encoded()) << "seed " << seed;
        // Makes sure each seed has more overdue invoices than are listed, or the cut and the order
        // of ties would go untested.
        EXPECT_GT(expected.overdueCount, MoneyOverview::mostOverdueKept);
    }
}

// Asked again, the figures and the answer come from the memo while nothing they rest on
// changed, and are worked out anew after an unsaved change, a save, another program's commit or a new day.
TEST_F(MoneyOverviewTest, kept_figures_are_reused_only_while_nothing_changed)
{
    Client *acme = client(QStringLiteral("Acme"));
    Document *late = owing(QStringLiteral("1"), 500, day(3, 9), acme);
    owing(QStringLiteral("2"), 700, day(3, 20));
    context->save();
    QDateTime now = ToolTest::now();
    // The clock reads the local variable by reference, so changing now later moves the day for the
    // tool too.
    actions.setNow([&now] { return now; });
    MoneyOverview::Memo memo;
    const Store &dataStore = *context->store();
    const auto ask = [&](const char *step, bool reused) {
        // The count is taken around the memo call alone; the comparison readings further down run
        // statements of their own.
        const quint64 before = dataStore.statementCount();
        const MoneyOverview::Figures answered = MoneyOverview::figures(actions, &memo);
        // A reused answer asks for the store's stamp alone.
        EXPECT_EQ(dataStore.statementCount() - before <= 1, reused) << step;
        EXPECT_EQ(answered, MoneyOverview::figures(actions)) << step;
        // The answer kept beside them is the one worked out afresh.
        const ToolResult told = MoneyOverview::overview(actions, &memo);
        EXPECT_EQ(told, MoneyOverview::overview(actions)) << step;
    };

    ask("first", false);
    ask("again", true);
    late->setCachedPaidMinorUnits(400);
    ask("unsaved document", false);
    // An answer worked out over pending changes is not reused, even when nothing changed since it
    // was asked for.
    ask("still unsaved", false);
    context->rollback();
    // The figures kept from the saved state survive the answers given in between, so a rollback
    // makes them valid again.
    ask("rolled back", true);
    acme->setName(QStringLiteral("Bolt"));
    ask("unsaved client", false);
    context->rollback();
    late->setCachedPaidMinorUnits(400);
    context->save();
    ask("saved here", false);
    ask("saved, again", true);
    // Written straight to the store, past the context, as a commit from elsewhere would be. The
    // context has no pending change to notice.
    store.execute("UPDATE Document SET cachedPaidMinorUnits = 0");
    ask("another program's commit", false);
    ask("after that commit", true);
    // The stored data is the same, but days late depend on the date, so a new day must discard the
    // kept figures.
    now = now.addDays(1);
    ask("next day", false);
    ask("next day, again", true);
    EXPECT_EQ(MoneyOverview::figures(actions, &memo).mostOverdue.first().days, 2);
}

TEST_F(MoneyOverviewTest, a_store_that_cant_be_read_is_an_error)
{
    // Saving comes before the table is broken, so the tool's reading is what fails and not the
    // save.
    context->save();
    store.breakTable("Document");

    const ToolResult result = call(QStringLiteral("get_money_overview"));

    EXPECT_TRUE(result.isError);
    EXPECT_TRUE(result.text.startsWith(u"That didn't work: ")) << result.text.toStdString();
}

} // namespace MoneyOverviewTesting
