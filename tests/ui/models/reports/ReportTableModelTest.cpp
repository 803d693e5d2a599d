/*
 * Checks how report figures become table text: ReportTableModel's static functions turn a tax,
 * aging or client report into a Table of headings and lines, and a model instance serves such a
 * table to a view through roles. Reports are filled by hand with amounts in minor units, so no
 * store is needed. The tests compare whole lines of text, then boldness, tone, alignment and
 * accessible text where these carry meaning.
 */
#include "ui/models/reports/ReportTableModel.h"

#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;
using Table = ReportTableModel::Table;

// Locales are fixed, because the format of money and dates would otherwise follow the machine.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

QStringList texts(const ReportTableModel::Line &line)
{
    QStringList result;
    for (const ReportTableModel::Cell &cell : line.cells)
        result.append(cell.text);
    return result;
}

QList<bool> bold(const ReportTableModel::Line &line)
{
    QList<bool> result;
    for (const ReportTableModel::Cell &cell : line.cells)
        result.append(cell.bold);
    return result;
}

TEST(ReportTableModel, an_empty_tax_report_has_only_its_totals_line)
{
    TaxReport report;
    // The code is in lower case and must still give the dollar sign.
    report.currencyCode = QStringLiteral("usd");
    const Table rates = ReportTableModel::taxRates(report, QStringLiteral("VAT"), kUS);
    EXPECT_EQ(rates.headers, (QStringList {"VAT", "Net", "VAT", "Gross"}));
    // The rates table keeps a totals line of zeros when there are no rows; the documents table,
    // and the aging and client tables below, stay empty.
    ASSERT_EQ(rates.lines.size(), 1);
    EXPECT_EQ(rates.lines[0].id, QStringLiteral("total"));
    EXPECT_EQ(texts(rates.lines[0]), (QStringList {"Total", "$0.00", "$0.00", "$0.00"}));
    EXPECT_EQ(bold(rates.lines[0]), (QList<bool> {true, true, true, true}));
    EXPECT_TRUE(ReportTableModel::taxDocuments(report, "VAT", kUS, DocumentTesting::berlin())
                    .lines.isEmpty());
    EXPECT_EQ(ReportTableModel::documentsHeading(0), QStringLiteral("No documents in this period"));
    EXPECT_EQ(ReportTableModel::documentsHeading(1), QStringLiteral("1 document"));
    EXPECT_EQ(ReportTableModel::documentsHeading(4), QStringLiteral("4 documents"));
}

TEST(ReportTableModel, tax_lines_name_their_rate_and_documents_their_kind)
{
    TaxReport report;
    report.currencyCode = QStringLiteral("EUR");
    report.basis = ReportBasis::paid;
    // A row holds rate, net and tax. The rate is in hundredths of a percent, so 750 reads as 7.5%,
    // and 10000 net plus 750 tax gives €107.50 gross. The second row has no rate.
    report.rows = {{750, 10000, 750}, {std::nullopt, 5000, 0}};
    report.entries.append({ObjectID(), "INV-7", DocumentKind::invoice, at(2025, 3, 4), "Acme",
        10000, 750});
    // A credit note counts with a negative net, and this one has no date.
    report.entries.append({ObjectID(), "CN-1", DocumentKind::creditNote, std::nullopt, "Acme",
        -2000, 0});

    const Table rates = ReportTableModel::taxRates(report, QStringLiteral("VAT"), kUS);
    ASSERT_EQ(rates.lines.size(), 3);
    EXPECT_EQ(texts(rates.lines[0]), (QStringList {"VAT 7.5%", "€100.00", "€7.50", "€107.50"}));
    // A line's ID comes from its rate, with -1 for the row that has none.
    EXPECT_EQ(rates.lines[0].id, QStringLiteral("750"));
    EXPECT_EQ(bold(rates.lines[0]), (QList<bool> {false, false, false, false}));
    EXPECT_EQ(texts(rates.lines[1]).first(), QStringLiteral("No VAT"));
    EXPECT_EQ(rates.lines[1].id, QStringLiteral("-1"));
    // Net is 100.00 + 50.00 and tax 7.50 + 0.00, which makes 157.50 gross.
    EXPECT_EQ(texts(rates.lines[2]), (QStringList {"Total", "€150.00", "€7.50", "€157.50"}));

    const Table documents
        = ReportTableModel::taxDocuments(report, "GST", kUS, DocumentTesting::berlin());
    // The paid basis names the date column, and the tax name passed in heads the tax column.
    EXPECT_EQ(documents.headers, (QStringList {"No.", "Paid on", "Client", "Net", "GST", "Gross"}));
    EXPECT_EQ(texts(documents.lines[0]),
        (QStringList {"INV-7", "Mar 4, 2025", "Acme", "€100.00", "€7.50", "€107.50"}));
    // The kind goes in a caption below the number; a missing date leaves the cell empty rather
    // than showing an invalid date.
    EXPECT_EQ(documents.lines[1].cells[0].caption, QStringLiteral("Credit note"));
    EXPECT_EQ(documents.lines[1].cells[1].text, QString());

    ReportTableModel model;
    model.setTable(documents);
    const QModelIndex number = model.index(1, 0);
    // Both lines of the cell are joined for the view by a line break, but for a screen reader by a
    // comma.
    EXPECT_EQ(number.data(Qt::DisplayRole).toString(), QStringLiteral("CN-1\nCredit note"));
    EXPECT_EQ(number.data(Qt::AccessibleTextRole).toString(), QStringLiteral("CN-1, Credit note"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal, Qt::AccessibleTextRole).toString(), "GST");
    // Column 3 of this line is the credit note's net of -€20.00: a negative amount is not shown in
    // the alert tone.
    EXPECT_EQ(model.index(1, 3).data(ReportTableModel::toneRole).toInt(),
        int(ReportTableModel::Tone::primary));
    EXPECT_FALSE(model.index(1, 3).data(ReportTableModel::boldRole).toBool());
    EXPECT_EQ(Qt::Alignment(model.index(1, 3).data(Qt::TextAlignmentRole).toInt()),
        Qt::AlignTrailing | Qt::AlignVCenter);
    EXPECT_EQ(ReportTableModel::taxDocuments(report, "VAT", kUS, DocumentTesting::berlin())
                  .headers[1],
        QStringLiteral("Paid on"));
    // The same report with another basis changes just the heading of the date column here.
    report.basis = ReportBasis::invoiced;
    EXPECT_EQ(ReportTableModel::taxDocuments(report, "VAT", kUS, DocumentTesting::berlin())
                  .headers[1],
        QStringLiteral("Date"));
    // Headings over amounts line up with them, also over an empty table.
    model.setTable(ReportTableModel::taxDocuments({}, "GST", kUS, DocumentTesting::berlin()));
    // Column 3 is Net, an amount, and aligns to the trailing edge; column 2 is Client, text, and
    // aligns to the leading one.
    EXPECT_EQ(Qt::Alignment(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
        Qt::AlignTrailing | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
        Qt::AlignLeading | Qt::AlignVCenter);
}

// A number of right-to-left letters keeps its kind after it where a cell's lines are joined.
TEST(ReportTableModel, accessible_text_isolates_a_right_to_left_number)
{
    TaxReport report;
    report.currencyCode = QStringLiteral("EUR");
    report.entries.append({ObjectID(), u"ח-1"_qs, DocumentKind::creditNote, std::nullopt,
        u"סטודיו עיצוב ירושלים"_qs, -2000, 0});
    ReportTableModel model;

    model.setTable(ReportTableModel::taxDocuments(report, "VAT", kUS, DocumentTesting::berlin()));

    // U+2068 opens an isolate and U+2069 closes it, so the Hebrew letter can't pull the comma and
    // the English kind into right-to-left order. CN-1 above needs no such marks.
    EXPECT_EQ(model.index(0, 0).data(Qt::AccessibleTextRole).toString(),
        u"\u2068ח-1\u2069, Credit note"_qs);
}

TEST(ReportTableModel, aging_shows_dashes_for_zero_and_red_from_31_days)
{
    AgingReport report;
    report.currencyCode = QStringLiteral("EUR");
    EXPECT_TRUE(ReportTableModel::aging(report, kUS).lines.isEmpty());

    // The five amounts run from not due yet to over 90 days, followed by the number of invoices.
    // This row has €15.00 in 1–30 days, the next €40.00 in 61–90.
    report.rows.append({std::nullopt, "No client", {0, 1500, 0, 0, 0}, 1});
    report.rows.append({std::nullopt, "Beta", {0, 0, 0, 4000, 0}, 2});
    const Table table = ReportTableModel::aging(report, kUS);
    EXPECT_EQ(table.headers,
        (QStringList {"Client", "Invoices", "Not due yet", "1\u201330 days", "31\u201360 days",
            "61\u201390 days", "Over 90 days", "Total"}));
    ASSERT_EQ(table.lines.size(), 3);
    const QString dash(u'\u2013');
    EXPECT_EQ(texts(table.lines[0]),
        (QStringList {"No client", "1", dash, "€15.00", dash, dash, dash, "€15.00"}));
    // A row without a client has no ID to take over, so it gets a fixed one.
    EXPECT_EQ(table.lines[0].id, QStringLiteral("none"));
    // In an ordinary line only the last column, the row's total, is bold.
    EXPECT_EQ(bold(table.lines[0]), (QList<bool> {false, false, false, false, false, false, false,
                                        true}));
    const auto tone = [](const ReportTableModel::Line &line, int column) {
        return line.cells[column].tone;
    };
    // Column 3 is 1–30 days and stays plain although overdue; column 5 is 61–90 days and gets the
    // alert tone. The row's total in column 7 is plain even when it includes such an amount.
    EXPECT_EQ(tone(table.lines[0], 3), ReportTableModel::Tone::primary);
    EXPECT_EQ(tone(table.lines[1], 5), ReportTableModel::Tone::alert);
    EXPECT_EQ(tone(table.lines[1], 7), ReportTableModel::Tone::primary);
    const ReportTableModel::Line &total = table.lines[2];
    EXPECT_TRUE(total.isTotal);
    // The totals add up by column: 1 + 2 invoices, and €15.00 + €40.00 gives €55.00.
    EXPECT_EQ(texts(total), (QStringList {"Total", "3", dash, "€15.00", dash, "€40.00", dash,
                                "€55.00"}));
    // The number of invoices is the one cell of the totals line that is not bold.
    EXPECT_EQ(bold(total), (QList<bool> {true, false, true, true, true, true, true, true}));
    EXPECT_EQ(tone(total, 5), ReportTableModel::Tone::alert);
    // Column 4 is 31–60 days, but its sum is zero: a dash gets no alert tone.
    EXPECT_EQ(tone(total, 4), ReportTableModel::Tone::primary);
}

TEST(ReportTableModel, client_totals_only_with_rows_in_the_locales_money)
{
    ClientReport report;
    report.currencyCode = QStringLiteral("eur");
    EXPECT_TRUE(ReportTableModel::clients(report, kUS).lines.isEmpty());
    // After the name come the number of documents, net, gross, paid and open: of €1,190.00 gross,
    // €500.00 is paid and €690.00 open.
    report.rows.append({std::nullopt, "Acme", 2, 100000, 119000, 50000, 69000});
    report.rows.append({std::nullopt, "Beta", 1, 1000, 1190, 0, 1190});

    const Table us = ReportTableModel::clients(report, kUS);
    EXPECT_EQ(us.headers,
        (QStringList {"Client", "Documents", "Net", "Gross", "Paid", "Open now"}));
    ASSERT_EQ(us.lines.size(), 3);
    EXPECT_EQ(texts(us.lines[0]),
        (QStringList {"Acme", "2", "€1,000.00", "€1,190.00", "€500.00", "€690.00"}));
    // Each sum takes in both rows, for example €690.00 + €11.90 = €701.90 open.
    EXPECT_EQ(texts(us.lines[2]),
        (QStringList {"Total", "3", "€1,010.00", "€1,201.90", "€500.00", "€701.90"}));
    EXPECT_EQ(bold(us.lines[2]), (QList<bool> {true, false, true, true, true, true}));

    const Table german = ReportTableModel::clients(report, kGerman);
    // The locale decides separators and where the sign goes; German puts a no-break space before
    // it, which a comparison with an ordinary space would miss.
    EXPECT_EQ(german.lines[0].cells[2].text, QStringLiteral("1.000,00\u00a0€"));
}

TEST(ReportTableModel, explanations_and_period_text)
{
    EXPECT_EQ(ReportTableModel::taxExplanation(ReportBasis::invoiced, "A \u2013 B"),
        QStringLiteral("Invoices and credit notes dated A \u2013 B, whether paid or not. Credit "
                       "notes count against them."));
    EXPECT_EQ(ReportTableModel::taxExplanation(ReportBasis::paid, "P"),
        QStringLiteral("What was paid P: an invoice paid in part counts in part; credit notes "
                       "count when refunded."));
    EXPECT_EQ(ReportTableModel::clientExplanation("P"),
        QStringLiteral("Invoiced and paid P, and what each client owes now."));
    // The moment is turned into a day in the given time zone, and formatted by the locale.
    EXPECT_EQ(ReportTableModel::agingExplanation(at(2025, 5, 15), kUS, DocumentTesting::berlin()),
        QStringLiteral("What's owed on sent invoices as of May 15, 2025, by how far past the due "
                       "date it is."));
    const DayCalendar calendar = DocumentTesting::berlinCalendar();
    const auto lastQuarter = DocumentFilter::range(
        DocumentFilter::Period::lastQuarter, at(2025, 5, 15), calendar);
    ASSERT_TRUE(lastQuarter);
    // A range ends at the start of the day after it, 1 April here, so the text has to name the day
    // before, 31 March.
    EXPECT_EQ(ReportTableModel::periodText(*lastQuarter, calendar, kUS),
        QStringLiteral("Jan 1, 2025 \u2013 Mar 31, 2025"));
}

} // namespace
