/*
 * Runs the document editor inside real section views, over a store whose writes and reads can be
 * made to fail. A test opens a document through the model, the section's factory builds the editor
 * for the new session, and the test then edits the document or presses the editor's controls.
 * Changes reach the header, toolbar and banners through posted events, so most checks come after
 * settle(). One undo manager and one render counter are shared by all the editors of a test.
 * Opening another document replaces session and editor, so both are looked up again after such a
 * step.
 */
#include "ui/views/editor/DocumentEditor.h"

#include "ui/views/documents/DocumentsView.h"
#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/CurrencyBanner.h"
#include "ui/views/editor/EditorToolbar.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/editor/RelatedDocumentsBanner.h"
#include "ui/views/editor/TaxExemptionSection.h"
#include "ui/views/main/ScreenHeader.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/pdf/DocumentPreview.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/store/UndoManager.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

// A documents model over a store with a business (EUR) and a default 19 % rate, and the three
// documents sections in one window, each making real editors with the window's undo manager.
// The payments and schedule rows are labels, so that the tests see when they are made; the
// related-documents banner is the real one.
class DocumentEditorTest : public ::testing::Test
{
protected:
    // The business and the rate are saved before the model is made, so that the model starts on
    // stored records.
    DocumentEditorTest()
    {
        Context *context = store.context();
        business = context->insertNew<Business>();
        business->setName(QStringLiteral("Studio Quill"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        business->setCountryCode(QStringLiteral("DE"));
        TaxRate *rate = context->insertNew<TaxRate>();
        // Basis points are hundredths of a percent: 1900 / 100 = 19 %.
        rate->setBasisPoints(1900);
        rate->setIsDefault(true);
        context->save();
        // The clock always says 15 March 2025 and the timer is run by hand, so neither dates nor
        // delays depend on when the tests run.
        model = std::make_unique<DocumentsModel>(context, business, nullptr,
            [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
            std::make_unique<ManualTimer>());

        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sections);
        // There is no section for credit notes: they open in the one for invoices, which open()
        // has to allow for.
        for (const DocumentKind kind :
            {DocumentKind::invoice, DocumentKind::quote, DocumentKind::recurring}) {
            views[kind] = new DocumentsView(model.get(), kind, [this](DocumentSession *session) {
                // Filled anew on each call, because the setup is moved into the editor it is made
                // for.
                DocumentEditorSetup setup;
                setup.undoManager = &undo;
                setup.slotMakers.relatedDocumentsBanner
                    = [](DocumentSession *session, DocumentsModel *model) {
                          return new RelatedDocumentsBanner(session, model);
                      };
                setup.slotMakers.paymentsSection = [](DocumentSession *, DocumentsModel *) {
                    return new QLabel(QStringLiteral("Payments"));
                };
                setup.slotMakers.recurringScheduleCard = [](DocumentSession *, DocumentsModel *) {
                    return new QLabel(QStringLiteral("Schedule"));
                };
                // Counts the call and hands back a fixed result, so a test can tell how often a
                // render was asked for without making a PDF.
                setup.render = [this](const Document &, const Business &) {
                    ++renders;
                    return rendered();
                };
                // The view gets the editor together with the header that belongs to it.
                auto *editor = new DocumentEditor(session, model.get(), std::move(setup));
                return DocumentsView::Editor {editor, editor->header()};
            });
            // The first page added to a stacked widget becomes the current one, so the invoices
            // show until open() picks another.
            sections->addWidget(views[kind]);
        }
        window.resize(1100, 800);
    }

    // A function of its own, so that the lambda which counts is not a coroutine: the count goes up
    // in the call itself, whatever becomes of the task.
    static QCoro::Task<QByteArray> rendered() { co_return QByteArray("%PDF-1.4"); }

    // Opens a new document of `kind` in its section, saved once when asked.
    DocumentEditor *open(DocumentKind kind, bool saved)
    {
        // The section has to be the current one before the document is made, as an editor holds
        // the window's undo manager while its section shows.
        sections->setCurrentWidget(views[kind == DocumentKind::creditNote ? DocumentKind::invoice
                                                                         : kind]);
        window.show();
        model->newDocument(kind);
        if (saved) {
            // ASSERT_ macros return without a value and so do not compile in a function that
            // returns one. A failed save is noted here and the test goes on.
            EXPECT_TRUE(model->save());
        }
        settle();
        return editor();
    }

    // Looks in the asked section first and then in the others, so editor() also finds a quote's
    // editor. A result other than null therefore does not prove which section holds it; tests that
    // care ask the view itself. Null means that no section has an editor open.
    [[nodiscard]] DocumentEditor *editor(DocumentKind section = DocumentKind::invoice) const
    {
        if (auto *shown = qobject_cast<DocumentEditor *>(views.at(section)->editor()))
            return shown;
        for (const auto &[kind, view] : views) {
            if (auto *shown = qobject_cast<DocumentEditor *>(view->editor()))
                return shown;
        }
        return nullptr;
    }

    // Needs an open editor, as document() below needs an open session; neither looks for null
    // first.
    [[nodiscard]] EditorToolbar *toolbar() const { return editor()->toolbar(); }
    [[nodiscard]] Document *document() const { return model->session()->document(); }

    // Edits reach the session in a posted event; posted calls of the toolbar run there too.
    static void settle() { QCoreApplication::processEvents(); }

    // The "More" menu as it opens: titles, "--" for separators, "(off)" after disabled items.
    [[nodiscard]] QStringList moreItems() const
    {
        QMenu *menu = toolbar()->moreMenu();
        // Sent by hand, so that the menu gets ready as it would on opening, without a popup that
        // waits for input.
        emit menu->aboutToShow();
        QStringList items;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                items.append(QStringLiteral("--"));
            else
                items.append(action->text() + (action->isEnabled() ? QString() : u" (off)"_qs));
        }
        return items;
    }

    // A file, so that a test can make its saves fail.
    FailingStore store;
    Business *business = nullptr;
    std::unique_ptr<DocumentsModel> model;
    UndoManager undo;
    int renders = 0;
    // Members are destroyed in reverse order: the window takes its sections and editors with it
    // before the undo manager, the model and the store go. Moved above those, it would leave the
    // editors with a model that is gone. It also has to stand before the stacked widget, which
    // takes it as parent.
    QWidget window;
    QStackedWidget *sections = new QStackedWidget(&window);
    std::map<DocumentKind, DocumentsView *> views;
};

TEST_F(DocumentEditorTest, subtitle_save_revert_and_payments_follow_the_session)
{
    // The local name hides the method of the same name, hence this->editor() further down.
    DocumentEditor *editor = open(DocumentKind::invoice, false);
    ASSERT_NE(editor, nullptr);
    // isHidden() tells whether the button itself was hidden, whatever its parents do, while Save
    // stays in place and is merely disabled.
    auto state = [&] {
        return QStringList {editor->header()->subtitle(),
            toolbar()->saveButton()->isEnabled() ? u"save"_qs : u"no save"_qs,
            toolbar()->revertButton()->isHidden() ? u"no revert"_qs : u"revert"_qs,
            editor->showsPayments() ? u"payments"_qs : u"no payments"_qs};
    };

    EXPECT_EQ(editor->header()->title(), u"Invoice "_qs + document()->number());
    // A new invoice can be saved without a single edit, has no earlier state to go back to, and
    // takes payments once it is stored.
    EXPECT_EQ(state(), QStringList({u"Not saved yet"_qs, u"save"_qs, u"no revert"_qs, u"no payments"_qs}));

    ASSERT_TRUE(model->save());
    settle();
    EXPECT_EQ(editor, this->editor()) << "saving keeps the editor";
    EXPECT_EQ(state(), QStringList({u"Saved"_qs, u"no save"_qs, u"no revert"_qs, u"payments"_qs}));

    document()->setIntroText(QStringLiteral("Hello"));
    settle();
    EXPECT_EQ(state(), QStringList({u"Edited"_qs, u"save"_qs, u"revert"_qs, u"payments"_qs}));

    toolbar()->revertButton()->click();
    settle();
    // Revert goes back to the last save, where the text was still empty.
    EXPECT_EQ(document()->introText(), QString());
    EXPECT_EQ(state(), QStringList({u"Saved"_qs, u"no save"_qs, u"no revert"_qs, u"payments"_qs}));
}

TEST_F(DocumentEditorTest, a_failed_save_of_the_main_context_leaves_the_document_edited)
{
    DocumentEditor *editor = open(DocumentKind::invoice, true);
    ASSERT_NE(editor, nullptr);
    document()->setIntroText(QStringLiteral("Hello"));
    settle();
    // The condition fits the text set above and nothing else, so the failure hits this very save.
    store.refuseWrites("Document", "NEW.introText = 'Hello'");

    EXPECT_FALSE(model->save());
    settle();

    // The subtitle says "Edited" though Revert is hidden, unlike after a plain edit. The two must
    // not be made to follow one flag.
    EXPECT_EQ(editor->header()->subtitle(), u"Edited");
    EXPECT_TRUE(toolbar()->saveButton()->isEnabled());
    EXPECT_TRUE(toolbar()->revertButton()->isHidden()) << "nothing left here to revert";
    (void)ScreenGrab::grab(window, QStringLiteral("document-editor-save-failed.png"));

    // No edit is made again before the second save: the text from the failed one must still be
    // waiting to be written.
    store.allowWrites("Document");
    EXPECT_TRUE(model->save());
    settle();
    EXPECT_EQ(editor->header()->subtitle(), u"Saved");
    EXPECT_FALSE(toolbar()->saveButton()->isEnabled());
}

// Each edit that reads the tax rates, run through the editor's own controls over a store
// that can no longer read them: the error shows, the document stays open as it was.
TEST_F(DocumentEditorTest, a_failing_store_under_an_edit_shows_the_error_and_keeps_the_document)
{
    // Stored before the editor opens and the tax table breaks, so that the catalog chooser has a
    // row to click.
    store.context()->insertNew<CatalogItem>()->setName(QStringLiteral("Hosting"));
    store.context()->save();
    DocumentEditor *editor = open(DocumentKind::invoice, true);
    ASSERT_NE(editor, nullptr);
    LinesSection *lines = editor->linesSection();
    // Asked for at each use and not kept, as an edit may replace the rows.
    const auto firstRow = [lines] { return lines->rows().first(); };
    struct Case
    {
        const char *name;
        std::function<void()> run;
    };
    // The cases run in this order on one document. The exemption has to stay last: it leaves the
    // document exempt, and the checks below know it by its place.
    const QList<Case> cases {
        {"Add Item", [&] { lines->button(LinesSection::Button::addItem)->click(); }},
        {"Return in a line title",
            [&] {
                firstRow()->titleField()->setFocus();
                QTest::keyClick(firstRow()->titleField(), Qt::Key_Return);
            }},
        {"the line menu's Add Item Below",
            [&] {
                // If no action had this title, nothing would run, and the missing error text would
                // fail the row below.
                for (QAction *action : firstRow()->lineMenu()->actions()) {
                    if (action->text() == u"Add Item Below")
                        action->trigger();
                }
            }},
        {"Add Fee", [&] { lines->button(LinesSection::Button::addFee)->click(); }},
        {"a catalog choice",
            [&] {
                // The chooser is made on this click, so it can be looked up only afterwards.
                lines->button(LinesSection::Button::addFromCatalog)->click();
                settle();
                // An ASSERT_ in a lambda leaves the lambda alone. The checks in the loop still run
                // for this case.
                ASSERT_NE(lines->catalogChooser(), nullptr);
                ASSERT_NE(lines->catalogChooser()->row(0), nullptr);
                QTest::mouseClick(lines->catalogChooser()->row(0), Qt::LeftButton);
            }},
        // Switching on reads nothing; switching off reads the default rate.
        {"switching the tax exemption off",
            [&] {
                // Set through the session, so that the click below is the one that switches it
                // off. The box must have followed first, or the click would switch it on.
                model->session()->setTaxExempt(true);
                settle();
                ASSERT_TRUE(editor->taxExemption()->checkBox()->isChecked());
                editor->taxExemption()->checkBox()->click();
            }},
    };
    // Broken once the invoice is open, so that the edits are what fails and not the opening.
    store.breakTable("TaxRate");

    for (const Case &row : cases) {
        // Without this the error of one case would still be there for the next, which would then
        // pass without failing itself.
        model->clearSaveFailure();
        const qsizetype lineCount = document()->linesInOrder().size();
        const qsizetype feeCount = document()->fees().size();

        row.run();
        settle();

        EXPECT_FALSE(model->saveFailureText().isEmpty()) << row.name;
        EXPECT_EQ(this->editor(), editor) << row.name;
        EXPECT_EQ(document()->linesInOrder().size(), lineCount) << row.name;
        EXPECT_EQ(document()->fees().size(), feeCount) << row.name;
        // The row is a reference into the list, so its address tells whether it is the last one.
        // The list is const, so last() does not copy it.
        const bool exempt = &row == &cases.last();
        EXPECT_EQ(document()->taxExempt(), exempt) << row.name;
        // The click has already unticked the box, so the editor must tick it again when the edit
        // fails.
        EXPECT_EQ(editor->taxExemption()->checkBox()->isChecked(), exempt) << row.name;
    }
}

TEST_F(DocumentEditorTest, each_kind_has_its_title_back_button_and_rows)
{
    DocumentEditor *editor = open(DocumentKind::invoice, true);
    const QUuid invoice = document()->uuid();
    // Made from the model's stored invoice, not from the session's copy. The credit note opens at
    // once and gets an editor of its own.
    model->createCreditNote(*model->document(invoice));
    settle();
    editor = this->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(document()->kind(), DocumentKind::creditNote);
    EXPECT_EQ(editor->header()->title(), u"Credit Note "_qs + document()->number());
    EXPECT_EQ(toolbar()->backButton()->text(), u"Invoices");
    EXPECT_EQ(toolbar()->backButton()->toolTip(), u"Back to Invoices");
    EXPECT_EQ(editor->recurringScheduleCard(), nullptr);
    // An unsaved document shows no payments whatever its kind. Only after a save does their
    // absence say something about credit notes.
    ASSERT_TRUE(model->save());
    settle();
    EXPECT_FALSE(editor->showsPayments()) << "credit notes take no payments";

    // Switched on before the template opens; otherwise the missing pane below would prove nothing.
    model->setShowsPreview(true);
    model->close();
    editor = open(DocumentKind::recurring, false);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->header()->title(), u"Untitled Recurring Invoice");
    // The header shows the title without the blanks around it: "  Hosting " reads "Hosting".
    document()->setTitle(QStringLiteral("  Hosting "));
    settle();
    EXPECT_EQ(editor->header()->title(), u"Hosting");
    EXPECT_EQ(toolbar()->backButton()->text(), u"Recurring Invoices");
    ASSERT_NE(editor->recurringScheduleCard(), nullptr);
    EXPECT_EQ(editor->previewPane(), nullptr) << "templates never show the preview";
    EXPECT_EQ(toolbar()->statusButton(), nullptr);
    EXPECT_NE(toolbar()->createInvoiceButton(), nullptr);
}

// The title names the kind alone while there is no number, so the window's title has no
// double space, and a number from outside keeps its place after it.
TEST_F(DocumentEditorTest, the_title_is_the_kind_and_the_number_as_it_reads)
{
    DocumentEditor *editor = open(DocumentKind::invoice, false);
    ASSERT_NE(editor, nullptr);
    // The second number opens an override with U+202E and does not close it. The title adds U+202C
    // to end it and then U+2069 to end the isolation, so nothing after the number is turned round.
    // The plain number in the last row gets no marks.
    const std::pair<QString, QString> rows[] = {
        {QString(), u"Invoice"_qs},
        {u"A\u202eB C"_qs, u"Invoice \u2068A\u202eB C\u202c\u2069"_qs},
        {u"\u05d0-7"_qs, u"Invoice \u2068\u05d0-7\u2069"_qs},
        {u"2026-001"_qs, u"Invoice 2026-001"_qs},
    };
    for (const auto &[number, title] : rows) {
        document()->setNumber(number);
        settle();
        EXPECT_EQ(editor->header()->title(), title);
    }
}

TEST_F(DocumentEditorTest, back_parks_behind_the_question_with_changes_and_closes_without)
{
    open(DocumentKind::invoice, false);
    // Untouched, the new invoice would close without a question.
    document()->setIntroText(QStringLiteral("Hello"));
    settle();

    toolbar()->backButton()->click();
    settle();

    // The session waits for an answer, and the editor stays in place meanwhile.
    EXPECT_TRUE(model->hasPendingLeave());
    EXPECT_NE(editor(), nullptr);

    // The waiting leave is called off first, so that the second click starts afresh on a saved
    // document.
    model->cancelPendingLeave();
    ASSERT_TRUE(model->save());
    settle();
    toolbar()->backButton()->click();
    settle();

    EXPECT_EQ(model->session(), nullptr);
    EXPECT_EQ(views[DocumentKind::invoice]->editor(), nullptr);
    EXPECT_EQ(views[DocumentKind::invoice]->currentPage(), views[DocumentKind::invoice]->list());
}

TEST_F(DocumentEditorTest, hiding_keeps_the_changes_and_undo_comes_back_with_the_editor)
{
    DocumentEditor *editor = open(DocumentKind::invoice, true);
    DocumentSession *session = model->session();
    EXPECT_EQ(session->context()->undoManager(), &undo);

    document()->setIntroText(QStringLiteral("Hello"));
    settle();
    // Looked at without settle() afterwards: the undo manager is let go by the time the switch
    // returns, while session, editor and edits stay.
    sections->setCurrentWidget(views[DocumentKind::quote]);

    EXPECT_EQ(session->context()->undoManager(), nullptr);
    EXPECT_EQ(model->session(), session);
    EXPECT_EQ(this->editor(), editor);
    EXPECT_EQ(document()->introText(), u"Hello");
    EXPECT_TRUE(session->hasChanges());

    sections->setCurrentWidget(views[DocumentKind::invoice]);
    EXPECT_EQ(session->context()->undoManager(), &undo);
}

TEST_F(DocumentEditorTest, undo_restores_a_deleted_line_with_its_sub_lines)
{
    open(DocumentKind::invoice, true);
    DocumentSession *session = model->session();
    // A new invoice starts with one line, so first() has something to give.
    LineItem *parent = document()->sortedItems().first();
    parent->setTitle(QStringLiteral("Design"));
    // The parent makes this a sub-line, and linesInOrder() lists it right after its parent:
    // Design, Logo.
    session->addLine(nullptr, parent)->setTitle(QStringLiteral("Logo"));
    ASSERT_TRUE(model->save());
    settle();
    auto titles = [&] {
        QStringList result;
        for (const LineItem *line : document()->linesInOrder())
            result.append(line->title());
        return result;
    };
    ASSERT_EQ(titles(), QStringList({u"Design"_qs, u"Logo"_qs}));

    // Deleting the parent takes its sub-line along, so no titles are left.
    session->deleteLine(document()->sortedItems().first());
    settle();
    ASSERT_TRUE(titles().isEmpty());
    ASSERT_TRUE(undo.canUndo());
    // A single undo has to bring back both lines, so the two deletions must stay one step.
    undo.undo();
    settle();

    EXPECT_EQ(titles(), QStringList({u"Design"_qs, u"Logo"_qs}));
}

TEST_F(DocumentEditorTest, more_menu_per_kind_new_and_saved)
{
    open(DocumentKind::invoice, false);
    // With nothing stored yet, exporting is the one thing offered; the other actions stay listed
    // but disabled.
    EXPECT_EQ(moreItems(),
        QStringList({u"Export PDF…"_qs, u"--"_qs, u"Record Payment… (off)"_qs,
            u"Send Reminder… (off)"_qs, u"--"_qs, u"Duplicate (off)"_qs,
            u"Create Credit Note (off)"_qs}));
    // An untouched new document closes without a question, which frees the model for the quote.
    model->close();

    open(DocumentKind::quote, false);
    EXPECT_EQ(moreItems(),
        QStringList({u"Export PDF…"_qs, u"--"_qs, u"Duplicate (off)"_qs,
            u"Convert to Invoice (off)"_qs}));
    ASSERT_TRUE(model->save());
    settle();
    EXPECT_EQ(moreItems(),
        QStringList({u"Export PDF…"_qs, u"--"_qs, u"Duplicate"_qs, u"Convert to Invoice"_qs}));
    // Kept here, as document() gives the new invoice once the quote is converted.
    const QUuid quote = document()->uuid();

    // Convert to Invoice is the last item, as the list above shows. A new item after it would be
    // triggered in its place.
    toolbar()->moreMenu()->actions().constLast()->trigger();
    settle();
    ASSERT_NE(model->session(), nullptr);
    EXPECT_EQ(document()->kind(), DocumentKind::invoice);
    EXPECT_NE(document()->uuid(), quote);
    EXPECT_NE(editor(DocumentKind::invoice), nullptr);
    EXPECT_EQ(views[DocumentKind::quote]->editor(), nullptr);
}

TEST_F(DocumentEditorTest, send_reminder_only_when_a_reminder_can_go)
{
    // Gives back no composer. That is enough, as the test reads the menu item and does not trigger
    // it.
    model->setEmailComposing(
        [](Document &, Business &, std::optional<ReminderDetails>) { return nullptr; });
    open(DocumentKind::invoice, false);
    // 10000 minor units are 100.00 EUR. With a price of zero nothing would be owed, and the item
    // would stay off even after sending.
    document()->sortedItems().first()->setUnitPriceMinorUnits(10000);
    ASSERT_TRUE(model->save());
    settle();
    auto reminder = [&] {
        // Matches a part of the title, so both the enabled and the "(off)" form are found.
        // value(0) gives an empty string when the item is missing, which fails the comparison
        // without a crash.
        return moreItems().filter(u"Send Reminder"_qs).value(0);
    };
    EXPECT_EQ(reminder(), u"Send Reminder… (off)") << "a draft is not sent";

    model->applyToOpenDocument(StatusAction::markSent);
    settle();
    EXPECT_EQ(reminder(), u"Send Reminder…");

    model->applyToOpenDocument(StatusAction::markPaid);
    settle();
    EXPECT_EQ(reminder(), u"Send Reminder… (off)") << "nothing owed";
}

TEST_F(DocumentEditorTest, tooltips_follow_changes_and_the_preview)
{
    open(DocumentKind::invoice, false);
    EXPECT_EQ(toolbar()->saveButton()->toolTip(), u"Save (Ctrl+S)");
    EXPECT_EQ(toolbar()->emailButton()->toolTip(),
        u"Save, then email it with the PDF attached (Ctrl+Shift+M)");
    EXPECT_EQ(toolbar()->statusButton()->toolTip(), u"Change the status (saves the invoice)");
    ASSERT_TRUE(model->save());
    settle();
    EXPECT_EQ(toolbar()->emailButton()->toolTip(), u"Email it with the PDF attached (Ctrl+Shift+M)");

    EXPECT_EQ(toolbar()->previewButton()->toolTip(), u"Show the PDF preview (Ctrl+Alt+P)");
    toolbar()->previewButton()->click();
    EXPECT_TRUE(model->showsPreview());
    // The pane is there when the click returns; after the click that hides it, the events are run
    // first.
    EXPECT_NE(editor()->previewPane(), nullptr);
    EXPECT_EQ(toolbar()->previewButton()->toolTip(), u"Hide the PDF preview (Ctrl+Alt+P)");
    toolbar()->previewButton()->click();
    settle();
    EXPECT_FALSE(model->showsPreview());
    EXPECT_EQ(editor()->previewPane(), nullptr);
    EXPECT_EQ(toolbar()->previewButton()->toolTip(), u"Show the PDF preview (Ctrl+Alt+P)");
}

// A render changes nothing of the document, so it never asks for the next one.
TEST_F(DocumentEditorTest, a_preview_render_leaves_the_document_as_it_was)
{
    open(DocumentKind::invoice, true);
    toolbar()->previewButton()->click();
    // Rendering starts some time after the change, so the test waits for the count. The comparison
    // is exact: a second render that came too early would make the wait run out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return renders == 1; }));
    // Read, as a real render reads it.
    (void)model->session()->business()->name();
    // A real change must still bring a second render, or the unchanged revision below would say
    // little.
    model->session()->setPaymentTerms(21);
    ASSERT_TRUE(QTest::qWaitFor([this] { return renders == 2; }));
    // Read after the second render, so that anything the render itself posts would show as a
    // higher number after settle().
    const qint64 revision = model->session()->revision();

    settle();

    EXPECT_EQ(model->session()->revision(), revision);
}

TEST_F(DocumentEditorTest, recurring_buttons_pause_a_new_template_in_the_session_and_stop_when_ended)
{
    open(DocumentKind::recurring, false);
    QToolButton *pause = toolbar()->pauseButton();
    EXPECT_EQ(pause->text(), u"Pause");
    EXPECT_EQ(pause->toolTip(), u"Stop making invoices until you resume");

    pause->click();

    // The button changes its text within the click, with no settle() needed.
    EXPECT_EQ(pause->text(), u"Resume");
    EXPECT_EQ(pause->toolTip(), u"Make invoices on schedule again");
    EXPECT_TRUE(document()->isPaused());
    // Pausing a template that was not saved yet changes the session's copy and must not store it
    // on the side.
    EXPECT_TRUE(model->documents({DocumentKind::recurring}).isEmpty()) << "nothing stored";

    RecurringTemplate::setRecurrenceEnd(*document(), RecurrenceEnd::onDate);
    // The model's today is 15 March 2025, so a template that ended on 1 January 2000 is over.
    // Neither resuming nor making an invoice is possible then.
    document()->setRecurrenceEndDate(DocumentTesting::at(2000, 1, 1));
    settle();
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_FALSE(toolbar()->createInvoiceButton()->isEnabled());
}

TEST_F(DocumentEditorTest, use_currency_switches_it_keeps_every_amount_and_removes_the_banner)
{
    Client *client = Client::create(store.context(), *business);
    client->setName(QStringLiteral("Acme"));
    client->setCurrencyCode(QStringLiteral("USD"));
    // Stored before the invoice opens, so that the session can take the client over from the main
    // context.
    store.context()->save();
    DocumentEditor *editor = open(DocumentKind::invoice, false);
    LineItem *line = document()->sortedItems().first();
    // 123.45 in minor units. After the switch it must still be 12345, now in USD, with no rate
    // applied.
    line->setUnitPriceMinorUnits(12345);
    model->session()->setClient(client);
    settle();
    CurrencyBanner *banner = editor->currencyBanner();
    // The invoice took EUR from the business and the client pays in USD; this difference is what
    // brings the banner up.
    ASSERT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->messageLabel()->text(),
        u"Acme usually pays in USD. The prices stay as they are if you switch.");
    EXPECT_EQ(banner->useButton()->text(), u"Use USD");

    banner->useButton()->click();
    settle();

    EXPECT_EQ(document()->currencyCode(), u"USD");
    EXPECT_EQ(line->unitPriceMinorUnits(), 12345);
    EXPECT_TRUE(banner->isHidden());
}

TEST_F(DocumentEditorTest, grab_of_an_invoice_with_the_preview_pane)
{
    open(DocumentKind::invoice, false);
    document()->sortedItems().first()->setTitle(QStringLiteral("Logo design"));
    model->setShowsPreview(true);
    settle();
    ASSERT_NE(editor()->previewPane(), nullptr);
    // The second part of the splitter is the preview. value(1) gives 0 if there is none, which
    // fails the lower bound.
    const int pane = editor()->splitter()->sizes().value(1);
    EXPECT_GE(pane, DocumentEditor::previewMinimumWidth);
    EXPECT_LE(pane, DocumentEditor::previewMaximumWidth);
    EXPECT_LE(editor()->column()->width(), DocumentEditor::columnMaximumWidth);

    const QImage image = ScreenGrab::grab(window, QStringLiteral("document-editor-preview.png"));

    // A window that painted nothing would be a single colour.
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
}

TEST_F(DocumentEditorTest, the_banner_leads_from_a_credit_note_to_its_invoice_and_back)
{
    open(DocumentKind::invoice, true);
    EXPECT_TRUE(editor()->relatedDocumentsBanner()->isHidden()) << "nothing related yet";
    // The model's stored invoice, not the session's: it stays usable after the credit note has
    // taken over the session.
    Document *invoice = model->document(document()->uuid());
    const QString invoiceNumber = invoice->number();
    model->createCreditNote(*invoice);
    settle();
    // Saved, so that the credit note and its invoice are related in the store when the banner is
    // read.
    ASSERT_TRUE(model->save());
    settle();
    const QUuid creditNote = document()->uuid();
    QWidget *banner = editor()->relatedDocumentsBanner();
    ASSERT_FALSE(banner->isHidden());
    auto *link = banner->findChild<QPushButton *>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleName(), u"Open "_qs + invoiceNumber);
    // The link found above is clicked after this edit and save, so the banner must keep its button
    // through both. The save also lets the click leave without a question.
    document()->setIntroText(QStringLiteral("Corrected hours"));
    settle();
    ASSERT_TRUE(model->save());
    settle();
    ScreenGrab::grab(window, QStringLiteral("document-editor-related.png"));

    link->click();
    settle();

    // The link opens a session on the invoice itself, known by its id, and the banner there points
    // back.
    ASSERT_EQ(document()->uuid(), invoice->uuid());
    ASSERT_NE(editor(), nullptr);
    auto *back = editor()->relatedDocumentsBanner()->findChild<QPushButton *>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessibleName(), u"Open "_qs + model->document(creditNote)->number());
}

TEST_F(DocumentEditorTest, tab_follows_the_page_and_stops_only_on_named_controls)
{
    DocumentEditor *shown = open(DocumentKind::invoice, true);
    ASSERT_NE(shown, nullptr);
    LinesSection *lines = shown->linesSection();
    // The second line comes after the first was made and after everything below it.
    lines->button(LinesSection::Button::addItem)->click();
    settle();
    ASSERT_EQ(lines->rows().size(), 2);
    const QList<LineRow *> rows = lines->rows();
    window.activateWindow();
    // Without an active window there is no focus widget, and the Tab keys below would lead
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    rows[0]->titleField()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), rows[0]->titleField());

    // Once round the window, from the first line's title back to it.
    QList<QWidget *> stops {rows[0]->titleField()};
    QStringList faults;
    // The limit ends the test if the round never closes. Usually the loop stops at a widget seen
    // before, normally the title it began with, or when the focus is lost.
    for (int step = 0; step < 400; ++step) {
        QTest::keyClick(stops.last(), Qt::Key_Tab);
        QWidget *stop = QApplication::focusWidget();
        if (!stop || stops.contains(stop))
            break;
        stops.append(stop);
        // Asked of the accessibility interface and not of accessibleName(), as the interface can
        // also take a name from a button's text, the way a screen reader hears it.
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(stop);
        const QString name = readOut ? readOut->text(QAccessible::Name) : QString();
        // Faults are gathered along the whole round and reported together. The title is stop 0, so
        // size() - 1 is the number of Tabs pressed to get here.
        if (!stop->isVisible() || name.trimmed().isEmpty())
            faults << QStringLiteral("%1 \"%2\" after %3 stops")
                          .arg(QString::fromLatin1(stop->metaObject()->className()), name)
                          .arg(stops.size() - 1);
    }

    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Gives the index of the line that holds the widget, or -1 for a control outside both lines.
    const auto rowOf = [&rows](QWidget *stop) -> qsizetype {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i]->isAncestorOf(stop))
                return i;
        }
        return -1;
    };
    qsizetype lastOfFirst = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (rowOf(stops[i]) == 0)
            lastOfFirst = i;
    }
    ASSERT_GE(lastOfFirst, 0) << "Tab never reaches the first line";
    // The round starts at the title. A control of the first line placed before it would come last
    // in the round and leave no stop after it to look at.
    ASSERT_LT(lastOfFirst + 1, stops.size());
    EXPECT_EQ(rowOf(stops[lastOfFirst + 1]), 1)
        << "after the first line Tab goes to "
        << stops[lastOfFirst + 1]->accessibleName().toStdString();
}
