/*
 * Builds a small set of euro documents in last year with known amounts and checks that the
 * Overview, the tax, aging and clients reports and the CSV exports show the sums that follow from
 * them. checkReports() creates the fixture first, then switches the reports model and the
 * navigator from view to view, waits, and compares the window's texts with amounts worked out in
 * advance. Open and overdue figures are counted from the store by openInvoices() instead, since
 * other documents may be there too. Period, basis and kind stay set on the model until changed, so
 * the order of the steps matters.
 */
#include "app/selfcheck/SelfCheckReports.h"

#include "app/sample/SampleSaving.h"
#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/csv/CSV.h"
#include "core/csv/CSVFormat.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/reports/AgingReport.h"
#include "core/reports/OverviewFigures.h"
#include "core/reports/ReportBasis.h"
#include "core/reports/TaxReport.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/values/Money.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/models/reports/ReportsModel.h"

#include <QDate>
#include <QLocale>
#include <QMainWindow>

#include <memory>
#include <optional>
#include <utility>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;
using SampleRendering::Saving::firstLine;
using SampleRendering::Saving::saveIgnoringErrors;
using SampleRendering::Saving::savedDocument;

const QString reportsCurrency = QStringLiteral("EUR");
const QString reportsClientName = QStringLiteral("Bericht GmbH");

// Expected amounts go through Money::formatted(), so the checks follow its number format instead
// of fixed text.
QString euros(int64_t minorUnits)
{
    return Money(minorUnits, reportsCurrency).formatted();
}

// A line as unit price in minor units and VAT in basis points.
using ReportLine = std::pair<int64_t, int32_t>;

// One fixture document issued on `on`, saved through its own session; null when the store
// refused it.
Document *makeReportDocument(Context *context, const Client *client,
    const QList<ReportLine> &lines, DocumentKind kind, const QDateTime &on, bool exempt,
    std::optional<StatusAction> status)
{
    try {
        const std::unique_ptr<DocumentSession> session
            = DocumentSession::newDocument(kind, client, context, on);
        Document *document = session->document();
        document->setCurrencyCode(reportsCurrency);
        document->setTaxExempt(exempt);
        for (qsizetype n = 0; n < lines.size(); ++n) {
            // The document's first line is taken as it is, and addLine() makes the further ones,
            // so no blank line is left in front.
            LineItem *line = n == 0 ? firstLine(*document) : session->addLine(nullptr, nullptr);
            // A line that can't be had is skipped, which leaves the document short and lets the
            // amount checks fail.
            if (!line)
                continue;
            line->setTitle(QStringLiteral("Work %1").arg(n + 1));
            // In thousandths, so 1000 is a quantity of 1. A credit note takes -1, which turns a
            // unit price of 10000 into -10000 and lowers the totals.
            line->setQuantityThousandths(kind == DocumentKind::creditNote ? -1000 : 1000);
            line->setUnitPriceMinorUnits(lines.at(n).first);
            line->setVatBasisPoints(lines.at(n).second);
        }
        // Applied after the lines are filled in; without a status the document stays a draft.
        if (status)
            session->apply(*status, on);
        saveIgnoringErrors(*session);
        // The session ends on return, so the result is asked for with the context instead of
        // handing out the session's own pointer.
        return savedDocument(*session, context);
    } catch (const std::exception &) {
        return nullptr;
    }
}

struct ReportFixture
{
    // The half-paid invoice's number, by which checkReportFiles() finds its row. It is empty when
    // that invoice couldn't be made, and the check then fails.
    QString eNumber;
};

// Makes five documents, amounts in minor units: a paid invoice of 120000 net and 20400 tax, a
// tax-exempt one of 50000 left unpaid, a credit note of -10000 and -1900, a draft of 99000 net,
// and a half-paid invoice of 100000 and 19000. The expected sums further down come from these
// numbers, so a change here means working them out again.
ReportFixture makeReportFixture(Context *context, Business &business, const DayCalendar &calendar)
{
    // The whole fixture lies in the year before the current one, to match the lastYear period the
    // reports are set to.
    const int year = calendar.startOfDay(QDateTime::currentDateTime()).date().year() - 1;
    const auto day = [&calendar, year](int month, int dayOfMonth) {
        return calendar.startOfDay(QDate(year, month, dayOfMonth));
    };
    Client *client = nullptr;
    try {
        client = Client::create(context, business);
        client->setName(reportsClientName);
    } catch (const std::exception &) {
        // The documents are still attempted, with a null client, and the checks that look for the
        // client's name show the failure.
        client = nullptr;
    }
    const std::optional<StatusAction> sent = StatusAction::markSent;
    // 100000 at 19% gives 19000 tax and 20000 at 7% gives 1400, so the gross is 140400, which the
    // payment below settles in full.
    Document *a = makeReportDocument(context, client, {{100000, 1900}, {20000, 700}},
        DocumentKind::invoice, day(3, 10), false, sent);
    if (a)
        Payments::recordPayment(*a, 140400, day(3, 20), PaymentMethod::bankTransfer, QString());
    (void)makeReportDocument(
        context, client, {{50000, 0}}, DocumentKind::invoice, day(5, 2), true, sent);
    // Its paid date lies in last year too, so it counts by payment date as well as by invoice
    // date.
    if (Document *c = makeReportDocument(context, client, {{10000, 1900}}, DocumentKind::creditNote,
            day(6, 1), false, StatusAction::markPaid))
        c->setPaidAt(day(6, 3));
    (void)makeReportDocument(
        context, client, {{99000, 1900}}, DocumentKind::invoice, day(7, 1), false, std::nullopt);
    // 100000 net and 19000 tax make 119000 gross. The payment of 59500 is exactly half, so by
    // payment date this invoice counts 50000 net and 9500 tax.
    Document *e = makeReportDocument(
        context, client, {{100000, 1900}}, DocumentKind::invoice, day(11, 1), false, sent);
    if (e)
        Payments::recordPayment(*e, 59500, day(12, 1), PaymentMethod::bankTransfer, QString());
    // The payments and the paid date were set after each document's own save, so they need this
    // one.
    saveIgnoringErrors(context);
    return {e ? e->number() : QString()};
}

// [["a", "b"], ["c"]]: the first four rows.
QString rowsText(const QList<QStringList> &rows)
{
    QStringList written;
    for (const QStringList &row : rows.mid(0, 4))
        written.append(listText(row));
    return QStringLiteral("[%1]").arg(written.join(QStringLiteral(", ")));
}

// Needs a row equal cell for cell; the same amounts with an extra cell don't match.
bool hasRow(const QList<QStringList> &rows, const QStringList &wanted)
{
    return rows.contains(wanted);
}

std::optional<CSV> readCSV(const ReportsModel::Read<QByteArray> &made)
{
    // A failed export and bytes that CSV refuses both give nullopt, so callers have one case to
    // handle.
    if (!made.ok())
        return std::nullopt;
    try {
        return CSV(*made.value);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Checks 28 to 31 and the file names: the tax report in two formats, every invoice of the
// period, and what the files are called.
void checkReportFiles(const ReportsModel &reports, const QString &taxLabel, const QString &eNumber)
{
    // The model has to stand at last year's tax report by payment date when this runs: 1600.00
    // net, 280.00 tax and 1880.00 gross are the sums of that basis. By invoice date the net total
    // would be 2600.00.
    const QDateTime today = QDateTime::currentDateTime();
    const std::optional<CSV> spreadsheet
        = readCSV(reports.csv(false, CSVFormat::spreadsheet(QLocale(QStringLiteral("de_DE"))), today));
    const std::optional<CSV> standard = readCSV(reports.csv(false, CSVFormat::standard(), today));
    // One unreadable file fails a single check here and skips the three that compare the contents.
    if (!spreadsheet || !standard) {
        check(QStringLiteral("the CSV reads back"), false, {});
    } else {
        const QString empty;
        // The amounts carry no thousands separator, in the German format either: 1600,00 and not
        // 1.600,00.
        check(QStringLiteral("the CSV for spreadsheets uses semicolons and decimal commas"),
            spreadsheet->delimiter() == u';'
                && hasRow(spreadsheet->rows(),
                    {QStringLiteral("Total"), empty, QStringLiteral("1600,00"),
                        QStringLiteral("280,00"), QStringLiteral("1880,00")}),
            rowsText(spreadsheet->rows()));
        check(QStringLiteral("the standard CSV uses commas and points"),
            standard->delimiter() == u','
                && hasRow(standard->rows(),
                    {QStringLiteral("Total"), empty, QStringLiteral("1600.00"),
                        QStringLiteral("280.00"), QStringLiteral("1880.00")}),
            rowsText(standard->rows()));
        const QList<QStringList> &rows = standard->rows();
        // The half-paid invoice is found by its number in the first cell, and its net on this
        // basis is half of 1000.00.
        check(QStringLiteral("and lists the documents under it"),
            !eNumber.isEmpty() && std::any_of(rows.begin(), rows.end(), [&eNumber](const QStringList &row) {
                return !row.isEmpty() && row.first() == eNumber
                    && row.contains(QStringLiteral("500.00"));
            }),
            {});
    }
    const std::optional<CSV> invoices = readCSV(reports.csv(true, CSVFormat::standard(), today));
    const qsizetype rowCount = invoices ? invoices->rows().size() : 0;
    // Six rows are the header and five documents: three sent invoices, the credit note and the
    // draft. When the file couldn't be read, rowCount is 0, so the comparison stops before
    // invoices is dereferenced.
    check(QStringLiteral("every invoice of the period exports, the draft too"),
        rowCount == 6 && !invoices->rows().first().isEmpty()
            && invoices->rows().first().first() == u"Number",
        QStringLiteral("%1 rows").arg(rowCount));
    // The expected names follow the tax label of the business and the period last set on the
    // model.
    check(QStringLiteral("the file names say what's in them"),
        reports.fileName(false) == taxLabel + QStringLiteral(" Report Last Year.csv")
            && reports.fileName(true) == u"Invoices Last Year.csv",
        reports.fileName(false));
}

} // namespace

// Works out from the stored documents what the Overview and the aging report should show, so
// invoices from before the fixture count too. The fixture itself adds 50000 unpaid and 59500 from
// the half-paid invoice, 109500 together. A null context or a failed fetch leaves the result as it
// starts.
OpenInvoices openInvoices(Context *context, const QDateTime &today, const DayCalendar &calendar)
{
    OpenInvoices open;
    QList<Document *> documents;
    try {
        documents = context ? context->fetchAs<Document>(FetchRequest()) : QList<Document *>();
    } catch (const std::exception &) {
        return open;
    }
    for (const Document *document : documents) {
        // Drafts, credit notes and other currencies are passed over. An invoice paid in full has 0
        // due, so it drops out even if it is still marked sent.
        if (document->kind() != DocumentKind::invoice || document->currencyCode() != reportsCurrency
            || document->status() != DocumentStatus::sent
            || document->cachedAmountDueMinorUnits() <= 0)
            continue;
        ++open.count;
        open.sum += document->cachedAmountDueMinorUnits();
        // Overdue starts at one day past due, and an overdue invoice stays part of the open sum as
        // well.
        if (Payments::daysOverdue(*document, today, calendar) >= 1) {
            ++open.overdueCount;
            open.overdueSum += document->cachedAmountDueMinorUnits();
        }
    }
    return open;
}

// Spells out the card's text as the window has to give it, so a change of wording there needs one
// here. A count of 2 reads "2 invoices waiting to be paid", and a count of 1 takes the singular.
QString openCardText(const OpenInvoices &open)
{
    return QStringLiteral("Open: %1. %2 %3 waiting to be paid")
        .arg(euros(open.sum))
        .arg(open.count)
        .arg(open.count == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices"));
}

QString overdueCardText(const OpenInvoices &open)
{
    // Without overdue invoices the detail says so in words, while the amount in front of it is
    // still written.
    const QString detail = open.overdueCount > 0
        ? QStringLiteral("%1 past their due date").arg(open.overdueCount)
        : QStringLiteral("Nothing overdue");
    return QStringLiteral("Overdue: %1. %2").arg(euros(open.overdueSum), detail);
}

namespace {

// The tax report's rows and amounts by invoice date, under the business's tax label.
QStringList byInvoiceTexts(const QString &taxLabel)
{
    QStringList texts {taxLabel + QStringLiteral(" 19%"), taxLabel + QStringLiteral(" 7%"),
        QStringLiteral("No ") + taxLabel};
    // At 19% there are 100000 - 10000 + 100000 = 190000 net and 36100 tax, at 7% 20000 and 1400,
    // and the exempt invoice has 50000. The totals are 260000 net, 37500 tax and 297500 gross. The
    // draft adds nothing.
    for (const int64_t amount : {190000, 36100, 20000, 1400, 50000, 260000, 37500, 297500})
        texts.append(euros(amount));
    return texts;
}

// Shared by the declared names and the recorded checks, so that the two can't drift apart.
QString byInvoiceCheck(const QString &taxLabel)
{
    return QStringLiteral("the %1 report by invoice date shows ").arg(taxLabel);
}

// The amounts the tax report shows by payment date.
QStringList byPaymentTexts()
{
    QStringList texts;
    // At 19% the paid invoice gives 100000, the credit note -10000 and the half-paid invoice
    // 50000, so 140000 net and 26600 tax. The 7% line adds 20000 and 1400, for totals of 160000
    // and 28000. The unpaid exempt invoice is absent.
    for (const int64_t amount : {140000, 26600, 160000, 28000})
        texts.append(euros(amount));
    return texts;
}

const QString byPaymentCheck = QStringLiteral("by payment date it shows ");

QStringList prefixed(const QString &prefix, const QStringList &texts)
{
    QStringList names;
    for (const QString &text : texts)
        names.append(prefix + text);
    return names;
}

// What the family records, in the order a passing run records it; the tax report's checks
// read as the report does, in the business's tax label and the money format.
QStringList reportsChecks(const QString &taxLabel)
{
    // The plain names have to equal those in checkReports() and checkReportFiles() word for word,
    // while the names with amounts come from the same helpers in both places.
    QStringList names {
        QStringLiteral("the Overview's Open matches the open invoices"),
        QStringLiteral("and Overdue the overdue ones"),
        QStringLiteral("it charts the last 12 months"),
        QStringLiteral("and lists the top clients"),
        QStringLiteral("last year's invoiced, less the credit note"),
        QStringLiteral("and last year's payments"),
        QStringLiteral("its top client"),
        QStringLiteral("an overdue invoice opens from the Overview"),
        QStringLiteral("the Overdue card shows the overdue invoices"),
    };
    names += prefixed(byInvoiceCheck(taxLabel), byInvoiceTexts(taxLabel));
    names += QStringList {
        QStringLiteral("and leaves out the draft"),
        QStringLiteral("it lists the 4 documents behind it"),
    };
    names += prefixed(byPaymentCheck, byPaymentTexts());
    names += QStringList {
        QStringLiteral("by payment date: what was paid, half of the half-paid one"),
        QStringLiteral("the CSV for spreadsheets uses semicolons and decimal commas"),
        QStringLiteral("the standard CSV uses commas and points"),
        QStringLiteral("and lists the documents under it"),
        QStringLiteral("every invoice of the period exports, the draft too"),
        QStringLiteral("the file names say what's in them"),
        QStringLiteral("aging adds up to what's open"),
        QStringLiteral("and shows the total"),
        QStringLiteral("with each client"),
        QStringLiteral("the Clients report lists the client"),
        QStringLiteral("with what it paid last year"),
    };
    return names;
}

} // namespace

QCoro::Task<> checkReports(DocumentsModel *documents, Business *business, QMainWindow *window)
{
    // Without a business the tax label is empty here, and the guard below ends the family before a
    // report is checked.
    declare(reportsChecks(business ? business->taxLabelText() : QString()));
    AppEnvironment *const environment = AppEnvironment::shared();
    ReportsModel *const reports = environment ? environment->reports() : nullptr;
    Navigator *const navigator = environment ? environment->navigator() : nullptr;
    Context *const context = business ? business->managedObjectContext() : nullptr;
    if (!reports || !context || !navigator || !documents || !window)
        co_return;
    const DayCalendar calendar = DayCalendar::system();

    // 1: the known year.
    const ReportFixture fixture = makeReportFixture(context, *business, calendar);
    navigator->setSection(SidebarSection::overview);
    // The heading of the top clients checked below ends in "This Year", so this period has to be
    // set first.
    reports->setOverviewPeriod(DocumentFilter::Period::thisYear);
    co_await sleep(milliseconds(600));

    // 2: what is open and overdue, from the store.
    const OpenInvoices open = openInvoices(context, QDateTime::currentDateTime(), calendar);
    QStringList texts = Accessibility::texts(window);
    expectContains(texts, openCardText(open),
        QStringLiteral("the Overview's Open matches the open invoices"));
    expectContains(texts, overdueCardText(open), QStringLiteral("and Overdue the overdue ones"));
    expectContains(texts, QStringLiteral("Invoiced and paid in each of the last 12 months"),
        QStringLiteral("it charts the last 12 months"));
    expectContains(texts, QStringLiteral("Top clients · This Year"),
        QStringLiteral("and lists the top clients"));
    snapshot(window, QStringLiteral("overview"));
    reports->setOverviewPeriod(DocumentFilter::Period::lastYear);
    co_await sleep(milliseconds(500));

    // 3: last year's totals.
    texts = Accessibility::texts(window);
    // Three sent invoices are counted, while the amounts take off the credit note: 140400 + 50000
    // + 119000 - 11900 = 297500 gross, and 260000 net.
    expectContains(texts,
        QStringLiteral("Invoiced: %1. 3 invoices · %2 net").arg(euros(297500), euros(260000)),
        QStringLiteral("last year's invoiced, less the credit note"));
    // 140400 and 59500 were paid, 199900 together; the credit note's 11900 isn't taken off. Just
    // the start of the text is compared, so what follows the amount is left open.
    const QString paid = QStringLiteral("Paid: %1.").arg(euros(199900));
    check(QStringLiteral("and last year's payments"),
        std::any_of(texts.begin(), texts.end(),
            [&paid](const QString &text) { return text.startsWith(paid); }),
        {});
    expectContains(texts, reportsClientName, QStringLiteral("its top client"));
    reports->setOverviewPeriod(DocumentFilter::Period::thisYear);
    co_await sleep(milliseconds(400));

    // 4: the longest overdue invoice opens from its row.
    const ReportsModel::Read<OverviewFigures> figures = reports->overview(QDateTime::currentDateTime());
    if (figures.ok() && !figures.value->late.isEmpty()) {
        const OverviewFigures::Late late = figures.value->late.first();
        // The invoice is recognised by its id, copied out before the button is pressed and the
        // wait begins.
        const ObjectID lateID = late.id;
        (void)Accessibility::press(QStringLiteral("Open ") + late.number, window);
        const bool opened = co_await waitUntil([documents, &lateID] {
            return documents->session() && documents->session()->document()
                && documents->session()->document()->objectID() == lateID;
        });
        // Opening has to change the section too, from the Overview to the invoices.
        check(QStringLiteral("an overdue invoice opens from the Overview"),
            opened && navigator->section() == SidebarSection::invoices, {});
        // Back to the Overview, because the Overdue card pressed next is there.
        documents->close();
        navigator->setSection(SidebarSection::overview);
        co_await sleep(milliseconds(400));
    } else {
        // This name isn't among the declared ones; it stands for the case that there is no row to
        // press.
        check(QStringLiteral("the Overview lists overdue invoices"), false,
            QStringLiteral("none late"));
    }

    // 5: the Overdue card filters the invoice list.
    (void)Accessibility::pressContaining(QStringLiteral("Overdue:"), window);
    const bool listed = co_await waitUntil(
        [navigator] { return navigator->section() == SidebarSection::invoices; });
    // Both halves matter: the section has changed, and the invoice list has taken on the overdue
    // filter.
    check(QStringLiteral("the Overdue card shows the overdue invoices"),
        listed
            && documents->filter(DocumentKind::invoice).status == DocumentFilter::Status::overdue,
        rawValue(navigator->section()));
    // Clears the overdue filter, which would otherwise stay on the invoice list.
    documents->setFilter(DocumentFilter(), DocumentKind::invoice);
    navigator->setSection(SidebarSection::reports);
    reports->setKind(ReportsModel::Kind::tax);
    reports->setPeriod(DocumentFilter::Period::lastYear);
    reports->setBasis(ReportBasis::invoiced);
    co_await sleep(milliseconds(500));

    // 6: the tax report by invoice date.
    const QString taxLabel = business->taxLabelText();
    QStringList cells = Accessibility::tableTexts(window);
    for (const QString &text : byInvoiceTexts(taxLabel))
        expectContains(cells, text, byInvoiceCheck(taxLabel) + text);
    expectLacks(cells, QStringLiteral("Work"), QStringLiteral("and leaves out the draft"));
    // These are the three sent invoices and the credit note; the draft doesn't count.
    expectContains(Accessibility::texts(window), QStringLiteral("4 documents"),
        QStringLiteral("it lists the 4 documents behind it"));
    snapshot(window, QStringLiteral("reports-tax"));
    // Stays in force through checkReportFiles(), whose expected sums are those by payment date.
    reports->setBasis(ReportBasis::paid);
    co_await sleep(milliseconds(500));

    // 7: by payment date, its files and their names.
    cells = Accessibility::tableTexts(window);
    for (const QString &text : byPaymentTexts())
        expectContains(cells, text, byPaymentCheck + text);
    const ReportsModel::Read<TaxReport> byPayment = reports->taxReport(QDateTime::currentDateTime());
    // A default row is used when the report failed, so the detail text can still be written.
    const TaxReport::Row total = byPayment.ok() ? byPayment.value->total() : TaxReport::Row();
    // Three entries are behind the total: the paid invoice, the credit note and the half-paid
    // invoice.
    check(QStringLiteral("by payment date: what was paid, half of the half-paid one"),
        byPayment.ok() && total.net == 160000 && total.tax == 28000
            && byPayment.value->entries.size() == 3,
        QStringLiteral("basis points %1, net %2, tax %3")
            .arg(total.basisPoints ? QString::number(*total.basisPoints) : QStringLiteral("none"))
            .arg(total.net)
            .arg(total.tax));
    checkReportFiles(*reports, taxLabel, fixture.eNumber);
    reports->setKind(ReportsModel::Kind::aging);
    co_await sleep(milliseconds(500));

    // 8: aging owes what is open.
    const ReportsModel::Read<AgingReport> aging = reports->agingReport(QDateTime::currentDateTime());
    // Added up row by row and compared with the sum taken from the store near the start, which
    // still holds because the steps in between record no payments.
    int64_t agingTotal = 0;
    if (aging.ok()) {
        for (const AgingReport::Row &row : aging.value->rows)
            agingTotal += row.total();
    }
    check(QStringLiteral("aging adds up to what's open"), aging.ok() && agingTotal == open.sum,
        QStringLiteral("%1 vs %2").arg(agingTotal).arg(open.sum));
    expectContains(Accessibility::tableTexts(window), euros(agingTotal),
        QStringLiteral("and shows the total"));
    expectContains(
        Accessibility::tableTexts(window), reportsClientName, QStringLiteral("with each client"));
    snapshot(window, QStringLiteral("reports-aging"));
    reports->setKind(ReportsModel::Kind::clients);
    co_await sleep(milliseconds(500));

    // 9: the clients report, then the model as it starts.
    cells = Accessibility::tableTexts(window);
    expectContains(cells, reportsClientName, QStringLiteral("the Clients report lists the client"));
    // The period is still last year, so this is 140400 + 59500 again.
    expectContains(cells, euros(199900), QStringLiteral("with what it paid last year"));
    snapshot(window, QStringLiteral("reports-clients"));
    reports->setKind(ReportsModel::Kind::tax);
    reports->setBasis(ReportBasis::invoiced);
    reports->setPeriod(DocumentFilter::Period::lastQuarter);
    navigator->setSection(SidebarSection::invoices);
}

} // namespace SelfCheck
