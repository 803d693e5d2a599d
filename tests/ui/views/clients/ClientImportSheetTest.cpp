/*
 * Drives the CSV import sheet against a real clients model. A test writes bytes to a temporary
 * file, lets the model read them into an import session, then checks the widgets the sheet builds
 * over that session. Reading, planning the preview, making the column entries and importing can
 * each go on over later turns of the event loop, so the tests turn it under a deadline until the
 * result is there. The sheet is built on a session the model holds, so a test that opens a second
 * file first destroys the sheet, then cancels the import.
 */
#include "ui/views/clients/ClientImportSheet.h"

#include "ui/models/clients/ClientImportRowsModel.h"
#include "ui/models/clients/ClientImportSession.h"
#include "ui/views/widgets/ComboBoxLabels.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/clients/ClientViewTesting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Calls `seen` with every event of the objects it filters.
class EventSpy : public QObject
{
public:
    explicit EventSpy(std::function<void(QObject *, QEvent *)> seen)
        : m_seen(std::move(seen))
    {
    }

protected:
    // Runs before the watched object handles the event. Returning false passes the event on, so a
    // watched paint still happens.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_seen(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};

// Holds one model, one folder and one sheet per test. Members are destroyed in reverse order, so
// the sheet goes before the folder and before the model whose session it was given.
class ClientImportSheetTest : public ::testing::Test
{
protected:
    // Opens an import of the bytes and a sheet for it.
    ClientImportSheet &open(const QByteArray &bytes)
    {
        // The name is fixed because the header test looks for "clients.csv" in the sheet's file
        // label. A second open() in the same test overwrites the file, since WriteOnly truncates
        // it.
        const QString path = folder.filePath(QStringLiteral("clients.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out what QFile still buffers; the model opens the same path by itself
        // right after.
        file.close();
        clients.model->beginImport(path);
        // A large file is read on a thread of the model's own.
        const QDeadlineTimer deadline(60s);
        // Ends on a session, on a read failure or at the deadline, so a file that can't be read
        // fails at once instead of after a minute.
        while (!clients.model->importSession() && !clients.model->importFailure()
            && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // An ASSERT_ macro returns without a value, which a function returning a reference can't
        // do, hence EXPECT_.
        EXPECT_NE(clients.model->importSession(), nullptr);
        sheet = std::make_unique<ClientImportSheet>(
            clients.model.get(), clients.model->importSession());
        sheet->show();
        return *sheet;
    }

    // Turns the event loop until the large file's preview is there.
    void awaitPreview()
    {
        // An ASSERT_ here leaves only this helper, not the test that called it; the failure is
        // still recorded and the test goes on.
        const QDeadlineTimer deadline(60s);
        while (session().isPlanning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(session().isPlanning()) << "the preview never came";
    }

    // Valid only while the model holds a session. After a finished import importSession() is null,
    // so tests check the model's pointer then instead of calling this.
    ClientImportSession &session() { return *clients.model->importSession(); }

    ClientStore clients;
    QTemporaryDir folder;
    std::unique_ptr<ClientImportSheet> sheet;
};

} // namespace

TEST_F(ClientImportSheetTest, nothing_recognised_dims_every_column_and_imports_nothing)
{
    // Neither heading is recognised as a client field, so both columns start at "Don't import" and
    // the one data row is left without a name to import.
    ClientImportSheet &shown = open("Foo,Bar\n1,2\n");

    EXPECT_EQ(shown.size(), ClientImportSheet::fixedSize);
    EXPECT_TRUE(shown.isDimmed(0));
    EXPECT_TRUE(shown.isDimmed(1));
    EXPECT_EQ(shown.fieldMenus().at(0)->currentText(), u"Don't import");
    EXPECT_EQ(shown.importButton()->text(), u"Import 0 Clients");
    EXPECT_FALSE(shown.importButton()->isEnabled());
    EXPECT_EQ(shown.countLabels().size(), 2); // "0 new" and the rows without a name
    EXPECT_EQ(shown.countLabels().first()->text(), u"0 new");

    // Return does nothing while nothing would be imported.
    QTest::keyClick(&shown, Qt::Key_Return);
    // A finished import leaves the model without a session, so one that is still there shows that
    // Return started nothing.
    EXPECT_NE(clients.model->importSession(), nullptr);
}

TEST_F(ClientImportSheetTest, choosing_a_field_takes_it_from_the_other_column)
{
    ClientImportSheet &shown = open("Name,Email,Notes\nAcme,a@acme.test,x@y.test\n");
    ASSERT_FALSE(shown.isDimmed(1));
    ASSERT_TRUE(shown.isDimmed(2) == false);

    QComboBox *notes = shown.fieldMenus().at(2);
    // The index is looked up by the field's data, not written as a number, because the menu also
    // holds "Don't import" and a divider. Setting an index from code doesn't emit activated(),
    // which Qt keeps for choices by the user, so the signal is emitted by hand.
    notes->setCurrentIndex(notes->findData(int(ClientField::email)));
    emit notes->activated(notes->currentIndex());

    // A field is fed by one column at a time: Email goes to column 2, so column 1, which had it,
    // falls back to ignore, and its menu and dimming follow.
    EXPECT_EQ(session().plan().mapping().at(1), ClientField::ignore);
    EXPECT_EQ(shown.fieldMenus().at(1)->currentText(), u"Don't import");
    EXPECT_TRUE(shown.isDimmed(1));
    EXPECT_FALSE(shown.isDimmed(2));
    // "Don't import" stands apart from the fields.
    EXPECT_EQ(notes->itemText(0), u"Don't import");
    // The divider is an item without text that takes an index of its own, so the fields begin at
    // index 2.
    EXPECT_TRUE(notes->itemText(1).isEmpty());
    EXPECT_EQ(notes->itemText(2), u"Client number");
}

TEST_F(ClientImportSheetTest, skip_box_only_with_duplicates_and_it_changes_the_count)
{
    ClientImportSheet &plain = open("Name\nAcme\nBolt\n");
    EXPECT_FALSE(plain.skipBox()->isVisibleTo(&plain));
    EXPECT_EQ(plain.importButton()->text(), u"Import 2 Clients");
    // The sheet goes first because it was built on the session that is being cancelled.
    sheet.reset();
    clients.model->cancelImport();

    // A stored client with the name in the first row makes that row a duplicate. Of the two rows
    // one is skipped by default, so the button says 1, in the singular.
    clients.client(QStringLiteral("Acme"));
    ClientImportSheet &twice = open("Name\nAcme\nBolt\n");
    EXPECT_TRUE(twice.skipBox()->isVisibleTo(&twice));
    EXPECT_TRUE(twice.skipBox()->isChecked());
    EXPECT_EQ(twice.importButton()->text(), u"Import 1 Client");
    EXPECT_EQ(twice.rows()->index(0, ClientImportRowsModel::name)
                  .data(ClientImportRowsModel::noteRole)
                  .toString(),
        u"Skipped: Acme is already there");

    // With the box cleared the duplicate is imported as well: the count goes from 1 to 2, and the
    // note loses "Skipped:" but still names the client that matches.
    twice.skipBox()->click();
    EXPECT_EQ(twice.importButton()->text(), u"Import 2 Clients");
    EXPECT_EQ(twice.rows()->index(0, ClientImportRowsModel::name)
                  .data(ClientImportRowsModel::noteRole)
                  .toString(),
        u"Acme is already there");
}

TEST_F(ClientImportSheetTest, header_switch_renames_columns_and_recounts)
{
    ClientImportSheet &shown = open("Name,City\nAcme,Bonn\n");
    EXPECT_TRUE(shown.headerRowBox()->isChecked());
    // Two lines, the first of them headings, give 1 row. With the header switch off the same line
    // becomes data and the label says 2 rows. startsWith leaves the text after the count
    // unchecked.
    EXPECT_TRUE(shown.fileLabel()->text().startsWith(u"clients.csv \u00B7 1 row"));

    // Each column's field box is named by the heading it shows.
    EXPECT_EQ(shown.fieldMenus().at(1)->accessibleName(), u"City");
    EXPECT_EQ(ComboBoxLabels::hiddenLabel(shown.fieldMenus().at(1))->text(), u"City");

    shown.headerRowBox()->click();

    EXPECT_FALSE(session().hasHeaderRow());
    // Without a header row the plan supplies the headings. The name is compared with the plan's
    // own heading, so this holds however such a heading is worded.
    EXPECT_EQ(shown.fieldMenus().at(1)->accessibleName(), session().plan().headings().at(1))
        << "renamed with its heading";
    EXPECT_TRUE(shown.fileLabel()->text().startsWith(u"clients.csv \u00B7 2 rows"));
    EXPECT_EQ(shown.rows()->rowCount(), 2);
}

TEST_F(ClientImportSheetTest, columns_headed_alike_are_told_apart_by_their_place)
{
    ClientImportSheet &shown = open("Name,Phone,phone\nAcme,1,2\n");

    QStringList names;
    for (const QComboBox *box : shown.fieldMenus())
        names << box->accessibleName();

    // "Phone" and "phone" differ only in case, so each gets its place, counted from 1. "Name" has
    // no double and stays bare.
    EXPECT_EQ(names, QStringList({u"Name"_qs, u"Phone, column 2"_qs, u"phone, column 3"_qs}));
}

// Alike is trimmed and without regard to case, letters beyond Latin included, and a sharp s
// isn't "ss"; a column without a heading is headed by its place, which another may read alike.
TEST_F(ClientImportSheetTest, headings_read_alike_by_every_rule_are_told_apart)
{
    // Eleven columns. The spaces around Phone and the case of PHONE don't tell those two apart.
    // The blank fourth heading becomes "Column 4" and so meets "COLUMN 4" in column 11. The Greek
    // pair also mixes a capital sigma with a final one, which still read alike.
    ClientImportSheet &shown = open(QStringLiteral(
        "Name, Phone ,PHONE,  ,Stra\u00DFe,STRASSE,\u039F\u0394\u039F\u03A3,\u03BF\u03B4\u03BF\u03C2,"
        "\u00C9tage,\u00E9TAGE,COLUMN 4\nAcme,1,2,3,4,5,6,7,8,9,10\n")
                                       .toUtf8());
    // More columns than one batch: the rest come on later turns.
    const QDeadlineTimer deadline(60s);
    while (shown.fieldMenus().size() < 11 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QStringList names;
    for (const QComboBox *box : shown.fieldMenus())
        names << box->accessibleName();

    // The names keep the case of the file but not the outer spaces. Name and the two street
    // spellings have no double, so they carry no place.
    EXPECT_EQ(names,
        QStringList({u"Name"_qs, u"Phone, column 2"_qs, u"PHONE, column 3"_qs,
            u"Column 4, column 4"_qs, u"Stra\u00DFe"_qs, u"STRASSE"_qs,
            u"\u039F\u0394\u039F\u03A3, column 7"_qs, u"\u03BF\u03B4\u03BF\u03C2, column 8"_qs,
            u"\u00C9tage, column 9"_qs, u"\u00E9TAGE, column 10"_qs, u"COLUMN 4, column 11"_qs}));
}

// Headings of columns that aren't shown count too; one beyond ASCII may read alike an ASCII
// one (the Kelvin sign folds to "k").
TEST_F(ClientImportSheetTest, shown_headings_read_alike_columns_past_the_shown_ones)
{
    QByteArray headings = "Phone,Kelvin,Fax";
    QByteArray cells = "1,2,3";
    // Extra columns run from 4 to 50 past the maximum. With 200 shown that makes 250 columns, and
    // the two headings added after the loop are columns 251 and 252, well outside the shown ones.
    for (qsizetype column = 4; column <= ClientImportSession::maximumColumns + 50; ++column) {
        headings += ",Extra " + QByteArray::number(column);
        cells += ",x";
    }
    headings += QStringLiteral(", PHONE ,\u212AELVIN").toUtf8();
    cells += ",4,5";
    open(headings + '\n' + cells + '\n');
    const QDeadlineTimer deadline(60s);
    while (
        sheet->fieldMenus().size() < ClientImportSession::maximumColumns && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sheet->fieldMenus().size(), ClientImportSession::maximumColumns);

    // Phone and Kelvin are unique among the shown columns, so their places can only come from a
    // comparison with the hidden ones. Fax and Extra 4 have no double anywhere and stay bare.
    EXPECT_EQ(sheet->fieldMenus().at(0)->accessibleName(), u"Phone, column 1");
    EXPECT_EQ(sheet->fieldMenus().at(1)->accessibleName(), u"Kelvin, column 2");
    EXPECT_EQ(sheet->fieldMenus().at(2)->accessibleName(), u"Fax");
    EXPECT_EQ(sheet->fieldMenus().at(3)->accessibleName(), u"Extra 4");
}

TEST_F(ClientImportSheetTest, escape_cancels_and_return_imports)
{
    ClientImportSheet &first = open("Name\nAcme\n");
    QTest::keyClick(&first, Qt::Key_Escape);
    EXPECT_EQ(first.result(), QDialog::Rejected);
    EXPECT_TRUE(clients.model->allClients().isEmpty());

    sheet.reset();
    clients.model->cancelImport();
    ClientImportSheet &second = open("Name\nAcme\n");
    // An import this small is finished when the key press returns, so the session is gone and the
    // client is there without turning the event loop.
    QTest::keyClick(&second, Qt::Key_Return);
    EXPECT_EQ(clients.model->importSession(), nullptr);
    EXPECT_EQ(clients.model->allClients().size(), 1);
}

TEST_F(ClientImportSheetTest, sheet_is_drawn)
{
    // The stored client shares its name and email with the first row, which makes that row a
    // duplicate. The other rows bring an ordinary client, a malformed email with the country code
    // QQ, and a line with nothing in it.
    clients.client(QStringLiteral("Acme GmbH"))->setEmail(QStringLiteral("jana@acme.example"));
    ClientImportSheet &shown = open(
        "Company,First name,Last name,Email,City,Country,Website\n"
        "Acme GmbH,Jana,Berger,jana@acme.example,Berlin,DE,\n"
        "Nordlicht ApS,,,hej@nordlicht.example,Aarhus,DK,\n"
        "Bolt & Co,Sam,Reed,not-an-email,Leeds,QQ,\n"
        ",,,,,,\n");
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(
        ScreenGrab::grab(shown, QStringLiteral("clients-import-sheet-warnings.png"))));
}

// How long the window waits is the benchmark's (bench_clientimport_window); here, that the
// sheet comes with a few entries and draws before the rest are made over later turns.
TEST_F(ClientImportSheetTest, ten_thousand_columns_show_a_few_entries_a_turn_after_the_sheet)
{
    QByteArray headings = "Name,Email";
    QByteArray cells = "Acme,a@acme.test";
    for (int column = 3; column <= 10'000; ++column) {
        headings += ",Extra " + QByteArray::number(column);
        cells += ",x";
    }
    // The entries made when the sheet first draws.
    qsizetype entriesAtFirstPaint = -1;
    // -1 stands for no paint yet, because 0 entries is a possible count at the first paint. The
    // test below zero makes later paints leave the number alone. The sheet is reached through the
    // fixture, as it doesn't exist yet when the spy is made.
    EventSpy painted([&](QObject *, QEvent *event) {
        if (event->type() == QEvent::Paint && entriesAtFirstPaint < 0)
            entriesAtFirstPaint = sheet->fieldMenus().size();
    });

    // open() shows the sheet and returns without turning the loop again, so the filter is in place
    // for the paints that the loop below delivers.
    open(headings + '\n' + cells + '\n').installEventFilter(&painted);
    EXPECT_LE(sheet->fieldMenus().size(), ClientImportSheet::columnBatch)
        << "the entries were made with the sheet";
    const QDeadlineTimer deadline(60s);
    while (sheet->fieldMenus().size() < ClientImportSession::maximumColumns
        && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_EQ(sheet->fieldMenus().size(), ClientImportSession::maximumColumns);
    EXPECT_GE(entriesAtFirstPaint, 0) << "the sheet never drew";
    // A count below the maximum shows that the sheet painted between batches. Had the entries been
    // made in one go, the first paint would have found the full number.
    EXPECT_LT(entriesAtFirstPaint, ClientImportSession::maximumColumns)
        << "the sheet drew only once every entry was made";
    ASSERT_NE(sheet->columnsNote(), nullptr);
    EXPECT_EQ(sheet->columnsNote()->text(),
        u"Only the first 200 of 10000 columns are shown. The others aren't imported.");
    EXPECT_EQ(sheet->importButton()->text(), u"Import 1 Client");
}

TEST_F(ClientImportSheetTest, rows_in_view_take_the_height_of_their_lines_and_long_cells_show_their_start)
{
    // Three thousand rows, the first with a contact person under its name, the second without.
    QByteArray bytes = "Company,Name,Email,Notes\n"
                       "Acme,Jana Becker,jana@acme.test," + QByteArray(1 << 20, 'n') + "\n"
                       "Brell,,hello@brell.test,\n";
    // Acme and Brell are rows 0 and 1, so the 3,000 firms end at row 3'001, the one checked after
    // scrolling.
    for (int row = 0; row < 3'000; ++row)
        bytes += "Firm " + QByteArray::number(row) + ",,,\n";
    ClientImportSheet &shown = open(bytes);
    QTableView *table = shown.table();
    const QDeadlineTimer deadline(10s);
    // Before fitting, the two rows are equally high. Acme has a contact line and Brell has none,
    // so a difference shows that the fitting has run.
    while (table->rowHeight(0) == table->rowHeight(1) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // QTableView makes sizeHintForRow protected while its base class has it public, so the call
    // goes through a base pointer.
    const QAbstractItemView *view = table;
    EXPECT_EQ(table->rowHeight(0), view->sizeHintForRow(0)) << "the contact line is cut";
    EXPECT_EQ(table->rowHeight(1), view->sizeHintForRow(1));
    EXPECT_LT(table->rowHeight(1), table->rowHeight(0));
    // Scrolled to the end, the last rows are fitted too.
    table->scrollToBottom();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(table->rowHeight(3'001), view->sizeHintForRow(3'001));
    QStringList texts;
    for (const QLabel *label : shown.columnEntry(3)->findChildren<QLabel *>())
        texts.append(label->text());
    // The note is 1,048,576 letters long, so the failure message is cut to 80 characters; the
    // label itself may show 201 at most.
    ASSERT_EQ(texts.filter(QStringLiteral("nnnn")).size(), 1) << texts.join(u'|').left(80).toStdString();
    EXPECT_LE(texts.filter(QStringLiteral("nnnn")).first().size(), 201);
}

TEST_F(ClientImportSheetTest, a_long_import_shows_its_progress_and_only_cancel_works_meanwhile)
{
    QByteArray bytes = "Company,Email\n";
    // Four times rowsAtOnce, which the button below spells out as 8000, so the import can't be
    // done in a single step and its progress can be seen.
    for (int row = 0; row < int(ClientsModel::rowsAtOnce) * 4; ++row)
        bytes += "Firm " + QByteArray::number(row) + ",f" + QByteArray::number(row) + "@firm.test\n";
    ClientImportSheet &shown = open(bytes);
    // Its preview is worked out away from the window first; nothing to count or import yet.
    const auto *planning = shown.findChild<QLabel *>(QStringLiteral("previewPlanning"));
    ASSERT_NE(planning, nullptr);
    EXPECT_TRUE(planning->isVisible());
    EXPECT_FALSE(shown.importButton()->isEnabled());
    EXPECT_TRUE(shown.countLabels().isEmpty());
    ScreenGrab::grab(shown, QStringLiteral("clients-import-sheet-planning.png"));
    awaitPreview();
    EXPECT_FALSE(planning->isVisible());
    EXPECT_EQ(shown.importButton()->text(), u"Import 8000 Clients");
    EXPECT_EQ(shown.rows()->rowCount(), int(ClientsModel::rowsAtOnce) * 4);

    // The click returns while the import is still under way, which is what lets the checks below
    // see the sheet in that state.
    shown.importButton()->click();

    ASSERT_TRUE(clients.model->importProgress().has_value());
    EXPECT_TRUE(shown.progressBar()->isVisible());
    EXPECT_FALSE(shown.importButton()->isEnabled());
    EXPECT_FALSE(shown.headerRowBox()->isEnabled());
    EXPECT_TRUE(shown.cancelButton()->isEnabled());
    // The Import button that was just clicked is disabled now, so the focus has to be on a control
    // that still works.
    EXPECT_EQ(shown.focusWidget(), shown.cancelButton());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GT(shown.progressBar()->value(), 0);
    ScreenGrab::grab(shown, QStringLiteral("clients-import-sheet-importing.png"));
    const QDeadlineTimer deadline(60s);
    // The model has no progress value once the import has ended, which also ends the wait.
    while (clients.model->importProgress() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(clients.model->importSession(), nullptr);
    EXPECT_EQ(clients.model->allClients().size(), int(ClientsModel::rowsAtOnce) * 4);
}
