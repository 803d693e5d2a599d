/*
 * Tests the model behind the reports screen: its choices of report, period, basis and currency,
 * the reads made from them, and the export to CSV. A revision number tells views to read again; it
 * rises when records that reports are made of change, whether in the main context, a child context
 * or another writer's. Results can also be read ahead in the background, which needs a library in
 * a file, and must be given up once the choices or the library have changed. The remaining tests
 * cover failing reads and an export whose panel stays open while the choices change.
 */
#include "ui/models/reports/ReportsModel.h"

#include "tests/ui/models/reports/ReportsTesting.h"

#include "core/csv/CSVWriter.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/DataModel.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/model/TaxRate.h"
#include "core/model/TimeEntry.h"
#include "core/store/BackgroundRead.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/reports/ReportTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace {

using DocumentTesting::at;
using Period = DocumentFilter::Period;

// In the second quarter of 2026: the last quarter is January to March.
const QDateTime kToday = at(2026, 5, 10);


// Lets queued increments run.
void settle(Context *context)
{
    // Pending changes are processed first, as that is what queues the increments; the event loop
    // then delivers them. In the other order they would still be waiting when a test reads the
    // revision.
    context->processPendingChanges();
    QCoreApplication::processEvents();
}

class ReportsModelTest : public ::testing::Test
{
protected:
    ReportStore store;
    Business *business = insertBusiness(store.context());
    FakePanels panels;
    // Declared last because it is built from the store's context, the business and the panels, and
    // so is also destroyed before them.
    ReportsModel model {store.context(), business, &panels, DocumentTesting::berlinCalendar()};

    Document *invoice(const QString &currency, DocumentStatus status = DocumentStatus::sent)
    {
        // Dated 1 February 2026, inside the last quarter as seen from kToday, so the default
        // period includes it.
        Document *document = store.invoice(status, 11900, at(2026, 2, 1));
        document->setCurrencyCode(currency);
        return document;
    }

    QByteArray exported(const QString &path)
    {
        // The export is a coroutine; waiting for it here keeps an event loop running until it is
        // done.
        QCoro::waitFor(model.exportCSV(false, CSVFormat::standard()));
        QFile file(path);
        // A file that can't be opened gives empty bytes, which is how a test sees that nothing was
        // written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ReportsModelTest, starts_with_last_quarters_tax_report_and_this_years_overview)
{
    EXPECT_EQ(model.kind(), ReportsModel::Kind::tax);
    EXPECT_EQ(model.period(), Period::lastQuarter);
    EXPECT_EQ(model.basis(), ReportBasis::invoiced);
    EXPECT_EQ(model.overviewPeriod(), Period::thisYear);
    EXPECT_EQ(model.currencyCode(), QStringLiteral("EUR"));
    // The end is exclusive: midnight on 1 April in Berlin belongs to the next quarter.
    EXPECT_EQ(model.range(Period::lastQuarter, kToday),
        (DocumentFilter::Range {at(2026, 1, 1, 0, 0), at(2026, 4, 1, 0, 0)}));
    // Even in the last minute of the year the range is still that year, not the next.
    EXPECT_EQ(model.range(Period::thisYear, at(2026, 12, 31, 23, 59)),
        (DocumentFilter::Range {at(2026, 1, 1, 0, 0), at(2027, 1, 1, 0, 0)}));
    // The period of all documents has real bounds too, years 1 to 9999 in UTC, so callers need no
    // special case for a missing start or end.
    const DocumentFilter::Range always = model.range(Period::all, kToday);
    EXPECT_EQ(always.start, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(always.end, QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC));
}

TEST_F(ReportsModelTest, lists_the_home_currency_first_and_once)
{
    EXPECT_EQ(model.currencies(), QStringList {QStringLiteral("EUR")});
    EXPECT_FALSE(model.hasDocuments());
    // A recurring template is a document in the store but does not count as one for reports, so
    // neither it nor its currency shows up.
    store.document(DocumentKind::recurring, DocumentStatus::draft, 100)
        ->setCurrencyCode(QStringLiteral("GBP"));
    store.context()->save();
    EXPECT_FALSE(model.hasDocuments());
    EXPECT_EQ(model.currencies(), QStringList {QStringLiteral("EUR")});

    invoice(QStringLiteral("USD"));
    invoice(QStringLiteral("CHF"));
    invoice(QStringLiteral("CHF"), DocumentStatus::draft);
    invoice(QStringLiteral("EUR"));
    store.context()->save();

    EXPECT_TRUE(model.hasDocuments());
    // The business's own currency leads, and the others follow by code. CHF is used by two
    // documents and EUR is also the home currency, yet each is listed once.
    EXPECT_EQ(model.currencies(),
        (QStringList {QStringLiteral("EUR"), QStringLiteral("CHF"), QStringLiteral("USD")}));
}

TEST_F(ReportsModelTest, a_chosen_currency_stays_when_the_business_changes_its_own)
{
    business->setCurrencyCode(QStringLiteral("CHF"));
    // Until a currency is chosen, the model follows the business.
    EXPECT_EQ(model.currencyCode(), QStringLiteral("CHF"));
    model.setCurrency(QStringLiteral("USD"));
    business->setCurrencyCode(QStringLiteral("GBP"));
    EXPECT_EQ(model.currencyCode(), QStringLiteral("USD"));
    invoice(QStringLiteral("USD"));
    EXPECT_EQ(model.clientReport(kToday).value->currencyCode, QStringLiteral("USD"));
    // The report is made in the chosen USD, where it finds the one invoice, and not in the GBP the
    // business has by now.
    EXPECT_EQ(model.clientReport(kToday).value->rows.size(), 1);
}

TEST_F(ReportsModelTest, revision_follows_changes_to_what_reports_are_made_of)
{
    Client *client = store.client(QStringLiteral("Brell"));
    Document *document = invoice(QStringLiteral("EUR"));
    store.context()->save();
    // Clears the increments from setting up, so that the first row below counts just its own
    // change.
    settle(store.context());

    // The steps run one after another on the same records. `raised` is the exact difference
    // expected: 1 for what reports read, 0 for projects, tax rates and catalog items.
    const struct
    {
        const char *name;
        std::function<void(Context *)> change;
        int raised;
    } rows[] = {
        {"payment", [&](Context *) { store.pay(document, 100, kToday); }, 1},
        {"reminder",
            [&](Context *context) { context->insertNew<Reminder>()->setDocument(document); }, 1},
        {"time entry", [&](Context *context) { context->insertNew<TimeEntry>(); }, 1},
        {"client", [&](Context *) { client->setName(QStringLiteral("Brell GmbH")); }, 1},
        {"document", [&](Context *) { document->setNumber(QStringLiteral("INV-9")); }, 1},
        {"project", [&](Context *context) { context->insertNew<Project>(); }, 0},
        {"tax rate", [&](Context *context) { context->insertNew<TaxRate>(); }, 0},
        {"catalog item", [&](Context *context) { context->insertNew<CatalogItem>(); }, 0},
    };
    for (const auto &row : rows) {
        const int64_t before = model.revision();
        row.change(store.context());
        // Must come before the comparison, since increments are queued; left out, one row's
        // increment would be counted in the next.
        settle(store.context());
        EXPECT_EQ(model.revision() - before, row.raised) << row.name;
    }

    // A session saving into the main context raises it once.
    const int64_t before = model.revision();
    {
        // A child context, whose save goes into the main context rather than straight to the
        // store. It is gone again before the changes are settled.
        Context session(store.context());
        // A context works on its own objects, so the document is looked up by ID here instead of
        // using the main context's pointer.
        auto *own = static_cast<Document *>(session.existingObject(document->objectID()));
        own->setNumber(QStringLiteral("INV-10"));
        session.save();
    }
    settle(store.context());
    EXPECT_EQ(model.revision() - before, 1);
}

// Every screen asks for the currencies on each rebuild: they are read once and kept until
// a change of what reports are made of, which shows in the next list at once.
TEST_F(ReportsModelTest, reads_the_currencies_once_until_a_change)
{
    invoice(QStringLiteral("USD"));
    invoice(QStringLiteral("CHF"));
    store.context()->save();
    settle(store.context());
    EXPECT_EQ(model.currencies(),
        (QStringList {QStringLiteral("EUR"), QStringLiteral("CHF"), QStringLiteral("USD")}));
    // The list has been read by now, so from here on the count shows whether another call goes to
    // the store.
    const quint64 statements = store.store()->statementCount();

    EXPECT_EQ(model.currencies().size(), 3);
    EXPECT_EQ(store.store()->statementCount(), statements) << "nothing read";

    invoice(QStringLiteral("GBP"));
    store.context()->save();
    // Asked without settling first: the kept list must already be dropped when the save returns,
    // not once queued increments have run. GBP takes its place between CHF and USD.
    EXPECT_EQ(model.currencies(), (QStringList {QStringLiteral("EUR"), QStringLiteral("CHF"),
                                      QStringLiteral("GBP"), QStringLiteral("USD")}));
}

// Another writer's save (a sync import, say) of records the main context never loaded: the
// Overview and the reports read again, and find them.
TEST_F(ReportsModelTest, another_writers_new_invoice_raises_the_revision_and_counts)
{
    store.context()->save();
    // Saves and settles what the fixture inserted, so that a rise below can come only from the
    // other writer.
    settle(store.context());
    const int64_t before = model.revision();
    // A context beside the main one on the same store, so the main context holds no object for the
    // new invoice that could report a change.
    const std::unique_ptr<Context> other = store.store()->newContext();
    auto *made = other->insertNew<Document>();
    made->setKind(DocumentKind::invoice);
    made->setStatus(DocumentStatus::sent);
    made->setCurrencyCode(business->currencyCode());
    made->setIssueDate(at(2026, 2, 1));
    made->setCachedTotalMinorUnits(11900);
    other->save();
    settle(store.context());

    // Asks for a rise but not for an exact step, unlike the changes made through the main context
    // above.
    EXPECT_GT(model.revision(), before);
    const ReportsModel::Read<OverviewFigures> overview = model.overview(kToday);
    ASSERT_TRUE(overview.ok());
    int64_t invoiced = 0;
    // The overview splits the year by month; adding the months up finds the invoice wherever it
    // was put.
    for (const OverviewFigures::Month &month : overview.value->months)
        invoiced += month.invoiced;
    EXPECT_EQ(invoiced, 11900);
}

// A library in a file, which readers on other threads can open beside the model's store.
struct PreparedLibrary
{
    QTemporaryDir folder;
    // The directory is declared before the store in it, so the store is closed before its folder
    // is deleted. The options are built by a function called on the spot, because a member
    // initialiser has room for a single expression.
    Store store {DataModel::model(), Store::Location::directory(folder.path()), [] {
                     Store::Options options;
                     options.remoteChangePollIntervalMs = 0;
                     return options;
                 }()};
    Context *context = store.viewContext();
    Business *business = insertBusiness(context);
    // Also made on the spot. It uses `context`, so it has to stay below that member.
    Client *client = [this] {
        auto *made = context->insertNew<Client>();
        made->setName(QStringLiteral("Brell"));
        return made;
    }();
    FakePanels panels;

    // A sent invoice of 119 EUR, unsaved.
    void invoice(const QString &number, const QDateTime &issued, const QDateTime &due)
    {
        // Callers must save the context themselves: a reader in the background sees just what is
        // in the file.
        auto *invoice = context->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setStatus(DocumentStatus::sent);
        invoice->setNumber(number);
        invoice->setCurrencyCode(QStringLiteral("EUR"));
        invoice->setIssueDate(issued);
        invoice->setDueDate(due);
        invoice->setCachedTotalMinorUnits(11900);
        invoice->setClient(client);
    }
};

TEST(ReportsModelPrepared, the_overview_read_ahead_equals_a_fresh_read_until_a_save)
{
    PreparedLibrary library;
    Store &store = library.store;
    Context *context = library.context;
    const auto overdue
        = [&](const QString &number) { library.invoice(number, at(2026, 2, 1), at(2026, 3, 1)); };
    overdue(QStringLiteral("INV-1"));
    overdue(QStringLiteral("INV-2"));
    // Saved before the model reads ahead, or the background reader would not find the two
    // invoices.
    context->save();
    ReportsModel model {context, library.business, &library.panels, DocumentTesting::berlinCalendar()};

    // Read ahead, then read again here: the same figures, its late invoices named by this
    // store's IDs.
    model.prepareOverview(BackgroundRead::readerOf(store), kToday);
    EXPECT_EQ(model.currencies(), QStringList {QStringLiteral("EUR")});
    EXPECT_TRUE(model.hasDocuments());
    // The first call takes the result read ahead and the second reads in this context, so
    // comparing the two checks one way against the other.
    const ReportsModel::Read<OverviewFigures> prepared = model.overview(kToday);
    const ReportsModel::Read<OverviewFigures> fresh = model.overview(kToday);
    ASSERT_TRUE(prepared.ok());
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(prepared.value->late.size(), 2);
    // Equality covers the IDs of the late invoices too. The reader has a store of its own, so its
    // IDs must have been translated to this one.
    EXPECT_EQ(*prepared.value, *fresh.value);

    // Read ahead to its end, then an invoice saved: the overview reads it.
    model.prepareOverview(BackgroundRead::readerOf(store), kToday);
    (void)model.currencies();
    // The figures read ahead hold two overdue invoices at this point, so an answer of 3 shows that
    // the save made them invalid.
    overdue(QStringLiteral("INV-3"));
    context->save();
    const ReportsModel::Read<OverviewFigures> after = model.overview(kToday);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.value->overdueCount, 3);
}

TEST(ReportsModelPrepared, the_tax_report_read_ahead_equals_a_fresh_read_of_the_same_choices)
{
    PreparedLibrary library;
    Store &store = library.store;
    Context *context = library.context;
    const auto issued = [&](const QString &number, const QDateTime &date) {
        // A due date 30 days on is needed by the helper, but the tax report goes by the issue
        // date.
        library.invoice(number, date, date.addDays(30));
    };
    issued(QStringLiteral("INV-1"), at(2026, 2, 1));
    issued(QStringLiteral("INV-2"), at(2026, 3, 1));
    // In this year, after the last quarter.
    issued(QStringLiteral("INV-3"), at(2026, 4, 15));
    context->save();
    ReportsModel model {context, library.business, &library.panels, DocumentTesting::berlinCalendar()};
    // Reads run one at a time: once this one ran, so did the read-ahead asked for before it.
    const auto readAheadDone
        = [&] { BackgroundRead::run(BackgroundRead::readerOf(store), [](Context *) {}).waitForFinished(); };

    // Read ahead, then read again here: the same report, its documents named by this store's
    // IDs.
    model.prepareTaxReport(BackgroundRead::readerOf(store), kToday);
    const ReportsModel::Read<TaxReport> prepared = model.taxReport(kToday);
    const ReportsModel::Read<TaxReport> fresh = model.taxReport(kToday);
    ASSERT_TRUE(prepared.ok());
    ASSERT_TRUE(fresh.ok());
    // The model starts on the last quarter, January to March, which takes in INV-1 and INV-2 but
    // not INV-3 of 15 April.
    EXPECT_EQ(prepared.value->entries.size(), 2);
    EXPECT_EQ(*prepared.value, *fresh.value);

    // Read ahead to its end, then the period chosen anew, or another invoice saved: the
    // report of the choices and the library of the moment.
    model.prepareTaxReport(BackgroundRead::readerOf(store), kToday);
    // Without this wait the new period could be set while the read is still under way, and the
    // test would not show what happens to a finished result.
    readAheadDone();
    model.setPeriod(Period::thisYear);
    const ReportsModel::Read<TaxReport> thisYear = model.taxReport(kToday);
    ASSERT_TRUE(thisYear.ok());
    // The result read ahead was for the last quarter and had 2 entries; 3 shows it was not used
    // for the new period.
    EXPECT_EQ(thisYear.value->entries.size(), 3);

    model.prepareTaxReport(BackgroundRead::readerOf(store), kToday);
    readAheadDone();
    // Dated in the chosen year, so the report must grow from the 3 documents read ahead to 4.
    issued(QStringLiteral("INV-4"), at(2026, 4, 20));
    context->save();
    const ReportsModel::Read<TaxReport> after = model.taxReport(kToday);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.value->entries.size(), 4);
}

TEST_F(ReportsModelTest, a_client_renamed_and_saved_shows_in_the_next_read)
{
    Client *client = store.client(QStringLiteral("Brell"));
    invoice(QStringLiteral("EUR"))->setClient(client);
    store.context()->save();
    // With the first name saved and settled, the rename is the sole change left to notice.
    settle(store.context());

    client->setName(QStringLiteral("Cove"));
    store.context()->save();
    // Read after the save but before settling, so the rise has to come from work the save left
    // queued.
    const int64_t before = model.revision();
    settle(store.context());

    EXPECT_GT(model.revision(), before);
    const ReportsModel::Read<ClientReport> report = model.clientReport(kToday);
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report.value->rows.size(), 1);
    // The client's row must carry the new name rather than one kept from an earlier read.
    EXPECT_EQ(report.value->rows[0].client, QStringLiteral("Cove"));
}

TEST_F(ReportsModelTest, names_files_after_the_report_and_period)
{
    // The aging report shows what is owed at one moment, so its name leaves the period out. With
    // `invoices` set the file is named for the invoices whatever the kind, as the last row does
    // with aging.
    const struct
    {
        ReportsModel::Kind kind;
        Period period;
        bool invoices;
        const char *name;
    } rows[] = {
        {ReportsModel::Kind::tax, Period::lastQuarter, false, "VAT Report Last Quarter.csv"},
        {ReportsModel::Kind::aging, Period::thisMonth, false, "Aging Report.csv"},
        {ReportsModel::Kind::clients, Period::thisYear, false, "Clients Report This Year.csv"},
        {ReportsModel::Kind::aging, Period::lastQuarter, true, "Invoices Last Quarter.csv"},
    };
    for (const auto &row : rows) {
        model.setKind(row.kind);
        model.setPeriod(row.period);
        EXPECT_EQ(model.fileName(row.invoices), QString::fromUtf8(row.name));
    }
}

TEST_F(ReportsModelTest, the_tax_csv_holds_the_rates_then_the_documents_under_their_own_heading)
{
    Client *client = store.client(QStringLiteral("Brell"));
    // Each pair is a net amount and a rate in hundredths of a percent: 10000 at 19 % and 5000 at 7
    // %. Together with the second invoice, the 19 % line covers 10000 + 2000 = 12000 net, so three
    // taxed amounts make two lines.
    store
        .taxed(DocumentKind::invoice, DocumentStatus::sent, {{10000, 1900}, {5000, 700}},
            at(2026, 2, 1), client)
        ->setNumber(QStringLiteral("INV-1"));
    store
        .taxed(DocumentKind::invoice, DocumentStatus::sent, {{2000, 1900}}, at(2026, 3, 1), client)
        ->setNumber(QStringLiteral("INV-2"));

    const ReportsModel::Read<QByteArray> bytes = model.csv(false, CSVFormat::standard(), kToday);

    ASSERT_TRUE(bytes.ok());
    // Drops the three bytes of the UTF-8 byte order mark, which would otherwise stand in front of
    // the first heading.
    QStringList lines = QString::fromUtf8(bytes.value->mid(3)).split(QStringLiteral("\r\n"));
    // The last line ends in a line break as well, so splitting leaves one empty piece to take off
    // before counting.
    ASSERT_EQ(lines.takeLast(), QString());
    // The heading, 19 %, 7 %, the total; a blank line; the documents' heading and rows.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Tax,")));
    EXPECT_EQ(lines[4], QString());
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Number,Type,Date,Client,")))
        << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("INV-1,")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("INV-2,")));
}

TEST(ReportsModelFailingStore, every_read_answers_the_stores_message)
{
    FailingStore failing;
    Business *business = insertBusiness(failing.context());
    FakePanels panels;
    ReportsModel model(failing.context(), business, &panels, DocumentTesting::berlinCalendar());
    // Broken once the business is in place, so that setting up succeeds and the reads of documents
    // fail.
    failing.breakTable("Document");

    // Each read says what the store answered; none passes for an empty report.
    const QString failure = model.taxReport(kToday).failure;
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The library could not be read")))
        << failure.toStdString();
    EXPECT_FALSE(model.overview(kToday).failure.isEmpty());
    EXPECT_FALSE(model.agingReport(kToday).failure.isEmpty());
    EXPECT_FALSE(model.clientReport(kToday).failure.isEmpty());
    EXPECT_FALSE(model.table(kToday).ok());
    EXPECT_FALSE(model.csv(true, CSVFormat::standard(), kToday).failure.isEmpty());
    // When it can't tell, the model says there are documents, so an unreadable library is not
    // presented as an empty one. The currencies fall back to the home currency.
    EXPECT_TRUE(model.hasDocuments());
    EXPECT_EQ(model.currencies(), QStringList {QStringLiteral("EUR")});

    // An export of what can't be read says so and shows no panel.
    QCoro::waitFor(model.exportCSV(false, CSVFormat::standard()));
    // The tax report is the default kind, so the export fails with the same message as the tax
    // read above.
    EXPECT_EQ(model.exportFailure(), failure);
    EXPECT_EQ(panels.shown, 0);
}

TEST_F(ReportsModelTest, export_writes_the_bytes_made_when_it_began)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("VAT.csv"));
    invoice(QStringLiteral("EUR"))->setNumber(QStringLiteral("INV-1"));

    // Cancelled: nothing written, an earlier failure stays.
    model.setExportFailure(QStringLiteral("earlier"));
    // No answer is set on the panels yet, which stands for a cancelled panel; the file is not
    // there, so the bytes are empty.
    EXPECT_TRUE(exported(path).isEmpty());
    EXPECT_EQ(panels.filter, QStringLiteral("CSV files (*.csv)"));
    EXPECT_EQ(panels.suggestedName, QStringLiteral("VAT Report Last Quarter.csv"));
    EXPECT_EQ(model.exportFailure(), QStringLiteral("earlier"));
    // Cleared so that the later check for no failure says something about the successful export.
    model.setExportFailure(std::nullopt);

    // Changes while the panel is open don't reach the file. The export reads the clock.
    model.setPeriod(Period::all);
    const QByteArray expected
        = *model.csv(false, CSVFormat::standard(), QDateTime::currentDateTimeUtc()).value;
    // Guards the comparison below: two reports without any document would be equal as well.
    ASSERT_TRUE(expected.contains("INV-1"));
    panels.answer = path;
    // Runs while the panel is up and changes both kind and period. The bytes must come from
    // before, as the tax report of all documents.
    panels.whileOpen = [&] {
        model.setKind(ReportsModel::Kind::clients);
        model.setPeriod(Period::lastMonth);
    };
    EXPECT_EQ(exported(path), expected);
    EXPECT_EQ(model.exportFailure(), std::nullopt);
    // The file holds clients and amounts, so neither the group nor others may read it.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Under a regular file the write fails, for root too.
    panels.whileOpen = nullptr;
    // Uses the file just written as if it were a folder, a path that can't be created.
    panels.answer = path + QStringLiteral("/Report.csv");
    QCoro::waitFor(model.exportCSV(false, CSVFormat::standard()));
    ASSERT_TRUE(model.exportFailure().has_value());
    EXPECT_TRUE(model.exportFailure()->contains(QStringLiteral("Report.csv")));
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("VAT.csv")});
}

} // namespace
