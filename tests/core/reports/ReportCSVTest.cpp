/*
 * Checks the tables that reports are turned into for export, cell by cell and with their types,
 * before any text is written. Tax, aging and client tables are made from report values built by
 * hand, so those tests need no store. The invoice table is read from a store, and a fixture
 * supplies the records, the range and the current time. Some tests also pass a table through the
 * writer and parse the result, which covers number formats, separators and guarded cells. Very
 * large amounts appear throughout, because sums have to stop at the largest value instead of
 * wrapping.
 */
#include "core/reports/ReportCSV.h"

#include "core/csv/CSVWriter.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/reports/AgingReport.h"
#include "core/reports/ClientReport.h"
#include "core/reports/TaxReport.h"
#include "core/store/StoreError.h"
#include "tests/core/csv/CSVReadBack.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DocumentTesting;

namespace {

// Adding even 1 to this would overflow, so it shows whether a sum is capped.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

CSVValue text(const QString &value)
{
    return CSVValue::text(value);
}

// Cells are compared with their currency, so the right number in the wrong currency fails too.
CSVValue eur(int64_t minorUnits)
{
    return CSVValue::money(minorUnits, QStringLiteral("EUR"));
}

} // namespace

// A table without rows would leave a reader unsure whether the export worked. The total row is
// written even then, with zeros.
TEST(ReportCSV, tax_table_without_rows_still_has_its_total_row)
{
    const TaxReport report {QStringLiteral("EUR"), ReportBasis::invoiced, {}, {}};

    const ReportCSV::Table table = ReportCSV::tax(report, QStringLiteral("VAT"));

    EXPECT_EQ(
        table.header, QStringList({"Tax", "Rate %", "Net (EUR)", "VAT (EUR)", "Gross (EUR)"}));
    EXPECT_EQ(
        table.rows, QList<QList<CSVValue>>({{text("Total"), text(""), eur(0), eur(0), eur(0)}}));
}

TEST(ReportCSV, tax_rows_name_the_rate_or_no_tax_and_sum_without_wrapping)
{
    // Rates are in hundredths of a percent, so 1900 is 19 %. A row without a rate stands for
    // untaxed amounts. The third row's gross would be one more than the type can hold.
    const TaxReport report {QStringLiteral("EUR"), ReportBasis::invoiced,
        {{1900, 10000, 1900}, {std::nullopt, 500, 0}, {700, kMax, 1}}, {}};

    const ReportCSV::Table table = ReportCSV::tax(report, QStringLiteral("USt."));

    ASSERT_EQ(table.rows.size(), 4);
    EXPECT_EQ(table.rows[0],
        QList<CSVValue>(
            {text("USt."), CSVValue::percent(1900), eur(10000), eur(1900), eur(11900)}));
    EXPECT_EQ(
        table.rows[1], QList<CSVValue>({text("No USt."), text(""), eur(500), eur(0), eur(500)}));
    // The largest value plus 1 stays at the largest value.
    EXPECT_EQ(table.rows[2][4], eur(kMax));
    // Net and gross are capped, but the tax column still adds up normally: 1900 + 0 + 1 = 1901.
    // One capped column doesn't affect the others.
    EXPECT_EQ(
        table.rows[3], QList<CSVValue>({text("Total"), text(""), eur(kMax), eur(1901), eur(kMax)}));
}

TEST(ReportCSV, tax_documents_head_the_date_by_basis)
{
    TaxReport report {QStringLiteral("CHF"), ReportBasis::paid, {}, {}};
    // The first entry has no date, and its amounts are negative. The rows are expected in the
    // order given here.
    report.entries = {{ObjectID(), QStringLiteral("CN-1"), DocumentKind::creditNote, std::nullopt,
                          QStringLiteral("Acme"), -1000, -81},
        {ObjectID(), QStringLiteral("INV-7"), DocumentKind::invoice, at(2024, 5, 1),
            QStringLiteral(""), 2000, 162}};

    const ReportCSV::Table paid = ReportCSV::taxDocuments(report, QStringLiteral("MWST"));
    // Only the basis changes between the two tables, so the different heading can come from
    // nothing else.
    report.basis = ReportBasis::invoiced;
    const ReportCSV::Table invoiced = ReportCSV::taxDocuments(report, QStringLiteral("MWST"));

    EXPECT_EQ(paid.header,
        QStringList(
            {"Number", "Type", "Paid on", "Client", "Net (CHF)", "MWST (CHF)", "Gross (CHF)"}));
    EXPECT_EQ(invoiced.header[2], "Date");
    // Gross isn't stored in an entry but added up: -1000 + -81 = -1081, and 2000 + 162 = 2162 for
    // the second.
    const CSVValue chf = CSVValue::money(-1081, QStringLiteral("CHF"));
    EXPECT_EQ(paid.rows,
        QList<QList<CSVValue>>(
            {{text("CN-1"), text("Credit Note"), CSVValue::date(std::nullopt), text("Acme"),
                 CSVValue::money(-1000, "CHF"), CSVValue::money(-81, "CHF"), chf},
                {text("INV-7"), text("Invoice"), CSVValue::date(at(2024, 5, 1)), text(""),
                    CSVValue::money(2000, "CHF"), CSVValue::money(162, "CHF"),
                    CSVValue::money(2162, "CHF")}}));
}

TEST(ReportCSV, aging_headings_carry_en_dashes_and_an_empty_report_totals_zero)
{
    const AgingReport report {QStringLiteral("EUR"), {}};

    const ReportCSV::Table table = ReportCSV::aging(report);

    // The dashes are written as escapes, so they can't be confused with a plain hyphen in the
    // source. The currency is part of each amount's heading.
    EXPECT_EQ(table.header,
        QStringList({"Client", "Invoices", "Not due yet (EUR)",
            QStringLiteral("1\u201330 days (EUR)"), QStringLiteral("31\u201360 days (EUR)"),
            QStringLiteral("61\u201390 days (EUR)"), "Over 90 days (EUR)", "Total (EUR)"}));
    // The invoice count is a plain number, not money, and is zero as well.
    EXPECT_EQ(table.rows,
        QList<QList<CSVValue>>({{text("Total"), CSVValue::number(0), eur(0), eur(0), eur(0), eur(0),
            eur(0), eur(0)}}));
}

TEST(ReportCSV, aging_rows_sum_across_and_down)
{
    // The last number of each row is the invoice count, and the five before it are the buckets.
    // The ids are empty, since the table shows only names.
    const AgingReport report {QStringLiteral("EUR"),
        {{std::nullopt, QStringLiteral("Acme"), {100, 0, 50, 0, 0}, 2},
            {std::nullopt, QStringLiteral("Bolt"), {0, 10, 0, 0, kMax}, 3}}};

    const ReportCSV::Table table = ReportCSV::aging(report);

    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[0],
        QList<CSVValue>({text("Acme"), CSVValue::number(2), eur(100), eur(0), eur(50), eur(0),
            eur(0), eur(150)}));
    // 10 plus the largest value is capped across the row.
    EXPECT_EQ(table.rows[1].last(), eur(kMax));
    // Each column is summed on its own, 2 + 3 = 5 invoices included. The last cell would pass the
    // limit again and is capped.
    EXPECT_EQ(table.rows[2],
        QList<CSVValue>({text("Total"), CSVValue::number(5), eur(100), eur(10), eur(50), eur(0),
            eur(kMax), eur(kMax)}));
}

TEST(ReportCSV, clients_table_ends_with_the_reports_total_row)
{
    const ClientReport report {QStringLiteral("EUR"),
        {{std::nullopt, QStringLiteral("Acme"), 2, 1000, 1190, 500, 690},
            {std::nullopt, QStringLiteral("Bolt"), 1, 200, 238, 238, 0}}};

    const ReportCSV::Table table = ReportCSV::clients(report);

    EXPECT_EQ(table.header,
        QStringList(
            {"Client", "Documents", "Net (EUR)", "Gross (EUR)", "Paid (EUR)", "Open now (EUR)"}));
    ASSERT_EQ(table.rows.size(), 3);
    // 1000 + 200 = 1200 net, 1190 + 238 = 1428 gross, 500 + 238 = 738 paid and 690 + 0 = 690 open.
    EXPECT_EQ(table.rows[2],
        QList<CSVValue>(
            {text("Total"), CSVValue::number(3), eur(1200), eur(1428), eur(738), eur(690)}));
}

// Headings and rows are only matched by position, so one cell too few would shift all later values
// under the wrong heading.
TEST(ReportCSV, every_row_has_as_many_cells_as_headings)
{
    const TaxReport tax {QStringLiteral("EUR"), ReportBasis::paid, {{1900, 1, 2}},
        {{ObjectID(), "1", DocumentKind::invoice, std::nullopt, "A", 1, 2}}};
    const AgingReport aging {QStringLiteral("EUR"), {{std::nullopt, "A", {1, 2, 3, 4, 5}, 1}}};
    const ClientReport clients {QStringLiteral("EUR"), {{std::nullopt, "A", 1, 2, 3, 4, 5}}};

    for (const ReportCSV::Table &table :
        {ReportCSV::tax(tax, "VAT"), ReportCSV::taxDocuments(tax, "VAT"), ReportCSV::aging(aging),
            ReportCSV::clients(clients)}) {
        // The total rows are part of the tables, so their width is checked too. The joined
        // headings tell which table failed.
        for (const QList<CSVValue> &row : table.rows)
            EXPECT_EQ(row.size(), table.header.size()) << table.header.join(u',').toStdString();
    }
}

TEST(ReportCSV, report_tables_read_back_in_the_german_spreadsheet_format)
{
    // This format writes a decimal comma, so cells are separated by semicolons.
    const CSVFormat german = CSVFormat::spreadsheet(QLocale(QLocale::German, QLocale::Germany));
    const TaxReport tax {QStringLiteral("EUR"), ReportBasis::invoiced,
        {{1950, 10000, 1950}, {std::nullopt, -250, 0}}, {}};
    // A name that starts with an equals sign would be read as a formula by a spreadsheet.
    const AgingReport aging {
        QStringLiteral("EUR"), {{std::nullopt, QStringLiteral("=cmd|x"), {1, 0, 0, 0, 2}, 1}}};

    const ReportCSV::Table taxTable = ReportCSV::tax(tax, QStringLiteral("USt."));
    const ReportCSV::Table agingTable = ReportCSV::aging(aging);

    // 1950 becomes 19,5 as a rate but 19,50 as money. The total net is 10000 - 250 = 9750, written
    // as 97,50. Negative amounts stay plain numbers without a leading apostrophe.
    CSVReadBack::expectCells(CSVWriter::data(taxTable.header, taxTable.rows, german), u';',
        {{"Tax", "Rate %", "Net (EUR)", "USt. (EUR)", "Gross (EUR)"},
            {"USt.", "19,5", "100,00", "19,50", "119,50"},
            {"No USt.", "", "-2,50", "0,00", "-2,50"}, {"Total", "", "97,50", "19,50", "117,00"}});
    // The apostrophe is added on writing and keeps the name as text. The amounts 1 and 2 are cents
    // and add up to 0,03.
    CSVReadBack::expectCells(CSVWriter::data(agingTable.header, agingTable.rows, german), u';',
        {{"Client", "Invoices", "Not due yet (EUR)", QStringLiteral("1\u201330 days (EUR)"),
             QStringLiteral("31\u201360 days (EUR)"), QStringLiteral("61\u201390 days (EUR)"),
             "Over 90 days (EUR)", "Total (EUR)"},
            {"'=cmd|x", "1", "0,01", "0,00", "0,00", "0,00", "0,02", "0,03"},
            {"Total", "1", "0,01", "0,00", "0,00", "0,00", "0,02", "0,03"}});
}

// Supplies a store, the month of June 2024 and a current time on 1 July, just after it. Tests add
// documents, set their figures and then ask for the table.
class ReportCSVInvoices : public ::testing::Test
{
protected:
    // Sent by default, the one status in which an invoice can owe something.
    Document *document(DocumentKind kind, const QString &number, const QDateTime &issued,
        DocumentStatus status = DocumentStatus::sent)
    {
        Document *document = m_store.context()->insertNew<Document>();
        document->setKind(kind);
        document->setStatus(status);
        document->setNumber(number);
        document->setIssueDate(issued);
        document->setCurrencyCode(QStringLiteral("EUR"));
        return document;
    }

    // Writes the cached amounts directly, so no line items or payments are needed to reach a given
    // state.
    static void figures(
        Document *document, int64_t net, int64_t total, int64_t paid = 0, int64_t lateFees = 0)
    {
        document->setCachedNetMinorUnits(net);
        document->setCachedTotalMinorUnits(total);
        document->setCachedPaidMinorUnits(paid);
        document->setCachedLateFeesMinorUnits(lateFees);
    }

    // The current time matters for the status cell: an invoice due in June is already overdue
    // here.
    ReportCSV::Table table()
    {
        return ReportCSV::invoices(
            m_store.context(), m_from, m_until, at(2024, 7, 1), berlinCalendar());
    }

    static QStringList numbers(const ReportCSV::Table &table)
    {
        QStringList result;
        for (const QList<CSVValue> &row : table.rows)
            result.append(row[0].string);
        return result;
    }

    // Column 12 holds the amount due. -1 can't be mistaken for a real value, because that column
    // is never negative.
    static int64_t dueAmount(const ReportCSV::Table &table, const QString &number)
    {
        for (const QList<CSVValue> &row : table.rows) {
            if (row[0].string == number)
                return row[12].integer;
        }
        ADD_FAILURE() << "no row " << number.toStdString();
        return -1;
    }

    // Fresh for each test, as the fixture is constructed anew every time.
    DocumentStore m_store;
    QDateTime m_from = at(2024, 6, 1, 0);
    QDateTime m_until = at(2024, 7, 1, 0);
};

TEST_F(ReportCSVInvoices, takes_invoices_and_credit_notes_of_the_half_open_range_by_date_and_number)
{
    document(DocumentKind::invoice, "INV-3", m_from);
    // Exactly on the upper bound, so it is out. One millisecond earlier, INV-1 below is still in.
    document(DocumentKind::invoice, "INV-9", m_until);
    document(DocumentKind::quote, "Q-1", at(2024, 6, 10));
    document(DocumentKind::recurring, "R-1", at(2024, 6, 10));
    document(DocumentKind::creditNote, "CN-2", at(2024, 6, 20));
    // Added before INV-4 with the same date, so the number has to sort them.
    document(DocumentKind::invoice, "INV-5", at(2024, 6, 20));
    document(DocumentKind::invoice, "INV-4", at(2024, 6, 20));
    document(DocumentKind::invoice, "INV-1", m_until.addMSecs(-1));
    document(DocumentKind::invoice, "INV-0", m_from.addMSecs(-1));

    // The local variable hides the method of the same name, hence the explicit this.
    const ReportCSV::Table table = this->table();

    EXPECT_EQ(table.header.size(), 16);
    EXPECT_EQ(numbers(table), QStringList({"INV-3", "CN-2", "INV-4", "INV-5", "INV-1"}));
}

TEST_F(ReportCSVInvoices, due_amount_only_for_sent_invoices_and_never_negative)
{
    figures(document(DocumentKind::invoice, "paid", at(2024, 6, 2), DocumentStatus::paid), 100, 119,
        119);
    // A draft with 119 unpaid still shows zero.
    figures(
        document(DocumentKind::invoice, "draft", at(2024, 6, 3), DocumentStatus::draft), 100, 119);
    figures(document(DocumentKind::creditNote, "credit", at(2024, 6, 4)), -100, -119);
    // Late fees raise what is owed: 1190 + 250 - 400 = 1040.
    figures(document(DocumentKind::invoice, "partly", at(2024, 6, 5)), 1000, 1190, 400, 250);
    // 119 - 200 would be -81 and is shown as zero.
    figures(document(DocumentKind::invoice, "overpaid", at(2024, 6, 6)), 100, 119, 200);
    // Total plus late fees is twice the largest value, so the sum has to be capped instead of
    // turning negative and then showing as zero.
    figures(document(DocumentKind::invoice, "huge", at(2024, 6, 8)), 0, kMax, 0, kMax);

    const ReportCSV::Table table = this->table();

    EXPECT_EQ(dueAmount(table, "paid"), 0);
    EXPECT_EQ(dueAmount(table, "draft"), 0);
    EXPECT_EQ(dueAmount(table, "credit"), 0);
    EXPECT_EQ(dueAmount(table, "partly"), 1190 + 250 - 400);
    EXPECT_EQ(dueAmount(table, "overpaid"), 0);
    EXPECT_EQ(dueAmount(table, "huge"), kMax);
}

TEST_F(ReportCSVInvoices, row_cells_in_order_with_empty_client_project_and_dates)
{
    Client *client = m_store.context()->insertNew<Client>();
    // The spaces around the name are expected to be gone from the cell.
    client->setName(QStringLiteral("  Acme GmbH "));
    client->setNumber(QStringLiteral("K-7"));
    Project *project = m_store.context()->insertNew<Project>();
    project->setName(QStringLiteral("Website"));
    Document *full = document(DocumentKind::invoice, "INV-1", at(2024, 6, 10));
    full->setClient(client);
    full->setProject(project);
    full->setDueDate(at(2024, 6, 24));
    full->setPaidAt(at(2024, 6, 12));
    full->setTags(QStringLiteral("web, =x"));
    // The other document is in EUR. Each row uses its own currency, so one table can mix them.
    full->setCurrencyCode(QStringLiteral("JPY"));
    figures(full, 1000, 1100, 300);
    Document *bare = document(DocumentKind::creditNote, "CN-1", at(2024, 6, 11));
    figures(bare, -50, -50);

    const ReportCSV::Table table = this->table();

    ASSERT_EQ(table.rows.size(), 2);
    const auto yen = [](int64_t amount) {
        return CSVValue::money(amount, "JPY");
    };
    // Tax is total minus net, 1100 - 1000 = 100, and due is 1100 - 300 = 800. The due date of 24
    // June makes a sent invoice overdue. The payment date is shown although the status isn't paid.
    EXPECT_EQ(table.rows[0],
        QList<CSVValue>({text("INV-1"), text("Invoice"), text("Overdue"),
            CSVValue::date(at(2024, 6, 10)), CSVValue::date(at(2024, 6, 24)), text("Acme GmbH"),
            text("K-7"), text("JPY"), yen(1000), yen(100), yen(1100), yen(300), yen(800),
            CSVValue::date(at(2024, 6, 12)), text("Website"), text("web, =x")}));
    // The credit note has equal net and total, so its tax is zero. It owes nothing, and its
    // missing dates give empty date cells.
    EXPECT_EQ(table.rows[1],
        QList<CSVValue>(
            {text("CN-1"), text("Credit Note"), text("Sent"), CSVValue::date(at(2024, 6, 11)),
                CSVValue::date(std::nullopt), text(""), text(""), text("EUR"), eur(-50), eur(0),
                eur(-50), eur(0), eur(0), CSVValue::date(std::nullopt), text(""), text("")}));
}

TEST_F(ReportCSVInvoices, written_file_reads_back_with_guarded_cells)
{
    Document *invoice = document(DocumentKind::invoice, "=1+1", at(2024, 6, 10));
    // Contains the separator, so it must come back as one cell and not as two.
    invoice->setTags(QStringLiteral("a, b"));
    figures(invoice, 1000, 1190);
    const ReportCSV::Table table = this->table();

    // The zone decides which calendar day an instant is written as.
    const QByteArray data
        = CSVWriter::data(table.header, table.rows, CSVFormat::standard(), berlin());

    CSVReadBack::expectCells(data, u',',
        {table.header,
            {"'=1+1", "Invoice", "Sent", "2024-06-10", "", "", "", "EUR", "10.00", "1.90", "11.90",
                "0.00", "11.90", "", "", "a, b"}});
}

// Uses a store that fails instead of the fixture's own. An empty table would read as a month
// without invoices, so the error must come through.
TEST(ReportCSVInvoicesFailure, a_store_that_cannot_be_read_is_an_error_not_an_empty_table)
{
    FailingStore store;
    store.breakTable("Document");

    EXPECT_THROW((void)ReportCSV::invoices(store.context(), at(2024, 1, 1), at(2025, 1, 1),
                     at(2024, 7, 1), berlinCalendar()),
        StoreError);
}
