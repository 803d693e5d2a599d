#include "ui/models/time/TimeRow.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kRowStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

} // namespace

// The rows read without records are what the records give, in the order of a fetch sorted by
// start, newest first: saved and pending entries, equal starts, no start, a client renamed
// and an entry deleted since the save, prices from the client or the business.
TEST(TimeRowTest, rows_read_without_records_are_the_records_rows_in_the_fetchs_order)
{
    InMemoryStore store;
    auto *business = store.insert<Business>();
    business->setCurrencyCode(QStringLiteral("EUR"));
    business->setHourlyRateMinorUnits(8000);
    auto *acme = store.insert<Client>();
    acme->setName(QStringLiteral(" Acme "));
    acme->setHourlyRateMinorUnits(12000);
    acme->setCurrencyCode(QStringLiteral("USD"));
    auto *bolt = store.insert<Client>();
    bolt->setName(QStringLiteral("Bolt"));
    auto *site = store.insert<Project>();
    site->setName(QStringLiteral("Site"));
    const auto entry = [&](std::optional<QDateTime> start, Client *client) {
        auto *made = store.insert<TimeEntry>();
        made->setStart(start);
        made->setEnd(start ? std::optional(start->addSecs(1800)) : std::nullopt);
        made->setClient(client);
        made->setIsBillable(true);
        return made;
    };
    entry(kRowStart, acme)->setProject(site);
    entry(kRowStart.addDays(1), bolt)->setNote(QStringLiteral("Review"));
    entry(std::nullopt, nullptr);
    entry(kRowStart, nullptr)->setInvoiceID(QUuid::createUuid());
    TimeEntry *gone = entry(kRowStart.addDays(2), acme);
    store.context()->save();
    // Pending: a new entry tying with saved ones, a running one, a rename, a deletion.
    entry(kRowStart, bolt);
    store.insert<TimeEntry>()->setStart(kRowStart.addDays(3));
    bolt->setName(QStringLiteral("Bolt & Co"));
    store.context()->deleteObject(gone);

    FetchRequest request;
    request.entityName = QString::fromLatin1(TimeEntry::entityName);
    request.sortDescriptors = {{QStringLiteral("start"), false}};
    QList<TimeRow> expected;
    for (const TimeEntry *record : store.context()->fetchAs<TimeEntry>(request))
        expected.append(TimeRow::of(*record, *business));
    const QList<TimeRow> rows = TimeRow::fetch(store.context(), *business);

    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows[0].end, std::nullopt) << "the running entry, newest";
    EXPECT_FALSE(rows[5].start.has_value()) << "no start sorts last";
    const auto ofAcme = std::find_if(rows.cbegin(), rows.cend(),
        [](const TimeRow &row) { return row.hasClient() && row.hourlyRate() == 12000; });
    ASSERT_NE(ofAcme, rows.cend());
    EXPECT_EQ(ofAcme->clientName(), "Acme");
    EXPECT_EQ(ofAcme->currencyCode(), "USD");
    EXPECT_EQ(ofAcme->projectName(), "Site");
    EXPECT_EQ(rows[1].clientName(), "Bolt & Co") << "renamed, not saved";
    EXPECT_EQ(rows[1].currencyCode(), "EUR");
    EXPECT_EQ(rows[1].hourlyRate(), 8000);
}
