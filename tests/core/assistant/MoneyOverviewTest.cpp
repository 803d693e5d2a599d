#include "core/assistant/MoneyOverview.h"

#include "tests/core/assistant/ToolTesting.h"

namespace MoneyOverviewTesting {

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
        made->setCachedTotalMinorUnits(due + 100);
        made->setCachedPaidMinorUnits(100);
        made->setDueDate(dueDate);
        return made;
    }

    ToolResult overview()
    {
        context->save();
        return call(QStringLiteral("get_money_overview"));
    }

    static QByteArray data(const ToolResult &result, const char *key)
    {
        return (*result.data)[QString::fromLatin1(key)]->encoded();
    }
};

TEST_F(MoneyOverviewTest, an_empty_store_owes_nothing)
{
    const ToolResult result = overview();
    EXPECT_EQ(result.text,
        u"Owed to you: nothing in 0 invoices. That's overdue: nothing in 0, and not due yet: "
        u"nothing in 0. Add nothing up: these totals are complete.");
    EXPECT_EQ(result.data->encoded(),
        R"x({"drafts":0,"not_due_yet":{},"open":{},"open_count":0,"overdue":[],"overdue_by_client":[],"overdue_total":{}})x");
}

TEST_F(MoneyOverviewTest, only_open_invoices_count_and_drafts_are_counted_apart)
{
    Client *acme = client(QStringLiteral(" Acme "));
    Client *otherAcme = client(QStringLiteral("Acme"));
    owing(QStringLiteral("1"), 500, day(3, 9), acme);
    owing(QStringLiteral("2"), 400, day(3, 10), otherAcme);
    owing(QStringLiteral("3"), 300, std::nullopt);
    owing(QStringLiteral("4"), 1000, day(3, 1), nullptr, QStringLiteral("USD"));
    for (DocumentKind kind :
        {DocumentKind::quote, DocumentKind::creditNote, DocumentKind::recurring})
        owing(QStringLiteral("x"), 7000, day(1, 1))->setKind(kind);
    owing(QStringLiteral("paid"), 0, day(1, 1))->setStatus(DocumentStatus::paid);
    owing(QStringLiteral("d1"), 9000, day(1, 1))->setStatus(DocumentStatus::draft);
    owing(QStringLiteral("d2"), 9000, day(1, 1))->setStatusRaw(42);

    const ToolResult result = overview();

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

TEST_F(MoneyOverviewTest, clients_sort_by_their_plain_total_and_one_name_is_one_group)
{
    Client *small = client(QStringLiteral("Small"));
    Client *twice = client(QStringLiteral("Twice"));
    Client *twiceAgain = client(QStringLiteral("Twice\n"));
    owing(QStringLiteral("1"), 800, day(3, 1), small);
    owing(QStringLiteral("2"), 500, day(3, 2), twice);
    owing(QStringLiteral("3"), 400, day(3, 3), twiceAgain, QStringLiteral("USD"));
    owing(QStringLiteral("4"), -300, day(3, 4), small);

    const ToolResult result = overview();

    EXPECT_TRUE(
        result.text.contains(u"Overdue by client:\n- Twice: €5.00 + $4.00\n- Small: €5.00\n"))
        << result.text.toStdString();
}

TEST_F(MoneyOverviewTest, long_lists_are_cut_but_the_totals_cover_everything)
{
    for (int i = 1; i <= 25; ++i)
        owing(QString::number(i), 100, day(2, i));

    const ToolResult result = overview();

    EXPECT_EQ(result.text.count(u"days late"), 10);
    EXPECT_TRUE(result.text.contains(u"\n- 1, no client: €1.00, 37 days late\n"));
    EXPECT_EQ((*result.data)[QStringLiteral("overdue")]->array()->size(), 20);
    EXPECT_TRUE(result.text.contains(u"That's overdue: €25.00 in 25,"));
}

TEST_F(MoneyOverviewTest, sums_stop_at_the_64_bit_limit)
{
    owing(QStringLiteral("1"), std::numeric_limits<int64_t>::max() - 100, day(3, 1));
    owing(QStringLiteral("2"), 5000, day(3, 1));

    const ToolResult result = overview();

    EXPECT_EQ((*(*result.data)[QStringLiteral("open")])[QStringLiteral("EUR")]->encoded(),
        R"x({"amount":"92233720368547758.07","currency":"EUR","text":"€92,233,720,368,547,758.07"})x");
}

TEST_F(MoneyOverviewTest, a_store_that_cant_be_read_is_an_error)
{
    context->save();
    store.breakTable("Document");

    const ToolResult result = call(QStringLiteral("get_money_overview"));

    EXPECT_TRUE(result.isError);
    EXPECT_TRUE(result.text.startsWith(u"That didn't work: ")) << result.text.toStdString();
}

} // namespace MoneyOverviewTesting
