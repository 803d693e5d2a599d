/*
 * Checks the sheet that turns tracked time into invoice lines, at two levels. The first fixture
 * makes a draft straight from a list of entries and puts a bare sheet over it, with callbacks that
 * count confirmations and cancellations; its tests cover the list, the preview, the grouping and
 * the rate. The second fixture adds a real documents model and editor, so that the line section's
 * button opens the sheet and confirming adds lines to the open invoice. There the entries are
 * saved to the store before the editor opens, and they get their invoice id when the invoice
 * itself is saved.
 */
#include "ui/views/time/TimeInvoiceSheet.h"

#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/time/TrackedTimeSheet.h"
#include "ui/views/widgets/FormattedField.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/time/TimeInvoiceDraft.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Project.h"
#include "core/model/TaxRate.h"
#include "core/model/TimeEntry.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QDateTime kSheetNow = DocumentTesting::at(2025, 3, 15);

} // namespace

// A business at 80.00 EUR an hour without rounding, a client "Acme" and the candidates made
// for it, in a store of their own.
class TimeInvoiceSheetTest : public ::testing::Test
{
protected:
    TimeInvoiceSheetTest()
    {
        Context *context = store.context();
        business = context->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        business->setCountryCode(QStringLiteral("DE"));
        business->setHourlyRateMinorUnits(8000);
        context->insertNew<TaxRate>()->setIsDefault(true);
        client = Client::create(context, *business);
        client->setName(QStringLiteral("Acme"));
        context->save();
    }

    // A finished billable entry of Acme on 3 March from `hour`, lasting `minutes`.
    TimeEntry *entry(int hour, int minutes, const QString &note = {}, Project *project = nullptr)
    {
        // Not saved here: tests that hand the entries straight to a draft do without it, while
        // those that go through the model call save() themselves. Zero minutes gives an entry that
        // ends where it starts.
        auto *made = store.context()->insertNew<TimeEntry>();
        made->setUuid(QUuid::createUuid());
        made->setClient(client);
        made->setIsBillable(true);
        made->setStart(DocumentTesting::at(2025, 3, 3, hour));
        made->setEnd(DocumentTesting::at(2025, 3, 3, hour).addSecs(qint64(minutes) * 60));
        made->setNote(note);
        made->setProject(project);
        return made;
    }

    std::unique_ptr<TimeInvoiceDraft> draft(const QList<TimeEntry *> &candidates, Client *of)
    {
        // The candidates are passed in, not looked up in the store, so entries left from an
        // earlier row of a test play no part. `of` may be null. Clock and calendar are fixed,
        // which keeps results independent of the machine's date and time zone.
        return std::make_unique<TimeInvoiceDraft>(
            candidates, of, *business, DocumentLanguage::english, QString(),
            [] { return kSheetNow; }, DocumentTesting::berlinCalendar());
    }

    std::unique_ptr<TimeInvoiceSheet> sheet(TimeInvoiceDraft *shown)
    {
        // The callbacks just count and close nothing themselves, so one sheet can take several
        // keys and clicks in a test. The sheet gets a raw pointer, so the draft has to outlive it:
        // tests declare the draft first and the sheet after it.
        auto made = std::make_unique<TimeInvoiceSheet>(
            shown, QStringLiteral("Invoice Time"), QStringLiteral("Create Invoice"),
            [this] { ++confirmed; }, [this] { ++cancelled; });
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    // Declared first, so it is destroyed after the other members; `business` and `client` point to
    // records made in its context.
    InMemoryStore store;
    Business *business = nullptr;
    Client *client = nullptr;
    int confirmed = 0;
    int cancelled = 0;
};

TEST_F(TimeInvoiceSheetTest, without_candidates_only_the_sentence_shows)
{
    struct Row
    {
        bool hasClient;
        const char *sentence;
    };
    for (const Row &row :
        {Row {true, "There's no unbilled time for Acme yet. Track some on the Time screen first."},
            Row {false,
                "There's no unbilled time for this client yet. Track some on the Time screen "
                "first."}}) {
        auto empty = draft({}, row.hasClient ? client : nullptr);
        auto shown = sheet(empty.get());

        ASSERT_NE(shown->emptyLabel(), nullptr);
        EXPECT_EQ(shown->emptyLabel()->text(), row.sentence);
        // Without candidates these controls don't exist, so their accessors return null instead of
        // a hidden widget.
        EXPECT_EQ(shown->candidateList(), nullptr);
        EXPECT_EQ(shown->groupingPicker(), nullptr);
        EXPECT_EQ(shown->rateField(), nullptr);
        EXPECT_EQ(shown->totalLabel(), nullptr);
        EXPECT_FALSE(shown->confirmButton()->isEnabled());
        EXPECT_TRUE(shown->cancelButton()->isEnabled());
    }
}

TEST_F(TimeInvoiceSheetTest, the_list_grows_with_its_candidates_up_to_a_limit)
{
    // The heights fit 28 for each row plus 12: one row gives 40 and seven give 208. Eight would
    // need 236, so the limit of 220 applies.
    for (const auto &[count, height] : {std::pair {1, 40}, {7, 208}, {8, 220}}) {
        QList<TimeEntry *> candidates;
        for (int i = 0; i < count; ++i)
            candidates.append(entry(8 + i, 30));
        auto shown = draft(candidates, client);
        auto made = sheet(shown.get());
        EXPECT_EQ(made->candidateList()->height(), height) << count;
        EXPECT_EQ(made->candidateBoxes().size(), count);
        EXPECT_EQ(TimeInvoiceSheet::listHeight(count), height);
    }
}

TEST_F(TimeInvoiceSheetTest, a_row_shows_the_day_project_and_note_and_the_real_duration)
{
    Project *project = store.context()->insertNew<Project>();
    project->setName(QStringLiteral("<b>Site</b>"));
    struct Row
    {
        Project *project;
        const char *note;
        const char *middle;
    };
    // The separator stands between two parts and is left out when either is empty. Markup in a
    // project's name stays as typed.
    for (const Row &row : {Row {nullptr, "", ""}, Row {project, "", "<b>Site</b>"},
             Row {nullptr, "Layout", "Layout"}, Row {project, "Layout", "<b>Site</b> · Layout"}}) {
        EXPECT_EQ(
            TimeInvoiceSheet::description(*entry(9, 0, QString::fromUtf8(row.note), row.project)),
            QString::fromUtf8(row.middle));
    }

    // Set before the draft is made. In steps of 15, 61 minutes round up to 75, which is 1.25 h in
    // the preview, while the row keeps the 1:01 h actually worked.
    business->setTimeRoundingMinutes(15);
    auto shown = draft({entry(9, 61, QStringLiteral("Layout"), project)}, client);
    auto made = sheet(shown.get());
    QCheckBox *box = made->candidateBoxes().value(0);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->accessibleName(), "Mar 3, 2025, <b>Site</b> · Layout, 1:01 h")
        << "unrounded in the row, spoken as shown";
    const QList<QLabel *> labels = box->parentWidget()->findChildren<QLabel *>();
    // A label left at Qt's automatic format could take the tags in the project's name for markup
    // and show it in bold.
    for (QLabel *label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(made->previewLines().value(0).value(1), "1.25 h") << "rounded in the preview";
}

TEST_F(TimeInvoiceSheetTest, unticking_everything_empties_the_preview_and_disables_confirming)
{
    auto shown = draft({entry(9, 60), entry(13, 90)}, client);
    auto made = sheet(shown.get());
    // 60 + 90 minutes are 2.5 hours, which at 80.00 an hour makes 200.00.
    EXPECT_EQ(made->billedLabel()->text(), "2:30 h billed");
    EXPECT_EQ(made->totalLabel()->text(), "€200.00");
    EXPECT_TRUE(made->confirmButton()->isEnabled());

    for (QCheckBox *box : made->candidateBoxes())
        box->click();

    EXPECT_TRUE(shown->chosen().isEmpty());
    EXPECT_TRUE(made->previewLines().isEmpty());
    EXPECT_EQ(made->billedLabel()->text(), "0:00 h billed");
    EXPECT_EQ(made->totalLabel()->text(), "€0.00");
    EXPECT_FALSE(made->confirmButton()->isEnabled());
    // Return has to respect the same condition as the button: with nothing ticked, the callback
    // must not run.
    QTest::keyClick(made.get(), Qt::Key_Return);
    EXPECT_EQ(confirmed, 0);

    // Clicking the row beside the box ticks it too.
    QWidget *row = made->candidateBoxes().first()->parentWidget();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    EXPECT_EQ(shown->chosen().size(), 1);
    EXPECT_TRUE(made->confirmButton()->isEnabled());
}

TEST_F(TimeInvoiceSheetTest, the_grouping_and_a_typed_rate_change_the_preview)
{
    Project *project = store.context()->insertNew<Project>();
    project->setName(QStringLiteral("Site"));
    auto shown = draft({entry(9, 60, {}, project), entry(11, 30), entry(13, 30)}, client);
    auto made = sheet(shown.get());
    // The draft starts out grouped by project: the hour for Site is one line, and the two half
    // hours without a project share the other.
    EXPECT_EQ(made->previewLines().size(), 2) << "a line for each project";

    struct Row
    {
        TimeInvoicing::Grouping grouping;
        qsizetype lines;
    };
    // eachEntry has to stay last, because the checks after the loop expect the preview it leaves,
    // with the Site entry on a line of its own.
    for (const Row &row :
        {Row {TimeInvoicing::Grouping::oneLine, 1}, Row {TimeInvoicing::Grouping::eachEntry, 3}}) {
        made->groupingPicker()->setCurrentIndex(
            made->groupingPicker()->findText(TimeInvoicing::title(row.grouping)));
        // Setting the index from code doesn't emit activated(), so the signal is sent by hand,
        // once the new index is in place to be its argument.
        emit made->groupingPicker()->activated(made->groupingPicker()->currentIndex());
        EXPECT_EQ(shown->grouping(), row.grouping);
        EXPECT_EQ(made->previewLines().size(), row.lines);
    }
    EXPECT_EQ(made->previewLines().value(0), QStringList({"Site", "1 h", "€80.00"}));

    FormattedField *rate = made->rateField();
    EXPECT_EQ(rate->text(), "80.00");
    rate->setFocus();
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("100"));
    // Tab leaves the field, which commits the typed text. 100 becomes 10000 minor units, and the
    // two hours in total then cost 200.00.
    QTest::keyClick(rate, Qt::Key_Tab);
    EXPECT_EQ(shown->hourlyRate(), 10000);
    EXPECT_EQ(made->previewLines().value(0).value(2), "€100.00");
    EXPECT_EQ(made->totalLabel()->text(), "€200.00");

    rate->setFocus();
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("lots"));
    // The same step with text that isn't a number puts the last good rate back, so the field and
    // the draft still agree.
    QTest::keyClick(rate, Qt::Key_Tab);
    EXPECT_EQ(shown->hourlyRate(), 10000) << "unreadable text keeps the rate";
    EXPECT_EQ(rate->text(), "100.00");

    made->resize(made->sizeHint());
    const QImage image = ScreenGrab::grab(*made, QStringLiteral("time-invoice-sheet.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
}

TEST_F(TimeInvoiceSheetTest, escape_and_cancel_cancel_and_return_confirms)
{
    auto shown = draft({entry(9, 60)}, client);
    auto made = sheet(shown.get());
    EXPECT_EQ(made->windowModality(), Qt::WindowModal);
    EXPECT_EQ(made->width(), TimeInvoiceSheet::fixedWidth);

    QTest::keyClick(made.get(), Qt::Key_Escape);
    made->cancelButton()->click();
    QTest::keyClick(made.get(), Qt::Key_Return);

    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(confirmed, 1);
}

// The editor's "Add Time…": a real editor whose line section opens the sheet.
class TrackedTimeSheetTest : public TimeInvoiceSheetTest
{
protected:
    TrackedTimeSheetTest()
    {
        model = std::make_unique<DocumentsModel>(
            store.context(), business, nullptr, [] { return kSheetNow; },
            DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
    }

    DocumentEditor *openInvoice()
    {
        model->newDocument(DocumentKind::invoice, client);
        // first() needs a new invoice to start with an item. The title lets lineTitles() tell that
        // item from lines added later.
        model->session()->document()->sortedItems().first()->setTitle(QStringLiteral("Design"));
        DocumentEditorSetup setup;
        // No test here looks at the rendered document, so an empty result is enough.
        setup.render = [](const Document &, const Business &) -> QCoro::Task<QByteArray> {
            co_return QByteArray();
        };
        setup.timeSheet = [](QWidget *parent, DocumentsModel *documents) {
            return std::make_unique<TrackedTimeSheet>(
                parent, [documents] { return documents->now(); }, documents->calendar());
        };
        editor = std::make_unique<DocumentEditor>(model->session(), model.get(), setup);
        editor->resize(1000, 700);
        editor->show();
        QCoreApplication::processEvents();
        return editor.get();
    }

    [[nodiscard]] QToolButton *addTime() const
    {
        return editor->linesSection()->button(LinesSection::Button::addTime);
    }

    [[nodiscard]] TimeInvoiceSheet *shownSheet() const
    {
        // Visibility decides, not existence: a closed sheet can still be among the editor's
        // children until it is deleted.
        for (auto *sheet : editor->findChildren<TimeInvoiceSheet *>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    [[nodiscard]] QStringList lineTitles() const
    {
        QStringList titles;
        for (const LineItem *line : model->session()->document()->linesInOrder())
            titles.append(line->title());
        return titles;
    }

    // The editor is declared after the model it points to, so it is destroyed first; both go
    // before the store in the base fixture.
    std::unique_ptr<DocumentsModel> model;
    std::unique_ptr<DocumentEditor> editor;
};

TEST_F(TrackedTimeSheetTest, add_time_opens_the_sheet_whose_button_follows_the_ticks)
{
    TimeEntry *first = entry(9, 60, QStringLiteral("Sketches"));
    TimeEntry *second = entry(13, 120, QStringLiteral("Layout"));
    // Nothing hands these entries to the sheet; it has to find them through the store, so they are
    // saved before the editor opens.
    store.context()->save();
    openInvoice();
    ASSERT_TRUE(addTime()->isEnabled());
    // It opens a sheet, and its name tells it from the sheet's own "Add Time".
    EXPECT_EQ(addTime()->text(), "Add Time…");
    EXPECT_EQ(addTime()->accessibleName(), "Add Time…");

    addTime()->click();
    TimeInvoiceSheet *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Add Time for Acme");
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->confirmButton()->text(), "Add 2 Entries");
    sheet->candidateBoxes().first()->click();
    // With a single entry left ticked the label drops the count and falls back to the plain
    // wording.
    EXPECT_EQ(sheet->confirmButton()->text(), "Add Time");

    sheet->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(lineTitles(), QStringList({"Design"})) << "Cancel adds nothing";

    // Any other closing, as the lock's, answers nothing either.
    addTime()->click();
    ASSERT_NE(shownSheet(), nullptr);
    // Closes the dialog without going through its Cancel button; the invoice's lines must stay as
    // they were.
    shownSheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(lineTitles(), QStringList({"Design"}));

    addTime()->click();
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->confirmButton()->text(), "Add 2 Entries") << "a new draft, all ticked";
    QTest::keyClick(sheet, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSheet(), nullptr);
    // Neither entry has a project, so both go into one line, titled "Work" and not after either
    // note.
    EXPECT_EQ(lineTitles(), QStringList({"Design", "Work"})) << "after the reference line";
    EXPECT_TRUE(first->invoiceID().isNull()) << "billed only when the invoice is saved";

    // Confirming changed the invoice's lines but left the entries alone. Saving is the step that
    // writes the invoice's id into both of them.
    ASSERT_TRUE(model->save());
    const QUuid invoice = model->session()->document()->uuid();
    EXPECT_EQ(first->invoiceID(), invoice);
    EXPECT_EQ(second->invoiceID(), invoice);
}

TEST_F(TrackedTimeSheetTest, a_rate_still_being_typed_is_the_one_return_confirms)
{
    entry(9, 90, QStringLiteral("Sketches"));
    store.context()->save();
    openInvoice();
    addTime()->click();
    TimeInvoiceSheet *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->rateField()->setFocus();
    sheet->rateField()->selectAll();
    QTest::keyClicks(sheet->rateField(), QStringLiteral("100"));

    // Sent to the field itself with no Tab before it, so the typed rate has to be committed before
    // the sheet confirms. Otherwise the line would be priced at the business's 8000.
    QTest::keyClick(sheet->rateField(), Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_EQ(shownSheet(), nullptr);
    const QList<LineItem *> lines = model->session()->document()->linesInOrder();
    ASSERT_EQ(lines.size(), 2);
    // The first line is "Design", so the added one is at index 1. Its 90 minutes are 1.5 hours,
    // held as 1500 thousandths.
    EXPECT_EQ(lines[1]->unitPriceMinorUnits(), 10000);
    EXPECT_EQ(lines[1]->quantityThousandths(), 1500);
}

TEST_F(TrackedTimeSheetTest, a_client_without_time_gets_the_sentence)
{
    openInvoice();
    // The button opens the sheet even when there is nothing to bill, and Escape still closes it
    // while confirming is disabled.
    addTime()->click();
    TimeInvoiceSheet *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->emptyLabel(), nullptr);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSheet(), nullptr);
}
