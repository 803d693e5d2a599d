/*
 * Checks which notifications are planned for overdue invoices, expiring quotes, long-running
 * timers and newly made invoices, and how they are worded. A scene fills a fresh store, then asks
 * for a plan at a given moment, with a set of keys already shown. The resulting plan holds the
 * notifications, the keys to record as shown, and the keys that each notification covers. Feeding
 * those keys into a later plan is what prevents repeats, so several tests plan twice. Invoices
 * just made take a separate path: they are handed over directly instead of being looked up. Days
 * are those of Berlin, whereas times are held in UTC.
 */
#include "core/notify/NotificationPlanner.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/TimeEntry.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Kind = PlannedNotification::Kind;

// The expected texts depend on this locale, for example "Mar 3, 2026" and "€1,005.00", so the
// system's locale must not be used.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Takes the wall clock in Berlin in 2026 and returns the instant in UTC. The UTC date can differ
// from the Berlin one: 10 March 0:00 becomes 9 March 23:00, so code that took the day from the UTC
// value would fail the boundary cases.
QDateTime berlinTime(int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), DocumentTesting::berlin())
        .toUTC();
}

// Tuesday 10 March 2026, 10:00 in Berlin; its day starts at 1773097200, the next at 1773183600.
const QDateTime kNow = berlinTime(3, 10, 10);

const QUuid kRecord(QStringLiteral("{6f1c6f0e-2d4b-4a63-9a8e-0f6c1b2d3e4f}"));
// Keys hold the uuid in upper case and without braces. Shown keys are matched by their text, so a
// change of this form would announce old occasions again.
const QString kRecordText = QStringLiteral("6F1C6F0E-2D4B-4A63-9A8E-0F6C1B2D3E4F");

// The flags stand for overdue invoices, expiring quotes, the running timer and made invoices, in
// this order.
NotificationPreferences everything()
{
    return {true, true, true, true};
}

// One library and the records of the notifications' occasions.
struct Scene
{
    DocumentStore store;

    [[nodiscard]] Context *context() const { return store.context(); }

    // The total is in minor units, so 119'000 means 1,190.00. The record is not saved, which means
    // that plans have to see pending records.
    Document *document(DocumentKind kind, DocumentStatus status, const QString &number,
        int64_t total, const QString &currency = QStringLiteral("EUR"))
    {
        auto *document = context()->insertNew<Document>();
        document->setKind(kind);
        document->setStatus(status);
        document->setNumber(number);
        document->setCurrencyCode(currency);
        document->setCachedTotalMinorUnits(total);
        return document;
    }

    // A sent invoice owing `owed`.
    Document *invoice(const QString &number, const QDateTime &due, int64_t owed = 10'000,
        const QString &currency = QStringLiteral("EUR"))
    {
        // The total equals the debt as long as no payments or late fees are set. Tests that set
        // them change what the invoice owes.
        Document *invoice
            = document(DocumentKind::invoice, DocumentStatus::sent, number, owed, currency);
        invoice->setDueDate(due);
        return invoice;
    }

    Document *quote(const QString &number, const std::optional<QDateTime> &validUntil)
    {
        Document *quote = document(DocumentKind::quote, DocumentStatus::sent, number, 50'000);
        quote->setValidUntil(validUntil);
        return quote;
    }

    Client *client(const QString &name)
    {
        auto *client = context()->insertNew<Client>();
        client->setName(name);
        return client;
    }

    // Without an end the entry is running. The start is counted back from kNow, so the age given
    // here holds just for plans made at kNow.
    TimeEntry *timer(int64_t seconds, const QString &note = {}, Client *client = nullptr)
    {
        auto *entry = context()->insertNew<TimeEntry>();
        entry->setStart(kNow.addSecs(-seconds));
        entry->setNote(note);
        entry->setClient(client);
        return entry;
    }

    // The keys in shown are occasions announced earlier, which the plan leaves out. The defaults
    // give a first plan at kNow with every preference on.
    [[nodiscard]] NotificationPlan plan(const QSet<QString> &shown = {},
        const QDateTime &now = kNow,
        const NotificationPreferences &preferences = everything()) const
    {
        return NotificationPlanner::plan(
            context(), preferences, shown, now, DocumentTesting::berlinCalendar(), kEnglish);
    }
};

QStringList titles(const NotificationPlan &plan)
{
    QStringList result;
    for (const PlannedNotification &notification : plan.notifications)
        result.append(notification.title());
    return result;
}

// Builds the key independently of the planner, so a change in the planner's key format shows up as
// a failure.
QString overdueKey(const Document *invoice)
{
    return QStringLiteral("overdue-") + invoice->uuid().toString(QUuid::WithoutBraces).toUpper();
}

TEST(NotificationPlanner, keys_and_texts_of_each_occasion)
{
    // Every row yields exactly one notification. The expected values are key, kind, title, body
    // and the record it refers to; timers have no such record, although their key contains the
    // entry's uuid.
    const struct
    {
        const char *name;
        std::function<NotificationPlan(Scene &)> make;
        PlannedNotification expected;
    } rows[] = {
        {"overdue",
            [](Scene &scene) {
                // The body states what is still owed, not the total: 119,000 plus 500 in late fees
                // less 19,000 paid is 100,500 minor units, or €1,005.00. The spaces around the
                // client's name are trimmed.
                Document *invoice
                    = scene.invoice(QStringLiteral("INV-7"), berlinTime(3, 3), 119'000);
                invoice->setUuid(kRecord);
                invoice->setClient(scene.client(QStringLiteral(" Acme GmbH ")));
                invoice->setCachedLateFeesMinorUnits(500);
                invoice->setCachedPaidMinorUnits(19'000);
                return scene.plan();
            },
            {QStringLiteral("overdue-") + kRecordText, Kind::overdue,
                QStringLiteral("Invoice INV-7 is overdue"),
                QStringLiteral("Acme GmbH: €1,005.00 was due on Mar 3, 2026."), kRecord}},
        {"quote_today",
            [](Scene &scene) {
                // Valid until 23:00 is still today. The key ends in the start of that Berlin day,
                // 1773097200, so another hour on the same day would not make a new key.
                Document *quote = scene.quote(QStringLiteral("Q-1"), berlinTime(3, 10, 23));
                quote->setUuid(kRecord);
                quote->setCurrencyCode(QStringLiteral("USD"));
                return scene.plan();
            },
            {QStringLiteral("quote-") + kRecordText + QStringLiteral("-1773097200"),
                Kind::quoteExpiring, QStringLiteral("Quote Q-1 expires today"),
                QStringLiteral("No client ($500.00). Follow up while it stands."), kRecord}},
        {"quote_tomorrow",
            [](Scene &scene) {
                // Midnight is the first moment of tomorrow, so this quote must not count as
                // expiring today.
                Document *quote = scene.quote(QStringLiteral("Q-2"), berlinTime(3, 11, 0));
                quote->setUuid(kRecord);
                quote->setClient(scene.client(QStringLiteral("Acme GmbH")));
                return scene.plan();
            },
            {QStringLiteral("quote-") + kRecordText + QStringLiteral("-1773183600"),
                Kind::quoteExpiring, QStringLiteral("Quote Q-2 expires tomorrow"),
                QStringLiteral("Acme GmbH (€500.00). Follow up while it stands."), kRecord}},
        {"timer_without_subject",
            [](Scene &scene) {
                // 28'800 seconds are exactly eight hours, the shortest run that is announced.
                scene.timer(28'800)->setUuid(kRecord);
                return scene.plan();
            },
            {QStringLiteral("timer-") + kRecordText, Kind::timerRunning,
                QStringLiteral("Your timer is still running"),
                QStringLiteral("It's been 8 hours. Stop it if you're done."), std::nullopt}},
        {"timer_client_only",
            [](Scene &scene) {
                // One second short of ten hours reads as 9: hours are rounded down.
                scene.timer(10 * 3600 - 1, {}, scene.client(QStringLiteral("Acme GmbH")))
                    ->setUuid(kRecord);
                return scene.plan();
            },
            {QStringLiteral("timer-") + kRecordText, Kind::timerRunning,
                QStringLiteral("Your timer is still running"),
                QStringLiteral("It's been 9 hours on Acme GmbH. Stop it if you're done."),
                std::nullopt}},
        {"timer_note_and_client",
            [](Scene &scene) {
                // 30'000 seconds are 8 hours and 20 minutes, shown as 8. The note comes before the
                // client.
                scene
                    .timer(30'000, QStringLiteral("Design review"),
                        scene.client(QStringLiteral("Acme GmbH")))
                    ->setUuid(kRecord);
                return scene.plan();
            },
            {QStringLiteral("timer-") + kRecordText, Kind::timerRunning,
                QStringLiteral("Your timer is still running"),
                QStringLiteral(
                    "It's been 8 hours on Design review, Acme GmbH. Stop it if you're done."),
                std::nullopt}},
        {"made_draft_from_template",
            [](Scene &scene) {
                // The invoice refers to its template by uuid, and the template's title, trimmed of
                // spaces and tabs, ends up in the body. The draft status selects the closing
                // sentence.
                Document *source
                    = scene.document(DocumentKind::recurring, DocumentStatus::draft, {}, 119'000);
                source->setTitle(QStringLiteral(" \tMonthly retainer\t "));
                Document *made = scene.document(
                    DocumentKind::invoice, DocumentStatus::draft, QStringLiteral("R-1"), 119'000);
                made->setUuid(kRecord);
                made->setClient(scene.client(QStringLiteral("Acme GmbH")));
                made->setSourceDocumentID(source->uuid());
                return NotificationPlanner::made({made}, everything(), kEnglish);
            },
            {QStringLiteral("made-") + kRecordText, Kind::invoiceMade,
                QStringLiteral("Invoice R-1 was made"),
                QStringLiteral(
                    "Acme GmbH, €1,190.00, from Monthly retainer. It's a draft to check and send."),
                kRecord}},
        {"made_sent_from_blank_template",
            [](Scene &scene) {
                // A title of nothing but white space counts as missing, so the body drops the
                // "from" part instead of showing a blank name. A sent invoice also gets another
                // closing sentence.
                Document *source
                    = scene.document(DocumentKind::recurring, DocumentStatus::draft, {}, 0);
                source->setTitle(QStringLiteral("  \t "));
                Document *made = scene.document(
                    DocumentKind::invoice, DocumentStatus::sent, QStringLiteral("R-2"), 119'000);
                made->setUuid(kRecord);
                made->setSourceDocumentID(source->uuid());
                return NotificationPlanner::made({made}, everything(), kEnglish);
            },
            {QStringLiteral("made-") + kRecordText, Kind::invoiceMade,
                QStringLiteral("Invoice R-2 was made"),
                QStringLiteral("No client, €1,190.00. It's marked as sent."), kRecord}},
    };

    for (const auto &row : rows) {
        // A fresh scene per row keeps the records of earlier rows out of the plan, and lets the
        // rows reuse the same uuid.
        Scene scene;

        const NotificationPlan plan = row.make(scene);

        ASSERT_EQ(plan.notifications.size(), 1) << row.name;
        const PlannedNotification &got = plan.notifications.first();
        // Comparing the parts first makes a failure show which text differs; the comparison of the
        // whole then takes in the kind and the record as well.
        EXPECT_EQ(got.key(), row.expected.key()) << row.name;
        EXPECT_EQ(got.title(), row.expected.title()) << row.name;
        EXPECT_EQ(got.body(), row.expected.body()) << row.name;
        EXPECT_EQ(got, row.expected) << row.name;
        // For a single notification, both the keys to record and the covered list hold just its
        // own key.
        EXPECT_EQ(plan.keys, QSet<QString> {row.expected.key()}) << row.name;
        EXPECT_EQ(plan.covered, QList<QStringList> {{row.expected.key()}}) << row.name;
    }
}

TEST(NotificationPlanner, overdue_invoices_in_due_order_then_as_one_summary)
{
    Scene scene;
    // A and C share a due date, so they also test a tie, which comes out as A before C. B was due
    // earlier and moves to the front although it was added second.
    Document *a = scene.invoice(QStringLiteral("A"), berlinTime(3, 5));
    Document *b = scene.invoice(QStringLiteral("B"), berlinTime(3, 2));
    Document *c = scene.invoice(QStringLiteral("C"), berlinTime(3, 5));

    const NotificationPlan three = scene.plan();

    EXPECT_EQ(titles(three),
        (QStringList {QStringLiteral("Invoice B is overdue"),
            QStringLiteral("Invoice A is overdue"), QStringLiteral("Invoice C is overdue")}));
    EXPECT_EQ(
        three.covered, (QList<QStringList> {{overdueKey(b)}, {overdueKey(a)}, {overdueKey(c)}}));

    // The fourth invoice tips the plan from single notifications into one summary: up to three are
    // announced one by one.
    Document *d = scene.invoice(QStringLiteral("D"), berlinTime(3, 1));
    const NotificationPlan four = scene.plan();

    // Four debts of 10'000 add up to €400.00. The summary's own key carries the start of today,
    // 1773097200.
    ASSERT_EQ(four.notifications.size(), 1);
    EXPECT_EQ(four.notifications.first(),
        PlannedNotification(QStringLiteral("overdue-summary-1773097200"), Kind::overdue,
            QStringLiteral("4 invoices are overdue"),
            QStringLiteral("€400.00 is past its due date."), std::nullopt));
    // The summary covers the keys of its invoices in due order: 1, 2, 5 and 5 March. Recording
    // those, and not the summary's own key, is what keeps the four from coming back one by one.
    const QStringList covered {overdueKey(d), overdueKey(b), overdueKey(a), overdueKey(c)};
    EXPECT_EQ(four.covered, QList<QStringList> {covered});
    EXPECT_EQ(four.keys, QSet<QString>(covered.begin(), covered.end()));

    // Five invoices are overdue now, but two were shown before. The limit applies to the three
    // that remain, so they are announced singly.
    Document *e = scene.invoice(QStringLiteral("E"), berlinTime(3, 4));
    const NotificationPlan rest = scene.plan({overdueKey(a), overdueKey(b)});

    EXPECT_EQ(titles(rest),
        (QStringList {QStringLiteral("Invoice D is overdue"),
            QStringLiteral("Invoice E is overdue"), QStringLiteral("Invoice C is overdue")}));
    EXPECT_EQ(rest.keys, (QSet<QString> {overdueKey(c), overdueKey(d), overdueKey(e)}));
}

TEST(NotificationPlanner, overdue_summary_totals_by_currency_code)
{
    // Half of the maximum plus one is 2^62, and two of these make 2^63, one more than an int64_t
    // can hold. The sum has to stop at the maximum instead of wrapping to a negative amount.
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // Amounts are added up per currency and listed by code, so EUR precedes USD. In the first row
    // 1'000 + 500 gives €15.00 and 10'000 + 50 gives $100.50.
    const struct
    {
        const char *name;
        int64_t usd1, eur1, usd2, eur2;
        QString body;
    } rows[] = {
        {"two_currencies", 10'000, 1'000, 50, 500,
            QStringLiteral("€15.00 and $100.50 is past its due date.")},
        {"saturated", 1, max / 2 + 1, 1, max / 2 + 1,
            Money(max, QStringLiteral("EUR")).formatted(kEnglish)
                + QStringLiteral(" and $0.02 is past its due date.")},
    };

    for (const auto &row : rows) {
        Scene scene;
        // A dollar invoice is due first, so listing currencies in the order they are met would put
        // USD in front and fail.
        scene.invoice(QStringLiteral("1"), berlinTime(3, 1), row.usd1, QStringLiteral("USD"));
        scene.invoice(QStringLiteral("2"), berlinTime(3, 2), row.eur1, QStringLiteral("EUR"));
        scene.invoice(QStringLiteral("3"), berlinTime(3, 3), row.usd2, QStringLiteral("USD"));
        scene.invoice(QStringLiteral("4"), berlinTime(3, 4), row.eur2, QStringLiteral("EUR"));

        const NotificationPlan plan = scene.plan();

        ASSERT_EQ(plan.notifications.size(), 1) << row.name;
        EXPECT_EQ(plan.notifications.first().body(), row.body) << row.name;
    }
}

TEST(NotificationPlanner, which_invoices_are_overdue)
{
    // The rows start from an invoice that is overdue since yesterday and change one thing. Being
    // overdue is a matter of days: due 9 March 23:59 counts, but 10 March 0:01 does not, although
    // kNow is already past it.
    const struct
    {
        const char *name;
        std::function<void(Document *)> change;
        bool overdue;
    } rows[] = {
        {"owes_one_minor_unit", [](Document *d) { d->setCachedTotalMinorUnits(1); }, true},
        {"owes_nothing",
            [](Document *d) { d->setCachedPaidMinorUnits(d->cachedTotalMinorUnits()); }, false},
        {"due_late_yesterday", [](Document *d) { d->setDueDate(berlinTime(3, 9, 23, 59)); }, true},
        {"due_early_today", [](Document *d) { d->setDueDate(berlinTime(3, 10, 0, 1)); }, false},
        {"no_due_date", [](Document *d) { d->setDueDate(std::nullopt); }, false},
        {"credit_note", [](Document *d) { d->setKind(DocumentKind::creditNote); }, false},
        {"recurring_template", [](Document *d) { d->setKind(DocumentKind::recurring); }, false},
        {"draft", [](Document *d) { d->setStatus(DocumentStatus::draft); }, false},
        {"paid", [](Document *d) { d->setStatus(DocumentStatus::paid); }, false},
    };

    // On a new invoice, and as an unsaved change of a saved one (the database still says
    // overdue, or not yet).
    for (const bool savedFirst : {false, true}) {
        for (const auto &row : rows) {
            Scene scene;
            Document *invoice = scene.invoice(QStringLiteral("INV-1"), berlinTime(3, 9));
            if (savedFirst)
                scene.context()->save();
            // When the invoice was saved before, this change exists just in the context, so a
            // query that trusts the database alone gives the wrong answer.
            row.change(invoice);

            const NotificationPlan plan = scene.plan();

            EXPECT_EQ(plan.notifications.size(), row.overdue ? 1 : 0) << row.name << savedFirst;
            // The count must agree with the plan in every case, because both answer the same
            // question about one invoice.
            EXPECT_EQ(NotificationPlanner::overdueCount(
                          scene.context(), kNow, DocumentTesting::berlinCalendar()),
                row.overdue ? 1 : 0)
                << row.name << savedFirst;
        }
    }
}

TEST(NotificationPlanner, overdue_count_includes_shown_invoices)
{
    Scene scene;
    const Document *a = scene.invoice(QStringLiteral("A"), berlinTime(3, 1));
    const Document *b = scene.invoice(QStringLiteral("B"), berlinTime(3, 2));

    // Shown keys silence the plan but not the count: the two invoices are still overdue, so it
    // stays at 2.
    EXPECT_TRUE(scene.plan({overdueKey(a), overdueKey(b)}).notifications.isEmpty());
    EXPECT_EQ(
        NotificationPlanner::overdueCount(scene.context(), kNow, DocumentTesting::berlinCalendar()),
        2);
}

TEST(NotificationPlanner, quotes_expiring_today_or_tomorrow_once_per_valid_until_day)
{
    Scene scene;
    // The first four quotes sit at the edges of the two-day window: the last minute of yesterday
    // and of tomorrow, and the first moment of today and of the day after.
    scene.quote(QStringLiteral("yesterday"), berlinTime(3, 9, 23, 59));
    scene.quote(QStringLiteral("today"), berlinTime(3, 10, 0, 0));
    scene.quote(QStringLiteral("tomorrow"), berlinTime(3, 11, 23, 59));
    scene.quote(QStringLiteral("later"), berlinTime(3, 12, 0, 0));
    scene.quote(QStringLiteral("undated"), std::nullopt);
    // Both of these would expire today by their date, so it is their status alone that keeps them
    // out.
    scene.quote(QStringLiteral("accepted"), kNow)->setStatus(DocumentStatus::accepted);
    scene.quote(QStringLiteral("draft"), kNow)->setStatus(DocumentStatus::draft);

    const NotificationPlan first = scene.plan();

    EXPECT_EQ(titles(first),
        (QStringList {QStringLiteral("Quote today expires today"),
            QStringLiteral("Quote tomorrow expires tomorrow")}));

    // The next day, with what was shown recorded: the quote announced for tomorrow is not
    // announced again on its last day; the one that came within reach is.
    EXPECT_EQ(titles(scene.plan(first.keys, kNow.addDays(1))),
        QStringList {QStringLiteral("Quote later expires tomorrow")});
}

TEST(NotificationPlanner, a_moved_valid_until_day_is_announced_again)
{
    Scene scene;
    Document *quote = scene.quote(QStringLiteral("Q"), berlinTime(3, 11));
    const NotificationPlan announced = scene.plan();

    // The key contains the valid-until day, so moving it from 11 to 12 March makes a new key. One
    // day on, 12 March is tomorrow, and the old key in the shown set no longer holds the quote
    // back.
    quote->setValidUntil(berlinTime(3, 12));
    const NotificationPlan again = scene.plan(announced.keys, kNow.addDays(1));

    ASSERT_EQ(again.notifications.size(), 1);
    EXPECT_EQ(again.notifications.first().title(), QStringLiteral("Quote Q expires tomorrow"));
    EXPECT_FALSE(announced.keys.contains(again.notifications.first().key()));
}

TEST(NotificationPlanner, quote_keys_stamp_days_across_daylight_saving)
{
    // Clocks in Berlin go forward on 29 March 2026, so that day has 23 hours. The two stamps are
    // 82,800 seconds apart; adding a flat 86,400 to the first would give 1:00 on 30 March and a
    // different key.
    const struct
    {
        const char *name;
        QDateTime now;
        QDateTime validUntil;
        const char *stamp;
    } rows[] = {
        {"before_change", berlinTime(3, 28), berlinTime(3, 29, 15), "-1774738800"},
        {"after_change", berlinTime(3, 29), berlinTime(3, 30, 15), "-1774821600"},
    };

    for (const auto &row : rows) {
        Scene scene;
        scene.quote(QStringLiteral("Q"), row.validUntil)->setUuid(kRecord);

        const NotificationPlan plan = scene.plan({}, row.now);

        ASSERT_EQ(plan.notifications.size(), 1) << row.name;
        EXPECT_EQ(plan.notifications.first().key(),
            QStringLiteral("quote-") + kRecordText + QLatin1String(row.stamp))
            << row.name;
    }
}

TEST(NotificationPlanner, timer_from_eight_hours_once)
{
    Scene scene;
    // One second short of eight hours, so nothing is announced yet.
    TimeEntry *entry = scene.timer(28'799);

    EXPECT_TRUE(scene.plan().notifications.isEmpty());

    entry->setStart(kNow.addSecs(-28'800));
    const NotificationPlan plan = scene.plan();
    ASSERT_EQ(plan.notifications.size(), 1);
    // The timer's key has no date or duration in it, so once recorded it keeps the same entry
    // quiet however long it runs on.
    EXPECT_TRUE(scene.plan(plan.keys).notifications.isEmpty());
}

TEST(NotificationPlanner, occasions_in_order_each_behind_its_preference)
{
    Scene scene;
    // The records are added in the reverse of the expected order, so the order of the kinds must
    // come from the planner.
    scene.timer(30'000);
    scene.quote(QStringLiteral("Q"), kNow);
    scene.invoice(QStringLiteral("I"), berlinTime(3, 1));
    // Each of the middle rows turns off one flag. The last flag stays on even in the final row,
    // since a plan from the store yields no notifications for made invoices.
    const struct
    {
        const char *name;
        NotificationPreferences preferences;
        QList<Kind> kinds;
    } rows[] = {
        {"all", everything(), {Kind::overdue, Kind::quoteExpiring, Kind::timerRunning}},
        {"no_overdue", {false, true, true, true}, {Kind::quoteExpiring, Kind::timerRunning}},
        {"no_quotes", {true, false, true, true}, {Kind::overdue, Kind::timerRunning}},
        {"no_timer", {true, true, false, true}, {Kind::overdue, Kind::quoteExpiring}},
        {"none", {false, false, false, true}, {}},
    };

    for (const auto &row : rows) {
        QList<Kind> kinds;
        for (const PlannedNotification &notification :
            scene.plan({}, kNow, row.preferences).notifications)
            kinds.append(notification.kind());
        EXPECT_EQ(kinds, row.kinds) << row.name;
    }
}

TEST(NotificationPlanner, made_invoices_singly_or_as_one_summary)
{
    Scene scene;
    QList<Document *> made;
    QStringList keys;
    for (int i = 1; i <= 4; ++i) {
        made.append(scene.document(
            DocumentKind::invoice, DocumentStatus::draft, QStringLiteral("R-%1").arg(i), 100));
        // The keys are collected in the order of the invoices, because the covered list of the
        // summary is compared in that order.
        keys.append(
            QStringLiteral("made-") + made.last()->uuid().toString(QUuid::WithoutBraces).toUpper());
    }

    // With the preference off, as with no invoices at all, the result is an empty plan without any
    // keys, so nothing is recorded as shown.
    EXPECT_EQ(
        NotificationPlanner::made(made, {true, true, true, false}, kEnglish), NotificationPlan());
    EXPECT_EQ(NotificationPlanner::made({}, everything(), kEnglish), NotificationPlan());

    // The same limit as for overdue invoices: three are announced singly, and the fourth turns
    // them into a summary.
    const NotificationPlan three
        = NotificationPlanner::made(made.mid(0, 3), everything(), kEnglish);
    EXPECT_EQ(titles(three),
        (QStringList {QStringLiteral("Invoice R-1 was made"),
            QStringLiteral("Invoice R-2 was made"), QStringLiteral("Invoice R-3 was made")}));
    EXPECT_EQ(three.covered, (QList<QStringList> {{keys[0]}, {keys[1]}, {keys[2]}}));

    const NotificationPlan four = NotificationPlanner::made(made, everything(), kEnglish);
    ASSERT_EQ(four.notifications.size(), 1);
    // This summary's key is built from the invoice numbers and not from a day. As with overdue
    // invoices, what gets recorded are the keys of the four documents.
    EXPECT_EQ(four.notifications.first(),
        PlannedNotification(QStringLiteral("made-summary-R-1,R-2,R-3,R-4"), Kind::invoiceMade,
            QStringLiteral("4 invoices were made"),
            QStringLiteral("From your recurring invoices: R-1, R-2, R-3, R-4."), std::nullopt));
    EXPECT_EQ(four.keys, QSet<QString>(keys.begin(), keys.end()));
    EXPECT_EQ(four.covered, QList<QStringList> {keys});
}

TEST(NotificationPlanner, a_failing_store_reads_as_no_documents)
{
    // The scene holds a timer of 8 hours and 20 minutes and an invoice overdue since 1 March, so
    // an intact store would give two notifications.
    FailingStore failing;
    auto *entry = failing.context()->insertNew<TimeEntry>();
    entry->setStart(kNow.addSecs(-30'000));
    auto *invoice = failing.context()->insertNew<Document>();
    invoice->setStatus(DocumentStatus::sent);
    invoice->setDueDate(berlinTime(3, 1));
    invoice->setCachedTotalMinorUnits(100);
    // The save has to come before the table is broken, so that both records are really in the
    // database when the planner reads.
    failing.context()->save();
    failing.breakTable("Document");

    const NotificationPlan plan = NotificationPlanner::plan(
        failing.context(), everything(), {}, kNow, DocumentTesting::berlinCalendar(), kEnglish);

    // Failing to read documents must not take the timer down with it: its notification still
    // comes, and the overdue count falls back to 0 rather than reporting an error.
    ASSERT_EQ(plan.notifications.size(), 1);
    EXPECT_EQ(plan.notifications.first().kind(), Kind::timerRunning);
    EXPECT_EQ(NotificationPlanner::overdueCount(
                  failing.context(), kNow, DocumentTesting::berlinCalendar()),
        0);
}

} // namespace
