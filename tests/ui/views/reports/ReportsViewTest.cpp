/*
 * Drives a ReportsView in a real window through its pickers, tables and export actions, and checks
 * the screen against the models behind it. Tests that need documents call fill() before show(),
 * which builds the view and places it in the window. After an action, settle() has the store
 * process its pending changes and runs the event loop, so that the checks see the finished screen.
 * The view's day is fixed at 15 May 2025. The last test does without the fixture and builds its
 * own models over a store with a broken table.
 */
#include "ui/views/reports/ReportsView.h"

#include "core/model/Business.h"
#include "core/values/TaxLabel.h"
#include "tests/core/model/FailingStore.h"
#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/reports/ReportsViewTesting.h"
#include "core/documents/DocumentSession.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/reports/ReportTableModel.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/reports/AgingReportView.h"
#include "ui/views/reports/ClientReportView.h"
#include "ui/views/reports/ReportCurrencyPicker.h"
#include "ui/views/reports/ReportTableView.h"
#include "ui/views/reports/TaxReportView.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/SegmentedPicker.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;
using Kind = ReportsModel::Kind;

// Reads the display text of one column from the top row down, the total row included, so a
// comparison also fixes the order of the rows.
QStringList columnTexts(const ReportTableView *table, int column)
{
    QStringList result;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        result.append(table->model()->index(row, column).data().toString());
    return result;
}

// The window a person sees: the screen with its header, over one window's presenter.
class ReportsViewTest : public ReportsScreenTest
{
protected:
    DialogPresenter *presenter = new DialogPresenter(&window);
    ReportsView *view = nullptr;

    // Call it once per test, as place() gives the window a layout and a QWidget takes only one.
    void show()
    {
        view = new ReportsView(&reports, &documents, &navigator, presenter,
            [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
        place(view->header(), view, QSize(980, 620));
    }

    // Acme is in the store even when fill() isn't called, so the empty reports are tested with a
    // client present.
    Client *acme = store.client(QStringLiteral("Acme Ltd"));

    // Two documents in the last quarter and one owing for 45 days.
    void fill()
    {
        // The second number of a line is its rate in hundredths of a percent: 1900 is reported as
        // 19%, 700 as 7%.
        Document *invoice = store.taxed(DocumentKind::invoice, DocumentStatus::sent,
            {{100000, 1900}, {20000, 700}}, at(2025, 2, 3), acme);
        invoice->setNumber(QStringLiteral("INV-2025-014"));
        // Due on 31 March, this is 45 days overdue on 15 May (30 to the end of April, 15 in May).
        // The Beta invoice below, due on 3 February, is 101 days overdue, and all three documents
        // are dated within the last quarter.
        invoice->setDueDate(at(2025, 3, 31));
        Document *credit = store.taxed(
            DocumentKind::creditNote, DocumentStatus::sent, {{-10000, 1900}}, at(2025, 3, 2), acme);
        credit->setNumber(QStringLiteral("CN-2025-001"));
        Document *late = store.taxed(DocumentKind::invoice, DocumentStatus::sent, {{40000, 0}},
            at(2025, 1, 20), store.client(QStringLiteral("Beta GmbH")));
        late->setNumber(QStringLiteral("INV-2025-003"));
        late->setDueDate(at(2025, 2, 3));
        store.context()->save();
        m_credit = credit;
    }

    // Null until fill() has run; it gives the deletion test a document to remove.
    Document *m_credit = nullptr;
};

TEST_F(ReportsViewTest, the_strip_follows_the_report_kind)
{
    show();
    EXPECT_EQ(view->reportPicker()->selected(), int(Kind::tax));
    EXPECT_EQ(view->reportPicker()->segment(int(Kind::tax))->text(), QStringLiteral("VAT"));
    EXPECT_EQ(view->reportPicker()->accessibleName(), QStringLiteral("Report"));
    EXPECT_EQ(view->periodPicker()->currentText(), QStringLiteral("Last Quarter"));
    // findText() returns -1 for an entry that isn't there: a report needs one of the six periods.
    EXPECT_EQ(view->periodPicker()->findText(QStringLiteral("Any Date")), -1);
    EXPECT_EQ(view->periodPicker()->count(), 6);
    EXPECT_EQ(view->basisPicker()->selected(), int(ReportBasis::invoiced));
    EXPECT_TRUE(view->basisPicker()->isVisible());
    // The store holds no second currency here, so there is nothing to choose.
    EXPECT_FALSE(view->currencyPicker()->isVisible());
    EXPECT_EQ(view->shownReport(), view->taxView());

    // The click goes the whole way: the segment sets the kind in the model, and the strip and the
    // shown report follow it.
    view->reportPicker()->segment(int(Kind::aging))->click();
    settle();
    EXPECT_EQ(reports.kind(), Kind::aging);
    EXPECT_FALSE(view->periodPicker()->isVisible());
    EXPECT_FALSE(view->basisPicker()->isVisible());
    // Action 2 goes away with the aging report while action 0 stays, so the export actions are
    // shown one by one and not as a group.
    EXPECT_FALSE(view->exportActions()[2]->isVisible());
    EXPECT_TRUE(view->exportActions()[0]->isVisible());
    EXPECT_EQ(view->shownReport(), view->agingView());

    view->reportPicker()->segment(int(Kind::clients))->click();
    settle();
    EXPECT_TRUE(view->periodPicker()->isVisible());
    EXPECT_FALSE(view->basisPicker()->isVisible());
    EXPECT_TRUE(view->exportActions()[3]->isVisible());
    EXPECT_EQ(view->shownReport(), view->clientView());
}

TEST_F(ReportsViewTest, a_second_currency_brings_its_picker_with_the_home_currency_chosen)
{
    fill();
    // Both are dated in the last quarter like the three from fill(), so the heading's count tells
    // the currencies apart: 2 documents in USD, 3 without these.
    Document *dollars = store.invoice(DocumentStatus::sent, 5000, at(2025, 2, 1));
    dollars->setCurrencyCode(QStringLiteral("USD"));
    Document *more = store.invoice(DocumentStatus::sent, 5000, at(2025, 2, 1));
    more->setCurrencyCode(QStringLiteral("USD"));
    store.context()->save();
    show();
    ReportCurrencyPicker *picker = view->currencyPicker();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->itemText(0), QStringLiteral("EUR"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("EUR"));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Currency"));

    // Emits the signal of a person's choice by hand, since QComboBox doesn't send activated() when
    // its index is set from code.
    picker->activated(picker->findText(QStringLiteral("USD")));
    settle();
    EXPECT_EQ(reports.currencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(view->taxView()->documentsHeading()->text(), QStringLiteral("2 documents"));
}

TEST_F(ReportsViewTest, tables_show_the_period_documents_and_what_is_owed)
{
    fill();
    show();
    TaxReportView *tax = view->taxView();
    EXPECT_EQ(tax->explanationLabel()->text(),
        QStringLiteral("Invoices and credit notes dated Jan 1, 2025 \u2013 Mar 31, 2025, whether "
                       "paid or not. Credit notes count against them."));
    // One row for each rate in use, the highest first, then the total.
    EXPECT_EQ(columnTexts(tax->ratesTable(), 0),
        (QStringList {"VAT 19%", "VAT 7%", "VAT 0%", "Total"}));
    // Three rates and the total make four rows of 26, and 34 comes on top whatever the number of
    // rows: 138.
    EXPECT_EQ(tax->ratesTable()->height(), 4 * 26 + 34);

    // The tax label chosen in Settings names the report and its rates while it shows.
    business->setTaxLabel(TaxLabel::gst);
    settle();
    EXPECT_EQ(view->reportPicker()->segment(int(Kind::tax))->text(), QStringLiteral("GST"));
    EXPECT_EQ(columnTexts(tax->ratesTable(), 0),
        (QStringList {"GST 19%", "GST 7%", "GST 0%", "Total"}));
    // Put back before the grab below, which is to show VAT.
    business->setTaxLabel(TaxLabel::vat);
    settle();
    EXPECT_EQ(tax->documentsHeading()->text(), QStringLiteral("3 documents"));
    const QAbstractItemModel *rows = tax->documentsTable()->model();
    // The credit note was the second one inserted but has the latest date, 2 March, and stands
    // last of the three.
    const QModelIndex credit = rows->index(2, 0);
    EXPECT_EQ(credit.data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("CN-2025-001, Credit note"));
    ScreenGrab::grab(window, QStringLiteral("reports-tax.png"));

    view->reportPicker()->segment(int(Kind::aging))->click();
    settle();
    AgingReportView *aging = view->agingView();
    // Either the table or the empty state is shown; the checks below would mean little on a hidden
    // table, so the test stops here if it is the wrong one.
    ASSERT_EQ(aging->shown(), aging->table());
    EXPECT_EQ(aging->table()->accessibleName(), QStringLiteral("Aging report"));
    // Rows are per client, so Acme's invoice and credit note don't make two.
    EXPECT_EQ(columnTexts(aging->table(), 0),
        (QStringList {"Acme Ltd", "Beta GmbH", "Total"}));
    ScreenGrab::grab(window, QStringLiteral("reports-aging.png"));

    view->reportPicker()->segment(int(Kind::clients))->click();
    settle();
    ClientReportView *clients = view->clientView();
    ASSERT_EQ(clients->shown(), clients->table());
    EXPECT_EQ(clients->table()->accessibleName(), QStringLiteral("Client report"));
    EXPECT_EQ(columnTexts(clients->table(), 0).last(), QStringLiteral("Total"));
    ScreenGrab::grab(window, QStringLiteral("reports-clients.png"));
}

TEST_F(ReportsViewTest, empty_reports_show_their_empty_states)
{
    show();
    TaxReportView *tax = view->taxView();
    // The total row stays without any rates, which leaves one row: 26 + 34 = 60.
    EXPECT_EQ(columnTexts(tax->ratesTable(), 0), QStringList {QStringLiteral("Total")});
    EXPECT_EQ(tax->ratesTable()->height(), 60);
    EXPECT_EQ(tax->documentsHeading()->text(), QStringLiteral("No documents in this period"));
    ScreenGrab::grab(window, QStringLiteral("reports-tax-empty.png"));

    // Set on the model and not by a click, so the view has to follow a change that didn't start in
    // its own picker.
    reports.setKind(Kind::aging);
    settle();
    EXPECT_EQ(view->agingView()->shown(), view->agingView()->emptyState());
    EXPECT_EQ(view->agingView()->emptyState()->titleLabel()->text(), QStringLiteral("Nothing Owed"));
    EXPECT_EQ(view->agingView()->emptyState()->descriptionLabel()->text(),
        QStringLiteral("Every sent invoice is paid."));

    reports.setKind(Kind::clients);
    settle();
    EXPECT_EQ(view->clientView()->shown(), view->clientView()->emptyState());
    EXPECT_EQ(view->clientView()->emptyState()->titleLabel()->text(),
        QStringLiteral("Nothing in This Period"));
    EXPECT_EQ(view->clientView()->emptyState()->descriptionLabel()->text(),
        QStringLiteral("Choose another period."));
}

TEST_F(ReportsViewTest, a_double_click_opens_a_credit_note_among_the_invoices_once)
{
    fill();
    show();
    // Starts away from the invoices, so that the section checked at the end can only come from
    // opening the document.
    navigator.setSection(SidebarSection::reports);
    ReportTableView *table = view->taxView()->documentsTable();
    int opened = 0;
    QObject::connect(&documents, &DocumentsModel::sessionChanged, [&] { ++opened; });
    // visualRect() is in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the table.
    const QRect cell = table->visualRect(table->model()->index(2, 2));
    // A person's double-click: a click, then the second press.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    EXPECT_EQ(opened, 1);
    // A credit note opens in the invoices section.
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    ASSERT_NE(documents.session(), nullptr);
    EXPECT_EQ(documents.session()->document()->number(), QStringLiteral("CN-2025-001"));
}

TEST_F(ReportsViewTest, a_document_deleted_meanwhile_opens_nothing)
{
    fill();
    show();
    navigator.setSection(SidebarSection::reports);
    // Taken before the deletion, after which m_credit must not be read.
    const ObjectID id = m_credit->objectID();
    store.context()->deleteObject(m_credit);
    store.context()->save();
    // Called directly with the old id, without relying on a row for the deleted document.
    view->openDocument(id);
    EXPECT_EQ(documents.session(), nullptr);
    EXPECT_EQ(navigator.section(), SidebarSection::reports);
}

TEST_F(ReportsViewTest, a_failed_export_is_shown_until_ok_and_not_again)
{
    fill();
    show();
    QTemporaryDir folder;
    // The temporary folder exists but its "missing" subfolder doesn't, so the file can't be
    // created.
    const QString missing = folder.filePath(QStringLiteral("missing/Report.csv"));
    panels.answer = missing;
    view->exportActions()[1]->trigger();
    settle();
    // The cast gives null both for no dialog and for one of another type.
    auto *box = qobject_cast<QMessageBox *>(presenter->current());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Couldn't export"));
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().first()->click();
    settle();
    EXPECT_EQ(presenter->current(), nullptr);
    EXPECT_FALSE(reports.exportFailure().has_value());
    // A failure still held by the model would bring the box back at this refresh.
    presenter->refresh();
    EXPECT_EQ(presenter->current(), nullptr);

    panels.answer = missing;
    view->exportActions()[1]->trigger();
    settle();
    ASSERT_NE(presenter->current(), nullptr);
    // The second round closes the box as Escape does, without its button; that has to clear the
    // failure too.
    presenter->current()->reject();
    settle();
    EXPECT_FALSE(reports.exportFailure().has_value());
}

TEST_F(ReportsViewTest, the_spreadsheet_export_follows_the_locale_when_chosen)
{
    fill();
    show();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Report.csv"));
    panels.answer = path;
    // Changed after show(), so the export has to pick up a locale that wasn't there when the view
    // was built. The fixture's destructor restores the default, which the whole process shares.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    view->exportActions()[0]->trigger();
    settle();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // In the German layout the comma is the decimal sign, so semicolons separate the fields.
    const QByteArray bytes = file.readAll();
    // The model's own clock: a quarter without documents, in the German layout.
    EXPECT_TRUE(bytes.contains("Total;;0,00;0,00;0,00")) << bytes.constData();
    // The suggested name joins the tax label and the period, and stays in English under the German
    // locale.
    EXPECT_EQ(panels.suggestedName, QStringLiteral("VAT Report Last Quarter.csv"));
}

TEST(ReportsViewFailingStore, a_report_that_cant_be_read_shows_the_stores_message)
{
    FailingStore failing;
    ReportsModels models(failing.context());
    failing.context()->save();
    // Broken only after the business is inserted and saved, so that the setup succeeds and the
    // view's own reading is what fails.
    failing.breakTable("Document");
    // Declared after the models it points to, so it is destroyed before them. It gets no
    // presenter, as no dialog is needed here.
    ReportsView view(&models.reports, &models.documents, &models.navigator, nullptr,
        [] { return reportsToday(); }, DocumentTesting::berlinCalendar());
    view.show();
    ASSERT_EQ(view.shownReport(), view.failureView());
    EXPECT_FALSE(view.failureView()->descriptionLabel()->text().isEmpty());
    // Opening from a report over the broken store opens nothing and lives on.
    view.openDocument(ObjectID());
    EXPECT_EQ(models.documents.session(), nullptr);
}

} // namespace
