/*
 * Tests the helpers that put the app into its demo states: tracked time, recurring templates,
 * e-mail texts, sync, locking, assistants and scrolling. Tests of stored data build a SampleStore,
 * let makeSample or makeYear supply clients where needed, call one helper and compare the results
 * with literals. The current time is passed in as a value, which is what lets expected dates be
 * written out. Tests of models use settings in a temporary folder, and the one for a failing store
 * starts a whole AppEnvironment in a sandbox and damages its database file.
 */
#include "app/sample/DemoModes.h"

#include "SampleTesting.h"
#include "core/documents/RecurringTemplate.h"
#include "core/email/EmailTemplates.h"
#include "core/model/CatalogItem.h"
#include "core/model/ContactPerson.h"
#include "core/model/LateFeeKind.h"
#include "core/model/LineItem.h"
#include "core/model/Project.h"
#include "core/model/ReminderLevel.h"
#include "core/model/TimeEntry.h"
#include "core/store/Store.h"
#include "core/sync/SyncState.h"
#include "tests/app/start/StartTesting.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/models/time/TimeTracker.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

namespace {

using SampleRendering::Variant;

// The local wall-clock start and end of an entry, "yyyy-MM-dd HH:mm-HH:mm" in Berlin.
QString demoSpan(const TimeEntry &entry)
{
    // Converting to Berlin first makes the text independent of the zone the entry keeps its times
    // in. Both ends are dereferenced, so the caller leaves out the timer that is still running.
    // Only the start carries a date, so a span past midnight wouldn't show its second day.
    const QTimeZone zone = DocumentTesting::berlin();
    return entry.start()->toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
        + QLatin1Char('-') + entry.end()->toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

// `spans` holds the six finished entries in the order makeDemoTime returns them, in the form
// demoSpan writes, and the days are those just before `now`.
struct DemoTimeCase
{
    const char *name;
    QDateTime now;
    QStringList spans;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside the struct; without
// it a failing row would be printed as raw bytes.
void PrintTo(const DemoTimeCase &row, std::ostream *out)
{
    *out << row.name;
}

// Empty, but TEST_P needs a class to carry the suite's name and its parameter type.
class DemoTime : public ::testing::TestWithParam<DemoTimeCase>
{
};

// Each entry keeps its clock times on its own day when the week holds a clock change.
TEST_P(DemoTime, entries_keep_their_wall_clock_times_on_their_days)
{
    SampleStore sample;
    const DemoTimeCase &row = GetParam();
    Document *invoice = SampleRendering::makeSample(
        *sample.business, sample.context, 3, Variant::german, row.now, sample.calendar);
    // The invoice is here only to supply a client for the entries, and a null one would crash at
    // the next call.
    ASSERT_NE(invoice, nullptr);
    auto *project = sample.context->insertNew<Project>();

    const QList<TimeEntry *> made = SampleRendering::makeDemoTime(
        sample.context, invoice->client(), project, row.now, sample.calendar);

    // Six finished entries and then the running timer. The assertion stops the test before the
    // indexing and last() below could reach past a shorter list.
    ASSERT_EQ(made.size(), 7);
    QStringList spans;
    for (const TimeEntry *entry : made.mid(0, 6))
        spans.append(demoSpan(*entry));
    // List equality includes the order, so the entries must also come back oldest first.
    EXPECT_EQ(spans, row.spans);
    // The entries at indices 2 and 5 stay outside the project, and the one at index 5 is also the
    // one that can't be billed.
    const QList<bool> inProject {true, true, false, true, true, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(made[i]->project() == project, inProject[i]) << i;
    EXPECT_FALSE(made[5]->isBillable());
    const TimeEntry *timer = made.last();
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(timer->note(), u"Checkout flow");
    EXPECT_EQ(timer->project(), project);
    // 2712 seconds are 45 minutes and 12 seconds, so a `now` of 08:15 puts the start at 07:29:48.
    // In the 00:30 case the timer started the day before, at 23:44:48.
    EXPECT_EQ(*timer->start(), row.now.addSecs(-2712));
}

// Berlin's clocks change on 29 March and 25 October 2026, inside the six days each row lists.
// Stepping back in blocks of 24 hours would shift the entries beyond the change by an hour. The
// second row also sits just after midnight: 00:30 in Berlin's winter time is 23:30 UTC of the
// previous day, so days counted in UTC would come out one too early.
INSTANTIATE_TEST_SUITE_P(DemoModes, DemoTime,
    ::testing::Values(
        DemoTimeCase {"clocks_forward_within_the_week", DocumentTesting::at(2026, 3, 31, 8, 15),
            {"2026-03-25 09:00-11:30", "2026-03-26 13:15-17:00", "2026-03-27 10:00-10:45",
                "2026-03-28 09:30-12:00", "2026-03-29 15:00-16:20", "2026-03-30 09:00-09:30"}},
        DemoTimeCase {"clocks_back_within_the_week", DocumentTesting::at(2026, 10, 28, 0, 30),
            {"2026-10-22 09:00-11:30", "2026-10-23 13:15-17:00", "2026-10-24 10:00-10:45",
                "2026-10-25 09:30-12:00", "2026-10-26 15:00-16:20", "2026-10-27 09:00-09:30"}}));

TEST(DemoModes, invoicing_selects_exactly_the_five_billable_entries_of_the_one_client)
{
    SampleStore sample;
    Document *invoice = SampleRendering::makeSample(
        *sample.business, sample.context, 3, Variant::german, sample.now, sample.calendar);
    ASSERT_NE(invoice, nullptr);
    sample.business->setHourlyRateMinorUnits(9500);
    auto *project = sample.context->insertNew<Project>();
    const QList<TimeEntry *> made = SampleRendering::makeDemoTime(
        sample.context, invoice->client(), project, sample.now, sample.calendar);
    sample.context->save();
    // The clock lambda holds a reference to `sample`, which must therefore outlive the tracker;
    // the order of declaration sees to that. The ManualTimer takes the place of a timer that fires
    // by itself.
    TimeTracker tracker(
        sample.context, sample.business, [&sample] { return sample.now; }, sample.calendar,
        std::make_unique<ManualTimer>());

    SampleRendering::invoiceBillableTime(tracker, sample.now);

    // Of the seven entries, index 5 isn't billable and index 6 is still running, which leaves the
    // first five. Comparing sets ignores the order but fails on an entry too many as well as on
    // one missing.
    QSet<QUuid> billable;
    for (const TimeEntry *entry : made.mid(0, 5))
        billable.insert(entry->uuid());
    EXPECT_EQ(tracker.selection(), billable);
    EXPECT_NE(tracker.invoicing(), nullptr);
    EXPECT_EQ(tracker.invoicingProblem(), QString());
}

// One row per language variant, with the texts and dates the care plan must show. The hosting
// template is checked against the same literals in both rows.
struct DemoTemplateCase
{
    const char *name;
    Variant variant;
    QDateTime now;
    // In basis points, as vatBasisPoints() returns it: 1900 is 19 % and 850 is 8.5 %.
    int vat;
    QString title;
    QString lineTitle;
    // Midnight on the first day of the month before `now`, so it already lies in the past and the
    // plan counts as due.
    QDateTime nextIssue;
};

void PrintTo(const DemoTemplateCase &row, std::ostream *out)
{
    *out << row.name;
}

class DemoTemplates : public ::testing::TestWithParam<DemoTemplateCase>
{
};

TEST_P(DemoTemplates, care_plan_is_due_since_the_first_of_last_month_and_hosting_is_paused)
{
    SampleStore sample;
    const DemoTemplateCase &row = GetParam();
    Document *invoice = SampleRendering::makeSample(
        *sample.business, sample.context, 3, row.variant, row.now, sample.calendar);
    ASSERT_NE(invoice, nullptr);

    // The qualified name is needed: inside this test a plain DemoTemplates means the fixture
    // class, not the helper's result.
    const SampleRendering::DemoTemplates made = SampleRendering::makeDemoTemplates(
        sample.context, invoice->client(), row.variant, row.now, sample.calendar);

    ASSERT_NE(made.carePlan, nullptr);
    ASSERT_NE(made.hosting, nullptr);
    const Document &care = *made.carePlan;
    EXPECT_EQ(care.kind(), DocumentKind::recurring);
    EXPECT_EQ(care.client(), invoice->client());
    EXPECT_EQ(care.title(), row.title);
    const LineItem *line = care.sortedItems().first();
    // The expected title still holds its {month} and {year} placeholders, because a template keeps
    // them as text.
    EXPECT_EQ(line->title(), row.lineTitle);
    // In minor units, so 150000 is 1,500.00 in the client's currency, and the hosting line's 24000
    // further down is 240.00.
    EXPECT_EQ(line->unitPriceMinorUnits(), 150000);
    EXPECT_EQ(line->vatBasisPoints(), row.vat);
    const RecurringSchedule schedule = RecurringTemplate::schedule(care);
    EXPECT_EQ(schedule.nextIssueDate, row.nextIssue);
    EXPECT_EQ(schedule.recurrenceAnchorDay, 1);
    // The schedule keeps its choices as raw values, so the enum is converted before comparing.
    // Together with the count below, the plan ends after 12 documents.
    EXPECT_EQ(schedule.recurrenceEndRaw, rawValue(RecurrenceEnd::afterCount));
    EXPECT_EQ(schedule.recurrenceEndCount, 12);
    EXPECT_EQ(schedule.billingPeriodRaw, rawValue(BillingPeriod::past));
    EXPECT_TRUE(care.recurringCreatesSent());
    EXPECT_FALSE(schedule.isPaused);

    const Document &hosting = *made.hosting;
    EXPECT_EQ(hosting.title(), u"Hosting");
    EXPECT_EQ(hosting.sortedItems().first()->title(), u"Hosting {year}");
    EXPECT_EQ(hosting.sortedItems().first()->unitPriceMinorUnits(), 24000);
    const RecurringSchedule yearly = RecurringTemplate::schedule(hosting);
    EXPECT_EQ(yearly.recurrenceUnitRaw, rawValue(RecurrenceUnit::year));
    EXPECT_EQ(yearly.recurrenceInterval, 1);
    EXPECT_EQ(yearly.recurrenceAnchorDay, 1);
    EXPECT_TRUE(yearly.isPaused);
}

// The January row makes the step back cross a year: from 1 January 2026 the previous month begins
// on 1 December 2025. Its time of 00:30 in Berlin is still 31 December in UTC, so a month taken
// from UTC would give November.
INSTANTIATE_TEST_SUITE_P(DemoModes, DemoTemplates,
    ::testing::Values(
        DemoTemplateCase {"german", Variant::german, DocumentTesting::at(2026, 6, 15, 10, 30), 1900,
            QStringLiteral("Wartungsvertrag Website"), QStringLiteral("Betreuung {month} {year}"),
            DocumentTesting::at(2026, 5, 1, 0, 0)},
        DemoTemplateCase {"english_in_january", Variant::english,
            DocumentTesting::at(2026, 1, 1, 0, 30), 850, QStringLiteral("Website care plan"),
            QStringLiteral("Website care, {month} {year}"),
            DocumentTesting::at(2025, 12, 1, 0, 0)}));

TEST(DemoModes, late_fee_is_fixed_five_units_from_the_second_reminder)
{
    SampleStore sample;

    SampleRendering::setDemoLateFee(*sample.business);

    EXPECT_EQ(sample.business->lateFeeKindRaw(), rawValue(LateFeeKind::fixed));
    // 500 minor units are five whole units of the currency.
    EXPECT_EQ(sample.business->lateFeeMinorUnits(), 500);
    EXPECT_EQ(sample.business->lateFeeFromLevel(), static_cast<qint16>(ReminderLevel::second));
}

TEST(DemoModes, invoice_subject_is_stored_with_its_en_dash_beside_the_built_in_body)
{
    SampleStore sample;
    const EmailText text = SampleRendering::demoInvoiceText(DocumentLanguage::german);

    EmailTemplates::set(text, EmailKind::invoice, DocumentLanguage::german, sample.context);

    const EmailText stored
        = EmailTemplates::text(EmailKind::invoice, DocumentLanguage::german, sample.context);
    // The en dash is written as an escape and must come back from the store as the same character,
    // with the placeholders unfilled.
    EXPECT_EQ(stored.subject, QStringLiteral("{document} {number} \u2013 thank you, {client}!"));
    EXPECT_EQ(stored.body,
        EmailTemplates::defaultText(EmailKind::invoice, DocumentLanguage::german).body);
    // Texts are kept per language, so setting the German one must leave the English one as built
    // in.
    EXPECT_FALSE(EmailTemplates::isCustomized(
        EmailKind::invoice, DocumentLanguage::english, sample.context));
}

TEST(DemoModes, addresses_are_reserved_examples_the_english_contact_shares_the_client_s)
{
    for (const Variant variant : {Variant::german, Variant::english}) {
        // The .example domain is reserved for documentation, so mail sent from a demo can't reach
        // a real mailbox.
        EXPECT_TRUE(SampleRendering::demoClientAddress(variant).endsWith(u".example"));
        EXPECT_TRUE(SampleRendering::demoContactAddress(variant).endsWith(u".example"));
    }
    EXPECT_EQ(SampleRendering::demoContactAddress(Variant::english),
        SampleRendering::demoClientAddress(Variant::english));
    EXPECT_NE(SampleRendering::demoContactAddress(Variant::german),
        SampleRendering::demoClientAddress(Variant::german));
}

TEST(DemoModes, first_search_query_follows_the_variant)
{
    // The outer braces are for std::array and the next pair for the plain array inside it; with
    // one pair less the nested pairs wouldn't compile.
    const std::array<std::pair<Variant, QString>, 2> table {{
        {Variant::english, QStringLiteral("ha")},
        {Variant::german, QStringLiteral("mu")},
    }};
    for (const auto &[variant, query] : table)
        EXPECT_EQ(SampleRendering::demoSearchQuery(variant), query);
}

// The lock screen's own unlock attempt fails at once and shows nothing.
TEST(DemoModes, refused_unlocking_keeps_the_lock_up_without_a_failure_text)
{
    QTemporaryDir dir;
    // The folder is declared before the settings and so is removed after them, since QSettings may
    // still write its file when it is destroyed.
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&settings, false);
    // Put in place before the lock goes up, so that the unlock attempt below meets the refusal
    // instead of a real authentication.
    SampleRendering::refuseUnlocking(lock);
    lock.lock();
    // Without this check, a lock that never went up would make the outcome of the unlock attempt
    // meaningless.
    ASSERT_TRUE(lock.isLocked());

    // waitFor runs an event loop until the coroutine has finished, so the lines below see the
    // final state, not an attempt still under way.
    QCoro::waitFor(lock.unlock());

    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.isAuthenticating());
    EXPECT_EQ(lock.failure(), QString());
    // Asks once more, this time for the answer itself, to show why failure() stayed empty: the
    // refusal is reported as a cancellation by the user, and message() has no text for that code.
    const AuthenticationResult answer = QCoro::waitFor(lock.authenticate(QStringLiteral("test")));
    ASSERT_FALSE(answer.succeeded());
    EXPECT_EQ(answer.error->code, AuthenticationResult::Error::Code::userCancel);
    EXPECT_EQ(AppLock::message(*answer.error), std::nullopt);
}

TEST(DemoModes, sync_names_the_full_folder_then_asks_before_it_switches_on)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Three arguments are null and only the settings are a real object, so the demo helpers have
    // to reach their states without the others.
    SyncModel sync(nullptr, &settings, nullptr, nullptr, false, false);
    const QDateTime now = DocumentTesting::at(2026, 6, 15, 10, 30);

    SampleRendering::startDemoSync(sync, now);
    EXPECT_TRUE(sync.isActive());
    EXPECT_TRUE(sync.wantsSync());
    // Ninety seconds before 10:30:00, so 10:28:30.
    EXPECT_EQ(sync.tracker().lastSynced(), now.addSecs(-90));
    // Kept so that the failure can be shown to change the text, not merely to contain the expected
    // words.
    const QString before = sync.state().text();

    SampleRendering::failDemoSync(sync, now);
    EXPECT_NE(sync.state().text(), before);
    EXPECT_TRUE(sync.state().text().contains(u"sync folder is full"))
        << sync.state().text().toStdString();

    SampleRendering::stopDemoSync(sync);
    EXPECT_FALSE(sync.isActive());
    EXPECT_FALSE(sync.wantsSync());
    // Asking to switch sync on leaves a pending change to true, which waits for an answer, and no
    // message stands in front of it.
    sync.request(true);
    EXPECT_EQ(sync.pendingChange(), std::optional<bool>(true));
    EXPECT_EQ(sync.message(), std::nullopt);
}

// A store that fails under the sample ends the mode there with a sentence, whether a fetch of
// its own fails (tax rates) or a number can't be made (clients); an option that names no mode
// does nothing.
TEST(DemoModes, a_store_that_fails_under_the_sample_ends_the_mode_with_a_sentence)
{
    for (const char *table : {"TaxRate", "Client"}) {
        // Adds the table's name to a failure inside the loop, which would otherwise not tell which
        // pass it came from.
        SCOPED_TRACE(table);
        // A new sandbox for each pass, because the pass before has ruined a table in its own. It
        // is declared ahead of the environment and so outlives it.
        StartSandbox sandbox;
        AppEnvironment environment(sandbox.inputs({QStringLiteral("--show-recurring")}));
        // These three checks show that the app started with its store intact, so what fails later
        // is the demo and not the start.
        ASSERT_NE(environment.business(), nullptr);
        ASSERT_NE(environment.documentsModel(), nullptr);
        ASSERT_TRUE(environment.createdDataDirectory());
        const QString file
            = QDir(*environment.createdDataDirectory()).filePath(Store::fileName.toString());
        // A second connection changes the file behind the running store. The table is dropped and
        // made again with a single column x: it still exists, but a query naming one of its real
        // columns fails.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql
            = QByteArray("DROP TABLE ") + table + "; CREATE TABLE " + table + " (x);";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const Scene scene {&environment};

        // runDemo returns the sentence to show, and an empty text when there is nothing to report.
        // The second call, with an option that names no mode, has to stay empty even over the
        // damaged store.
        EXPECT_FALSE(
            QCoro::waitFor(SampleRendering::runDemo(QStringLiteral("--show-recurring"), scene))
                .isEmpty());
        EXPECT_TRUE(
            QCoro::waitFor(SampleRendering::runDemo(QStringLiteral("--show-nothing"), scene))
                .isEmpty());
    }
}

// A client's values the test server may change, as one text.
QString assistantFields(const Client &client)
{
    // The order matters to the callers, which pick fields by index: 0 name, 1 address, 2 postal
    // code, 3 city, 4 country, 5 currency, 6 e-mail, 7 language, 8 VAT ID, 9 hourly rate. A value
    // holding a "|" would shift those after it.
    return QStringList {client.name(), client.addressLine(), client.postalCode(), client.city(),
        client.countryCode(), client.currencyCode(), client.email(), client.languageCode(),
        client.vatID(), QString::number(client.hourlyRateMinorUnits())}
        .join(u'|');
}

QStringList assistantClientFields(const SampleStore &sample)
{
    QStringList fields;
    for (const Client *client : sample.all<Client>())
        fields.append(assistantFields(*client));
    // Sorted so that comparisons don't depend on the order in which the store returns its clients.
    fields.sort();
    return fields;
}

QStringList catalogRows(const SampleStore &sample)
{
    QStringList rows;
    for (const CatalogItem *item : sample.all<CatalogItem>())
        rows.append(item->name() + u'|' + QString::number(item->unitPriceMinorUnits()) + u'|'
            + item->unit());
    rows.sort();
    return rows;
}

// The first client with exactly this name, or null when there is none, so callers check before
// they dereference.
Client *clientNamed(const SampleStore &sample, const QString &name)
{
    for (Client *client : sample.all<Client>()) {
        if (client->name() == name)
            return client;
    }
    return nullptr;
}

// In the order assistantFields writes. The empty place after AT is the currency, and the closing 0
// is an hourly rate that isn't set.
const QString viennaFields = QStringLiteral(
    "Wiener Werkstatt GmbH|Kärntner Straße 8|1010|Wien|AT||office@wiener-werkstatt.example|de|"
    "ATU12345678|0");

// The German sample's clients get what the assistant tools like to find; the new client, the
// items and Müller GmbH's unbilled time come on top.
TEST(DemoModes, assistant_test_data_fills_the_german_clients_and_adds_time_and_items)
{
    SampleStore sample;
    // The year has to come first, because the extra data is filled into clients that it creates.
    SampleRendering::makeYear(
        *sample.business, sample.context, Variant::german, sample.now, sample.calendar);

    SampleRendering::addAssistantTestData(
        *sample.business, sample.context, sample.now, sample.calendar);

    const Client *zurich = clientNamed(sample, QStringLiteral("Café Zürich AG"));
    const Client *milan = clientNamed(sample, QStringLiteral("Atelier Rossi"));
    const Client *vienna = clientNamed(sample, QStringLiteral("Wiener Werkstatt GmbH"));
    Client *muller = clientNamed(sample, QStringLiteral("Müller GmbH"));
    ASSERT_TRUE(zurich && milan && vienna && muller);
    // Sections 2 to 6 run from the postal code to the e-mail, which leaves the name and the street
    // out of the comparison.
    EXPECT_EQ(assistantFields(*zurich).section(u'|', 2, 6),
        QStringLiteral("8001|Zürich|CH|CHF|buchhaltung@cafe-zuerich.example"));
    EXPECT_EQ(assistantFields(*milan).section(u'|', 2, 4), QStringLiteral("20121|Milano|IT"));
    EXPECT_TRUE(milan->email().endsWith(u".example"));
    EXPECT_EQ(assistantFields(*vienna), viennaFields);
    EXPECT_EQ(muller->email(), QStringLiteral("rechnung@muellergmbh.example"));
    EXPECT_EQ(muller->languageCode(), u"de");
    EXPECT_EQ(muller->hourlyRateMinorUnits(), 9500);
    EXPECT_EQ(catalogRows(sample),
        QStringList(
            {QStringLiteral("Hosting|4900|month"), QStringLiteral("Logo Design|90000|flatRate")}));

    // Each at 09:00 Berlin time (summer) on its day, billable and not invoiced.
    QStringList entries;
    for (const TimeEntry *entry : sample.all<TimeEntry>()) {
        EXPECT_EQ(entry->client(), muller);
        EXPECT_TRUE(entry->isBillableNow());
        entries.append(demoSpan(*entry) + u' ' + entry->note());
    }
    // The texts begin with the date, year first, so sorting them as text also puts them in order
    // of time.
    entries.sort();
    EXPECT_EQ(entries,
        QStringList({QStringLiteral("2026-06-06 09:00-11:30 Landing page"),
            QStringLiteral("2026-06-07 09:00-12:00 Checkout flow"),
            QStringLiteral("2026-06-09 09:00-10:00 Bug fixes")}));
}

// With English names no German client is found: only the new client and the items come.
TEST(DemoModes, assistant_test_data_in_english_only_adds_the_client_and_the_items)
{
    SampleStore sample;
    SampleRendering::makeYear(
        *sample.business, sample.context, Variant::english, sample.now, sample.calendar);
    // Taken before the extra data arrives, then extended by the one new client to form the
    // expected list. Equality afterwards shows that exactly one client was added and that no
    // listed field of the others changed.
    QStringList before = assistantClientFields(sample);

    SampleRendering::addAssistantTestData(
        *sample.business, sample.context, sample.now, sample.calendar);

    before.append(viennaFields);
    before.sort();
    EXPECT_EQ(assistantClientFields(sample), before);
    for (const QString &fields : before) {
        // With a separator on both sides the code must fill a whole field, so letters inside a
        // name or a town can't match.
        EXPECT_FALSE(fields.contains(u"|CH|") || fields.contains(u"|IT|")) << fields.toStdString();
        // Section 6 is the e-mail. The new client is left out because it brings an address of its
        // own.
        if (!fields.startsWith(u"Wiener"))
            EXPECT_EQ(fields.section(u'|', 6, 6), QString()) << fields.toStdString();
    }
    EXPECT_EQ(sample.all<TimeEntry>().size(), 0);
    EXPECT_EQ(catalogRows(sample).size(), 2);
}

struct DemoAssistantCase
{
    const char *name;
    Variant variant;
    // UTF-8 bytes, because the name may hold an umlaut; the test turns them into a QString with
    // fromUtf8 before comparing.
    const char *client;
};

void PrintTo(const DemoAssistantCase &row, std::ostream *out)
{
    *out << row.name;
}

class DemoAssistant : public ::testing::TestWithParam<DemoAssistantCase>
{
protected:
    // askApproval() returns a reference to a function shared beyond this test. Clearing it in the
    // destructor also covers a test that an ASSERT ends early, so that later tests don't find
    // requests approved unasked.
    ~DemoAssistant() override { AssistantsModel::askApproval() = {}; }
};

// The demo's two messages through a real session: the chat client is approved for the program
// and its invoice for the variant's client is a draft with the 12-hour line.
TEST_P(DemoAssistant, messages_leave_a_draft_and_an_approval_for_the_program)
{
    const DemoAssistantCase &row = GetParam();
    SampleStore sample;
    SampleRendering::makeYear(
        *sample.business, sample.context, row.variant, sample.now, sample.calendar);
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    AssistantsModel assistants(sample.context, sample.business, &settings, std::nullopt);
    // Set before the assistants are switched on, so that a request for approval is answered by
    // this function.
    AssistantsModel::askApproval() = &SampleRendering::approveEveryAssistant;
    assistants.setEnabled(true);
    const QString program = QStringLiteral("/opt/quillmoor/bin/quillmoor");
    // The sample year may already hold invoices, so the test looks for one more than before, not
    // for a fixed number.
    const qsizetype invoices = sample.documents(DocumentKind::invoice).size();

    QCoro::waitFor(SampleRendering::runDemoAssistant(assistants, program, row.variant));

    EXPECT_EQ(assistants.approval(QStringLiteral("Claude"), program), std::optional(true));
    EXPECT_EQ(assistants.access(), AssistantAccess::drafts);
    const QList<Document *> after = sample.documents(DocumentKind::invoice);
    ASSERT_EQ(after.size(), invoices + 1);
    const Document *made = nullptr;
    // The count says that one invoice was added but not which. The draft status, the client's name
    // and the single line pick it out, and the checks below then confirm its contents.
    for (const Document *document : after) {
        if (document->status() == DocumentStatus::draft && document->client()
            && document->client()->name() == QString::fromUtf8(row.client)
            && document->linesInOrder().size() == 1)
            made = document;
    }
    ASSERT_NE(made, nullptr);
    const LineItem *line = made->linesInOrder().first();
    EXPECT_EQ(line->title(), u"Website relaunch");
    // Quantities are in thousandths, so 12000 is 12 hours; at 95.00 an hour the line comes to
    // 1,140.00.
    EXPECT_EQ(line->quantityThousandths(), 12000);
    EXPECT_EQ(line->unitPriceMinorUnits(), 9500);
    EXPECT_EQ(line->unit(), u"hour");
    ASSERT_EQ(assistants.activity().size(), 1);
    // The single entry in the activity list must point at the draft found above.
    EXPECT_EQ(assistants.activity().first().documentID, std::optional(made->uuid()));
}

INSTANTIATE_TEST_SUITE_P(DemoModes, DemoAssistant,
    ::testing::Values(DemoAssistantCase {"german", Variant::german, "Müller GmbH"},
        DemoAssistantCase {"english", Variant::english, "Harbour Labs"}));

// A scroll area of the given width over content far taller than it.
QScrollArea *tallArea(int width, QWidget *content = nullptr)
{
    auto *area = new QScrollArea;
    area->setFixedSize(width, 200);
    if (!content) {
        content = new QWidget;
        content->setFixedHeight(2000);
    }
    // Also applies to content passed in. A resizable area respects the minimum, so 2000 pixels of
    // content in an area 200 high keep a range to scroll.
    content->setMinimumHeight(2000);
    area->setWidget(content);
    area->setWidgetResizable(true);
    return area;
}

TEST(DemoModes, scroll_to_bottom_moves_the_widest_area_only_and_the_first_on_a_tie)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    QScrollArea *narrow = tallArea(150);
    // Wider than its parent's neighbour but inside a scroll area, so never a candidate.
    auto *holder = new QWidget;
    auto *inner = new QVBoxLayout(holder);
    QScrollArea *nested = tallArea(600);
    inner->addWidget(nested);
    // The holder already has its layout here, as QScrollArea expects of a widget before it is set.
    QScrollArea *outer = tallArea(300, holder);
    QScrollArea *tie = tallArea(300);
    row->addWidget(narrow);
    row->addWidget(outer);
    row->addWidget(tie);
    // The scroll bars have no range until the window is shown and its layout has run, and value
    // and maximum would then agree at 0 without any scrolling. The check that the maximum is above
    // 0 guards against the same thing.
    window.show();
    QApplication::processEvents();

    SampleRendering::scrollToBottom(&window);

    // The widths are 150, 300 and 300, with the 600 wide one nested inside the first 300. The
    // outer area wins the tie because it was added to the row before the other.
    EXPECT_EQ(outer->verticalScrollBar()->value(), outer->verticalScrollBar()->maximum());
    EXPECT_GT(outer->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(narrow->verticalScrollBar()->value(), 0);
    EXPECT_EQ(tie->verticalScrollBar()->value(), 0);
    EXPECT_EQ(nested->verticalScrollBar()->value(), 0);

    // A hidden area shows nothing, so it never wins.
    outer->verticalScrollBar()->setValue(0);
    // With the outer area hidden, the remaining candidates are 150 and 300 wide, so the one that
    // lost the tie must now move.
    outer->hide();
    SampleRendering::scrollToBottom(&window);
    EXPECT_EQ(tie->verticalScrollBar()->value(), tie->verticalScrollBar()->maximum());
    EXPECT_EQ(narrow->verticalScrollBar()->value(), 0);
    // There is nothing to check afterwards: the call passes by returning without a crash when
    // there is no window.
    SampleRendering::scrollToBottom(nullptr);
}

} // namespace
