/*
 * Drives the document screens in a real window by menu actions, keys and clicks, and checks the
 * widgets, the open document and the stored data after the steps. Each test builds the same chain:
 * a sandbox, an environment on it, command targets and the root view, into which
 * DocumentScreens::install puts the views for invoices, quotes and recurring documents, in that
 * order. Commands change the session's document and part of the screen follows through queued
 * events, so the event loop is turned before results are read. Where the file matters, a separate
 * context or store reads or writes it beside the open one.
 */
#include "app/start/DocumentScreens.h"

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/ToolResult.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/RecurringListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/documents/RecurringList.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/Sidebar.h"
#include "core/model/LineItem.h"
#include "ui/models/lock/AppLock.h"
#include "ui/views/editor/DocumentTextBlock.h"
#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/EditorToolbar.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/editor/PaymentRow.h"
#include "ui/views/editor/PaymentsSection.h"
#include "ui/views/editor/ReminderRow.h"
#include "core/documents/Payments.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "core/model/DataModel.h"
#include "core/sync/SyncCoordinator.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/views/pdf/PDFDocumentExporter.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QToolButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(DocumentScreens, new_invoice_from_the_menu_shows_its_editor_which_saves_and_undoes)
{
    // Locals are destroyed in reverse order, so the window goes before the targets, environment
    // and sandbox it was built on. Keep this order when adding to the chain.
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    RootView window(environment.navigator(), &targets);
    const QList<DocumentsView *> views
        = DocumentScreens::install(window, environment.documentsModel(), {});
    ASSERT_EQ(views.size(), 3);
    window.show();
    // EXPECT does not leave the lambda, so the null check below is what keeps a missing action
    // from crashing the test after its name was reported.
    auto menu = [&](const char *name) {
        QAction *action = window.menus()->action(QString::fromLatin1(name));
        EXPECT_TRUE(action && action->isEnabled()) << name;
        if (action)
            action->trigger();
        QCoreApplication::processEvents();
    };

    menu("newInvoice");

    EXPECT_EQ(environment.navigator()->section(), SidebarSection::invoices);
    EXPECT_EQ(window.currentScreen(), views[0]);
    auto *editor = qobject_cast<DocumentEditor *>(views[0]->editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window.header(SidebarSection::invoices), views[0]->header());
    // The view's header is a stack of its own, and its current page must be the editor's header
    // while the editor is open.
    EXPECT_EQ(static_cast<QStackedWidget *>(views[0]->header())->currentWidget(), editor->header());
    EXPECT_TRUE(editor->header()->title().startsWith(u"Invoice "));
    Document *document = environment.documentsModel()->session()->document();
    // A new invoice starts with one line, so addItem makes two and a single undo must lead back to
    // one.
    ASSERT_EQ(document->sortedItems().size(), 1);

    menu("addItem");
    EXPECT_EQ(document->sortedItems().size(), 2);
    // Undone through the window's commands rather than the session, which shows that the edit was
    // recorded where the window looks for it.
    window.editCommands()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(document->sortedItems().size(), 1) << "the window's undo manager took the line back";

    menu("save");
    EXPECT_EQ(editor->header()->subtitle(), u"Saved");
    EXPECT_EQ(views[1]->editor(), nullptr) << "the quotes keep their list";
    environment.documentsModel()->close();
    auto *invoices = qobject_cast<DocumentList *>(views[0]->list());
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(views[0]->currentPage(), invoices);
    EXPECT_EQ(views[0]->listHeader()->subtitle(), u"1 invoice");
    // qobject_cast gives null for a widget of another class as well as for no widget, so the check
    // holds whatever fills the page until the list is made.
    EXPECT_EQ(qobject_cast<DocumentList *>(views[1]->list()), nullptr)
        << "the quotes' list is made when they first show";
    // No turn of the event loop follows, so the list has to exist by the time setSection returns.
    environment.navigator()->setSection(SidebarSection::quotes);
    EXPECT_NE(qobject_cast<DocumentList *>(views[1]->list()), nullptr);
    EXPECT_EQ(qobject_cast<DocumentList *>(views[2]->list()), nullptr);
}

// The delete button of the one row of its kind that shows, or null.
template<class Row>
QToolButton *shownDeleteButton(QWidget *section)
{
    const auto rows = section->findChildren<Row *>();
    for (Row *row : rows) {
        // isHidden looks at the row's own state and not at its ancestors. A row that is kept but
        // hidden is passed over, and so is a new row in a visible section until its show has run.
        if (!row->isHidden())
            return row->deleteButton();
    }
    return nullptr;
}

// Payments and reminders are deleted without a question, so Undo is the way back from a slip:
// it brings the record back with its values, and the status and figures with it. Each step is
// a key or a click in the window; the section, the badge and the file agree after each.
TEST(DocumentScreens, undo_and_redo_of_a_deleted_payment_or_reminder_keep_section_badge_and_file)
{
    // What differs between the two records; the steps further down are the same for both. The last
    // two texts are those of the status button: a payment of the full amount makes it Paid and
    // deleting that payment makes it Sent again, while a reminder leaves it at Sent throughout.
    struct Case
    {
        const char *name;
        // Gives the saved, sent invoice its one record.
        std::function<void(Document &)> add;
        // The record's values in the open document and in the file, "none" without it.
        std::function<QString(const Document &)> values;
        // Searches anew on each call, so no pointer to a row is kept across its deletion and the
        // undo that brings it back.
        std::function<QToolButton *(QWidget *)> deleteButton;
        QString withRecord;
        QString without;
    };
    // A fixed moment, so the texts built from it do not depend on when the test runs.
    const QDateTime day(QDate(2025, 3, 10), QTime(9, 0), QTimeZone::utc());
    const Case cases[] = {
        {"payment",
            [&](Document &document) {
                Payments::recordPayment(document, 10000, day, PaymentMethod::cash, u"Deposit"_qs);
            },
            [](const Document &document) {
                const QList<Payment *> payments = document.sortedPayments();
                if (payments.isEmpty())
                    return u"none"_qs;
                const Payment &payment = *payments.first();
                // Mixes the payment's own fields with the document's paid total. A total that did
                // not follow the payment therefore changes the text even when the payment itself
                // is right: an amount of 10000 must come with 10000 paid.
                return QStringLiteral("%1 on %2 by %3, %4 paid")
                    .arg(payment.amountMinorUnits())
                    .arg(payment.date()->toString(Qt::ISODate))
                    .arg(int(payment.paymentMethod()))
                    .arg(document.cachedPaidMinorUnits());
            },
            &shownDeleteButton<PaymentRow>,
            u"Paid"_qs, u"Sent"_qs},
        {"reminder",
            [&](Document &document) {
                Payments::addReminder(document, ReminderLevel::first, 500, day, {});
            },
            [](const Document &document) {
                const QList<Reminder *> reminders = document.sortedReminders();
                if (reminders.isEmpty())
                    return u"none"_qs;
                // The document's sum of late fees is part of the text for the same reason: with
                // the one fee of 500 it must read 500 as well.
                return QStringLiteral("fee %1 on %2, fees %3")
                    .arg(reminders.first()->feeMinorUnits())
                    .arg(reminders.first()->date()->toString(Qt::ISODate))
                    .arg(document.lateFeesMinorUnits());
            },
            &shownDeleteButton<ReminderRow>,
            u"Sent"_qs, u"Sent"_qs},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh library for each case, so the file holds exactly one document and the payment
        // case leaves nothing behind for the reminder case.
        StartSandbox sandbox;
        AppEnvironment environment(sandbox.inputs({}));
        AppCommandTargets targets(&environment);
        RootView window(environment.navigator(), &targets);
        DocumentsModel *documents = environment.documentsModel();
        const QList<DocumentsView *> views
            = DocumentScreens::install(window, documents, DocumentScreens::appSlots());
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        environment.navigator()->setSection(SidebarSection::invoices);
        ASSERT_NE(documents->newDocument(DocumentKind::invoice), nullptr);
        Document &document = *documents->session()->document();
        LineItem *line = document.sortedItems().first();
        // 1000 thousandths are one unit, which at 10000 minor units and no VAT makes a total of
        // 10000, just what the payment case pays.
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(10000);
        line->setVatBasisPoints(0);
        document.setStatus(DocumentStatus::sent);
        document.setSentAt(day.addDays(-30));
        // Counted from the real clock so that the invoice is not past due on the day the test
        // runs. The sending date is counted from the record's fixed day instead, 30 days before
        // it, so the record follows the sending.
        document.setDueDate(QDateTime::currentDateTimeUtc().addDays(30));
        row.add(document);
        // The record is written before anything is deleted, so the file as well as the editor has
        // something to lose.
        ASSERT_TRUE(documents->save());
        QCoreApplication::processEvents();
        auto *editor = qobject_cast<DocumentEditor *>(views[0]->editor());
        ASSERT_NE(editor, nullptr);
        auto *section = editor->findChild<PaymentsSection *>();
        ASSERT_NE(section, nullptr);
        ASSERT_TRUE(section->isVisible());
        // Shows only what was written, since the open document's unsaved edits live in another
        // context. It is kept for the whole case and refreshed before each read.
        std::unique_ptr<Context> file = environment.store()->newContext();

        // The record's values in the editor, the badge, the subtitle, the section's row and
        // summary, then the record's values and the status in the file.
        const auto state = [&] {
            // The session's change, then the new row's queued show.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // This context has loaded the document on earlier calls, and each call must see the
            // file as it is by then.
            file->refreshAllObjects();
            const QList<Document *> stored = file->fetchAs<Document>({"Document"});
            const Document &open = *documents->session()->document();
            // The steps below address these seven entries by position: 1 is the badge, 2 the
            // subtitle, 3 the row, 4 the summary, and 5 and 6 are the file's values and status. A
            // question mark in the last two means that the file does not hold exactly one
            // document.
            return QStringList {row.values(open),
                editor->toolbar()->statusButton()->text(), editor->header()->subtitle(),
                row.deleteButton(section) ? u"row"_qs : u"no row"_qs,
                section->summaryLabel()->text(),
                stored.size() == 1 ? row.values(*stored.first()) : u"?"_qs,
                stored.size() == 1 ? QString::number(int(stored.first()->status())) : u"?"_qs};
        };
        const QString sent = QString::number(int(DocumentStatus::sent));
        // Keys go to the focused widget as real typing would, or to the window when nothing has
        // the focus, as can happen once the clicked button's row is gone.
        auto keys = [&](Qt::KeyboardModifiers modifiers) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &window, Qt::Key_Z, modifiers);
        };
        const QStringList before = state();
        // Entries 1 to 3: badge, subtitle and row. Without this starting point the later
        // comparisons with the first state would prove little.
        ASSERT_EQ(before.mid(1, 3), QStringList({row.withRecord, u"Saved"_qs, u"row"_qs}));
        ASSERT_NE(before[0], u"none");

        QTest::mouseClick(row.deleteButton(section), Qt::LeftButton);
        const QStringList gone = state();
        // The deletion must be in the file at once, with no save command, so the subtitle still
        // reads Saved. The summary is compared with itself here because its wording is not spelled
        // out; the next check asks only that it changed.
        EXPECT_EQ(gone, QStringList({u"none"_qs, row.without, u"Saved"_qs, u"no row"_qs, gone[4],
                            u"none"_qs, sent}));
        EXPECT_NE(gone[4], before[4]) << "the figures follow the record";

        keys(Qt::ControlModifier);
        // Undo brings the record back to the open document but not to the file. Expected is
        // therefore the first state with three entries replaced: the subtitle reads Edited, and
        // the file still has no record and the status sent. In the payment case the badge says
        // Paid while the file says sent.
        QStringList back = before;
        back[2] = u"Edited"_qs;
        back[5] = u"none"_qs;
        back[6] = sent;
        EXPECT_EQ(state(), back);

        keys(Qt::ControlModifier | Qt::ShiftModifier);
        // The subtitle is taken out of both lists, so its wording after Redo is left open. The
        // other six entries must equal those right after the deletion, the file's two included.
        QStringList again = state();
        again.removeAt(2);
        QStringList goneAgain = gone;
        goneAgain.removeAt(2);
        EXPECT_EQ(again, goneAgain);

        // A second Undo must give the same state as the first, which shows that Redo left the step
        // ready to be undone again.
        keys(Qt::ControlModifier);
        EXPECT_EQ(state(), back);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(state(), before) << "saved with the record, as before the slip";
    }
}

// Start-up makes only the shown section's list. With every list up, a change that no row shows
// (a client's phone) reads nothing from the store, and a renamed client shows in every list
// once the autosaver wrote it.
TEST(DocumentScreens, lists_are_made_when_shown_and_follow_only_what_they_show)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    Context *context = environment.documentsModel()->context();
    auto *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Acme"));
    // One document of each kind for the same client, so that a single rename concerns all three
    // lists.
    for (const DocumentKind kind :
        {DocumentKind::invoice, DocumentKind::quote, DocumentKind::recurring}) {
        auto *document = context->insertNew<Document>();
        document->setKind(kind);
        document->setClient(client);
    }
    environment.store()->save();
    // Chosen before the window exists, so that the invoices are the only section shown so far when
    // the lists are checked.
    environment.navigator()->setSection(SidebarSection::invoices);
    RootView window(environment.navigator(), &targets);
    const QList<DocumentsView *> views
        = DocumentScreens::install(window, environment.documentsModel(), {});
    window.show();
    QCoreApplication::processEvents();
    auto *invoices = qobject_cast<DocumentList *>(views[0]->list());
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(qobject_cast<DocumentList *>(views[1]->list()), nullptr);
    EXPECT_EQ(qobject_cast<RecurringList *>(views[2]->list()), nullptr);
    // Visiting a section once is what makes its list; the invoices come back afterwards, which
    // leaves the other two made but not on display.
    for (const SidebarSection section : {SidebarSection::quotes, SidebarSection::recurring})
        environment.navigator()->setSection(section);
    auto *quotes = qobject_cast<DocumentList *>(views[1]->list());
    auto *recurring = qobject_cast<RecurringList *>(views[2]->list());
    ASSERT_NE(quotes, nullptr);
    ASSERT_NE(recurring, nullptr);
    environment.navigator()->setSection(SidebarSection::invoices);
    // The context announces its changes first and the event loop then delivers what they queued.
    // The other way round, those events would wait for the next call.
    const auto settle = [context] {
        context->processPendingChanges();
        QCoreApplication::processEvents();
    };
    // Finishes the work left over from switching sections, so that it is not counted against the
    // phone edit.
    settle();

    // The count is compared for equality, so a single statement caused by the phone edit fails the
    // test.
    const quint64 before = environment.store()->statementCount();
    client->setPhone(QStringLiteral("+43 1 234"));
    settle();
    EXPECT_EQ(environment.store()->statementCount(), before) << "a phone edit reads nothing";

    client->setName(QStringLiteral("Borealis"));
    settle();
    // Writes now instead of waiting for the autosaver's own time. That the context has no changes
    // afterwards shows that the new name was stored before the lists are checked.
    environment.autosaver()->saveNow();
    settle();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(invoices->rows()->index(0, DocumentListModel::client).data().toString(),
        QStringLiteral("Borealis"));
    // The quote list let its rows go when its section was left, and reads them on return.
    EXPECT_EQ(quotes->rows()->rowCount(), 0);
    environment.navigator()->setSection(SidebarSection::quotes);
    settle();
    EXPECT_EQ(quotes->rows()->index(0, DocumentListModel::client).data().toString(),
        QStringLiteral("Borealis"));
    // A quote selected before leaving is selected again on return.
    const QUuid selected = quotes->rows()->uuid(0);
    // The selection is given to the model as ids, not to the table as rows, so it can outlast the
    // rows that are dropped when the section is left.
    environment.documentsModel()->setSelection({selected});
    settle();
    environment.navigator()->setSection(SidebarSection::clients);
    settle();
    EXPECT_EQ(quotes->rows()->rowCount(), 0);
    environment.navigator()->setSection(SidebarSection::quotes);
    settle();
    // The rows were read again on return, so the selected one is compared by its id and not by its
    // old position.
    const QModelIndexList rows = quotes->table()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(quotes->rows()->uuid(rows.first().row()), selected);
    // This list carries the client's name in the caption role of its name column, not as display
    // text like the other two. Its section has not been shown since the rename, so the list must
    // have followed while out of sight.
    EXPECT_EQ(recurring->rows()->index(0, RecurringListModel::name)
                  .data(RecurringListModel::captionRole)
                  .toString(),
        QStringLiteral("Borealis"));
    ScreenGrab::grab(window, QStringLiteral("document-screens-invoices.png"));
}

// The Delete key and Edit ▸ Delete in the app's window, menus shown and live: outside a text
// field they ask about the selection of the screen on display, once; in a text field they
// delete a character.
TEST(DocumentScreens, delete_outside_a_text_field_asks_about_the_screens_selection_once)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    DocumentsModel *documents = environment.documentsModel();
    AppDocumentAlerts alerts(documents);
    RootView window(environment.navigator(), &targets);
    // A question becomes a message box only through this wiring: the presenter holds the triggers,
    // and the changed signal tells it to look at them again.
    for (const AppDocumentAlerts::Trigger &trigger : alerts.alerts())
        window.presenter()->addAlert(trigger);
    QObject::connect(
        &alerts, &AppDocumentAlerts::changed, window.presenter(), &DialogPresenter::refresh);
    const QList<DocumentsView *> views = DocumentScreens::install(window, documents, {});
    ASSERT_NE(documents->newDocument(DocumentKind::invoice), nullptr);
    ASSERT_TRUE(documents->save());
    // Taken while the document is open, because the session no longer leads to it after close.
    const QUuid invoice = documents->session()->document()->uuid();
    documents->close();
    environment.navigator()->setSection(SidebarSection::invoices);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *list = qobject_cast<DocumentList *>(views[0]->list());
    ASSERT_NE(list, nullptr);

    // topLevelWidgets also returns hidden boxes, so only visible ones are collected. Returning
    // them all lets the caller notice a question that was asked twice.
    const auto questions = [] {
        QList<QMessageBox *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                shown.append(box);
        }
        return shown;
    };
    // The focus is what tells a text field from other widgets here, so it moves before the key is
    // sent.
    const auto pressDelete = [](QWidget *widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(widget, Qt::Key_Delete);
    };
    // One way to ask for a deletion while an invoice is selected. With asks set, exactly one
    // question must come; without it, none.
    struct Case
    {
        const char *name;
        SidebarSection section;
        std::function<void()> press;
        bool asks;
    };
    const QList<Case> cases {
        {"a selected row", SidebarSection::invoices, [&] { pressDelete(list->table()); }, true},
        {"the sidebar", SidebarSection::invoices, [&] { pressDelete(window.sidebar()->list()); },
            true},
        {"a button", SidebarSection::invoices, [&] { pressDelete(list->newButton()); }, true},
        {"the menu bar", SidebarSection::invoices,
            [&] {
                // Opens the menu and clicks the item inside it rather than triggering the action,
                // so the command also runs with a popup in front. The item's position is read only
                // after the menu is known to be visible.
                QMenu *edit = window.menus()->editMenu();
                window.menuBar()->setActiveAction(edit->menuAction());
                ASSERT_TRUE(edit->isVisible());
                QAction *item = window.editCommands()->deleteAction();
                QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(item).center());
            },
            true},
        {"the empty area below the rows", SidebarSection::invoices,
            [&] {
                // Five pixels above the bottom edge lies below the single row. The click there
                // ends the selection, so Delete afterwards has nothing to ask about.
                QWidget *area = list->table()->viewport();
                QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, area->height() - 5));
                pressDelete(list->table());
            },
            false},
        {"the overview's sidebar", SidebarSection::overview,
            [&] { pressDelete(window.sidebar()->list()); }, false},
        {"the recurring list", SidebarSection::recurring,
            [&] { pressDelete(window.sidebar()->list()); }, false},
    };
    for (const Case &row : cases) {
        environment.navigator()->setSection(row.section);
        // Set after the section in every case, including the overview and the recurring list. An
        // invoice is then selected although its screen is not on display, and Delete must not
        // reach it.
        documents->setSelection({invoice});
        // Back from the closed question, as the window manager does.
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();

        row.press();
        QCoreApplication::processEvents();

        const QList<QMessageBox *> shown = questions();
        // Fatal on purpose: the next lines take the first box from the list, which must not be
        // empty.
        ASSERT_EQ(shown.size(), row.asks ? 1 : 0) << row.name;
        if (row.asks) {
            EXPECT_TRUE(shown.first()->text().startsWith(u"Delete Invoice ")) << row.name;
            // Turning the question down must clear the pending deletion and keep the invoice,
            // which the checks below confirm; otherwise the next case would start with an old
            // question.
            shown.first()->reject();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(documents->pendingDeletion().isEmpty()) << row.name;
        EXPECT_NE(documents->document(invoice), nullptr) << row.name;
    }

    environment.navigator()->setSection(SidebarSection::invoices);
    QLineEdit *search = list->searchField();
    search->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(search, QStringLiteral("abc"));
    // Home puts the cursor before the a, so Delete leaves bc.
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), u"bc");
    // Between b and c, so the menu item removes the c.
    search->setCursorPosition(1);
    window.editCommands()->deleteAction()->trigger();
    EXPECT_EQ(search->text(), u"b") << "the menu item deletes in the field as the key does";
    EXPECT_TRUE(questions().isEmpty());
}

// Text typed into the editor and not yet finished (the field still has focus) when a command
// comes: the command sees it, or the unsaved-changes question is asked.
struct TypedField
{
    const char *name;
    // Focuses the field and types into it.
    std::function<void(DocumentEditor &)> type;
    // The value as a document holds it, and as it was typed.
    std::function<QString(const Document &)> value;
    // Compared with the text from value, so it is in the document's own units: 123 typed as a
    // price is 12300 minor units.
    QString typed;
    // The field writes each edit at once rather than when editing ends.
    bool writesAsTyped = false;
};

// A missing date gives an empty text, which simply compares as different. The day is taken in
// local time because the typed day comes from the local calendar; in UTC it could be off by one.
QString dayOf(const std::optional<QDateTime> &date)
{
    return date ? date->toLocalTime().date().toString(Qt::ISODate) : QString();
}

// A day of this month other than today, which a new document is issued on.
QDate typedDay()
{
    const QDate today = QDate::currentDate();
    // Gives the 4th on the 3rd of a month and the 3rd on every other day. Both exist in every
    // month, so the date is valid.
    return {today.year(), today.month(), today.day() == 3 ? 4 : 3};
}

// Finds a field by its object name and focuses it, and gives null if there is none. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
template<class Field>
Field *focused(DocumentEditor &editor, const char *name)
{
    auto *field = editor.findChild<Field *>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    if (field) {
        field->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(field->hasFocus()) << name;
    }
    return field;
}

// Covers both ways a field can write. The line title reaches the document with each key, while
// price, date and intro text stay in their fields until editing ends, so there a command has to
// fetch them first.
const TypedField kTypedFields[] = {
    {"line title",
        [](DocumentEditor &editor) {
            QTest::keyClicks(focused<QLineEdit>(editor, "lineTitle"), QStringLiteral("Consulting"));
        },
        [](const Document &document) { return document.sortedItems().first()->title(); },
        QStringLiteral("Consulting"), true},
    {"line price",
        [](DocumentEditor &editor) {
            QLineEdit *price = focused<QLineEdit>(editor, "linePrice");
            // Typing then replaces the price already shown instead of being inserted into it.
            price->selectAll();
            QTest::keyClicks(price, QStringLiteral("123"));
        },
        [](const Document &document) {
            return QString::number(document.sortedItems().first()->unitPriceMinorUnits());
        },
        QStringLiteral("12300")},
    {"issue date",
        [](DocumentEditor &editor) {
            auto *date = focused<QDateEdit>(editor, "issueDate");
            // With the day selected the digits change only the day. Month and year stay as issued,
            // which is why typedDay remains within this month.
            date->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(date, QString::number(typedDay().day()));
        },
        [](const Document &document) { return dayOf(document.issueDate()); },
        typedDay().toString(Qt::ISODate)},
    {"intro text",
        [](DocumentEditor &editor) {
            // Looked up below the intro block and not in the whole editor, since a name as general
            // as this one only identifies the field within its block.
            auto *text = editor.introBlock()->findChild<GrowingTextEdit *>(QStringLiteral("text"));
            ASSERT_NE(text, nullptr);
            text->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(text, QStringLiteral("Thank you"));
        },
        [](const Document &document) { return document.introText(); },
        QStringLiteral("Thank you")},
};

TEST(DocumentScreens, text_still_being_typed_counts_for_every_command)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    // The window follows the lock that is shared when it is made.
    QSettings lockSettings(sandbox.path(QStringLiteral("lock.ini")), QSettings::IniFormat);
    // Stored before the lock is made from these settings, so that it starts switched off and the
    // first commands find an open window.
    lockSettings.setValue(AppLock::Keys::enabled(), false);
    AppLock lock(&lockSettings, false);
    // Granted only where the test switches or opens the lock; the lock screen's own prompt is
    // dismissed.
    bool grant = false;
    // Answers at once without a prompt. The flag is captured by reference, so a command can turn
    // consent on and off around its own calls.
    lock.authenticate = [&grant](QString) -> QCoro::Task<AuthenticationResult> {
        co_return grant ? AuthenticationResult::success()
                        : AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
    };
    lock.canAuthenticate = [] { return true; };
    AppLock::setShared(&lock);
    // The shared pointer leads to a local, so it is reset however the test ends, a failed ASSERT
    // included. Being declared after the lock and before the window, the guard runs once the
    // window is gone and while the lock still exists.
    const auto unshare = qScopeGuard([] { AppLock::setShared(nullptr); });
    RootView window(environment.navigator(), &targets);
    DocumentsModel *documents = environment.documentsModel();
    const QList<DocumentsView *> views = DocumentScreens::install(window, documents, {});
    AppDocumentAlerts alerts(documents);
    window.show();
    QApplication::setActiveWindow(&window);
    // A failed ASSERT leaves only this lambda, so the command goes on to its return and the checks
    // after it still run.
    auto menu = [&](const char *name) {
        QAction *action = window.menus()->action(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        QCoreApplication::processEvents();
    };
    // What the command did with the typed text: "stored" in the file, "kept" in the open
    // document, "asked" about, or "reverted" to what was saved.
    const std::pair<const char *, std::function<QString()>> commands[] = {
        {"stored", [&] {
             menu("save");
             return QStringLiteral("stored");
         }},
        {"asked", [&] {
             auto *back = views[0]->editor()->window()->findChild<QToolButton *>(
                 QStringLiteral("back"));
             back->click();
             QCoreApplication::processEvents();
             return QStringLiteral("asked");
         }},
        {"kept", [&] {
             menu("exportPDF");
             return QStringLiteral("kept");
         }},
        {"reverted", [&] {
             menu("revertToSaved");
             return QStringLiteral("reverted");
         }},
        {"asked", [&] {
             // The answer is ignored, since only the asking matters. An empty result when no
             // question came makes the comparison with the expected word fail.
             alerts.askToQuit([](bool) { });
             return alerts.isAskingToQuit() ? QStringLiteral("asked") : QString();
         }},
        {"kept", [&] {
             // Consent is given for switching the lock on and withdrawn before the window is
             // locked. The lock screen's own prompt then fails and cannot open the window again
             // before its state is read.
             grant = true;
             QCoro::waitFor(lock.setEnabled(true));
             grant = false;
             menu("lock");
             const bool locked = lock.isLocked();
             grant = true;
             QCoro::waitFor(lock.unlock());
             // Switched off again so that the next round starts as the first did, with no lock in
             // the way.
             QCoro::waitFor(lock.setEnabled(false));
             grant = false;
             if (!locked)
                 return QString();
             return QStringLiteral("kept");
         }},
        {"asked", [&] {
             // Goes to another section, which must be held up by the question: the checks below
             // still expect the invoices section.
             menu("go-time");
             return QStringLiteral("asked");
         }},
        {"kept", [&] {
             // An assistant's change to the open document is refused, not reloaded over it.
             AssistantActions assistant(environment.store()->viewContext(), environment.business());
             assistant.setHost(environment.assistantHost());
             const QString number = documents->session()->document()->number();
             const ToolResult result = QCoro::waitFor(assistant.call(QStringLiteral("update_document"),
                 JSON::fromPairs({{QStringLiteral("document"), JSON(number)},
                     {QStringLiteral("intro"), JSON(QStringLiteral("From the assistant"))}})));
             const QString refusal = QStringLiteral("Invoice ") + number
                 + QStringLiteral(" is open in Quillmoor with unsaved changes. Ask the user to save "
                                  "or close it, then try again.");
             // The whole refusal is compared. On a mismatch the tool's own text is returned, so it
             // appears in the failure message in place of the expected word.
             return result.isError && result.text == refusal ? QStringLiteral("kept") : result.text;
         }},
    };
    // Four fields times eight commands make 32 rounds in one window and one library. Each round
    // ends the previous document, makes a new invoice and saves it, so that there is a saved value
    // to tell the typed one from.
    for (const TypedField &field : kTypedFields) {
        for (const auto &[expected, run] : commands) {
            SCOPED_TRACE(QStringLiteral("%1, then %2").arg(field.name, expected).toStdString());
            environment.navigator()->setSection(SidebarSection::invoices);
            documents->close();
            menu("newInvoice");
            ASSERT_TRUE(documents->save());
            QCoreApplication::processEvents();
            auto *editor = qobject_cast<DocumentEditor *>(views[0]->editor());
            ASSERT_NE(editor, nullptr);
            const Document &open = *documents->session()->document();
            const QString saved = field.value(open);
            // If the saved value already equalled the typed one, the checks after the command
            // would pass without proving anything.
            ASSERT_NE(saved, field.typed);

            field.type(*editor);
            // Confirms that the text is still on its way: apart from the title, the document holds
            // the old value here and only the field knows the new one. Nothing may take the focus
            // between typing and the command, or the field would finish by itself.
            ASSERT_EQ(field.value(open), field.writesAsTyped ? field.typed : saved)
                << "still being typed";
            const QString done = run();

            const QString outcome = expected;
            EXPECT_EQ(done, outcome);
            if (outcome == u"stored") {
                // A new context reads what is in the file; the open document would show the typed
                // value even if it had not been written.
                const std::unique_ptr<Context> reader = environment.store()->newContext();
                const auto *stored
                    = static_cast<Document *>(reader->existingObject(open.objectID()));
                ASSERT_NE(stored, nullptr);
                EXPECT_EQ(field.value(*stored), field.typed);
            } else if (outcome == u"asked") {
                // Back and a change of section leave a pending leave, quitting has a flag of its
                // own, and either counts as asked. The typed value must be in the document by
                // then, while the question is still open.
                EXPECT_TRUE(documents->hasPendingLeave() || alerts.isAskingToQuit());
                EXPECT_EQ(field.value(*documents->session()->document()), field.typed);
                EXPECT_EQ(environment.navigator()->section(), SidebarSection::invoices);
                documents->cancelPendingLeave();
                // Answers the quit question through its own Cancel button. A trigger with no alert
                // due gives nothing, and the inner loop then runs over an empty list, so alert is
                // not read.
                for (const AppDocumentAlerts::Trigger &trigger : alerts.alerts()) {
                    const std::optional<PendingAlert> alert = trigger();
                    for (const PendingAlert::Button &button :
                        alert ? alert->buttons : QList<PendingAlert::Button>()) {
                        if (alert->id == u"quitWithUnsavedChanges" && button.text == u"Cancel")
                            button.action();
                    }
                }
                EXPECT_FALSE(alerts.isAskingToQuit());
            } else if (outcome == u"kept") {
                EXPECT_EQ(field.value(*documents->session()->document()), field.typed);
                EXPECT_TRUE(documents->hasUnsavedChanges());
            } else {
                EXPECT_EQ(field.value(*documents->session()->document()), saved);
                // Losing the focus is when a field writes what it holds. One that still held the
                // typed text after Revert would put it back into the document here.
                if (QWidget *focus = QApplication::focusWidget())
                    focus->clearFocus();
                EXPECT_EQ(field.value(*documents->session()->document()), saved)
                    << "leaving the field after Revert writes nothing";
            }
        }
    }
}

// The window of a sandboxed library with its document screens, shown and active.
struct ShownScreens
{
    ShownScreens()
        : environment(sandbox.inputs({}))
        , targets(&environment)
        , window(environment.navigator(), &targets)
        , documents(environment.documentsModel())
        , views(DocumentScreens::install(window, documents, DocumentScreens::appSlots()))
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // EXPECT because ASSERT returns from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void menu(const char *name)
    {
        QAction *action = window.menus()->action(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        QCoreApplication::processEvents();
    }

    // A saved invoice for a client of that name, left open.
    Document *savedInvoice(const QString &clientName)
    {
        // The city is fixed because the sync test looks for it in the open header before it is
        // replaced.
        Client *client = Client::create(environment.store()->viewContext(), *environment.business());
        client->setName(clientName);
        client->setCity(QStringLiteral("Leeds"));
        // The section comes first, so that the editor opens in the first view, where the tests
        // look for it.
        environment.navigator()->setSection(SidebarSection::invoices);
        DocumentSession *session = documents->newDocument(DocumentKind::invoice, client);
        EXPECT_NE(session, nullptr);
        EXPECT_TRUE(documents->save());
        QCoreApplication::processEvents();
        // Null when no session was made; the failure has already been recorded above.
        return session ? session->document() : nullptr;
    }

    // Members are built in this order whatever the constructor's list says, and each needs those
    // before it: the environment takes its inputs from the sandbox, the window its targets, and
    // the views the window and the model. Moving one up would use an object that is not built yet.
    StartSandbox sandbox;
    AppEnvironment environment;
    AppCommandTargets targets;
    RootView window;
    DocumentsModel *documents;
    QList<DocumentsView *> views;
};

// Export PDF… acts on the one invoice selected in the list: the save dialog comes, and the file
// is written.
TEST(DocumentScreens, export_pdf_from_the_list_writes_the_selected_document)
{
    ShownScreens screens;
    PDFDocumentExporter exporter(&screens.window);
    screens.documents->setExporting(&exporter);
    const QUuid id = screens.savedInvoice(QStringLiteral("Acme"))->uuid();
    // With no document open, the export has only the selection to go by.
    screens.documents->close();
    screens.documents->setSelection({id});
    QCoreApplication::processEvents();
    QTemporaryDir folder;

    screens.menu("exportPDF");

    QFileDialog *dialog = nullptr;
    // The dialog need not be there when the command returns, so the event loop is turned until a
    // visible one is found.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto dialogs = screens.window.findChildren<QFileDialog *>();
        for (QFileDialog *shown : dialogs) {
            if (shown->isVisible())
                dialog = shown;
        }
        return dialog != nullptr;
    }));
    dialog->setDirectory(folder.path());
    // These are the object names inside Qt's own file dialog, so the test depends on that dialog
    // being used and not the platform's.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(name && buttons);
    name->selectAll();
    // Typed without an ending; the file expected below shows that .pdf is added.
    QTest::keyClicks(name, QStringLiteral("From the list"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);

    const QString written = folder.filePath(QStringLiteral("From the list.pdf"));
    // Waits for content and not just for the file's existence, and allows a minute because the
    // export runs on after the dialog closes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(written).size() > 0; }, 60000));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF")) << "written by the editor's own export";
    EXPECT_EQ(screens.documents->exportFailure(), std::nullopt);
}

// Back from a new invoice nobody touched asks nothing and leaves nothing; its number goes to
// the next one. Typing anything into it makes Back ask again.
TEST(DocumentScreens, back_from_an_untouched_new_invoice_discards_it_without_asking)
{
    ShownScreens screens;
    // A real click on the visible button, so the request takes the same way as a user's.
    auto back = [&] {
        auto *button = screens.window.findChild<QToolButton *>(QStringLiteral("back"));
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // The button posts its request.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    screens.menu("newInvoice");
    ASSERT_NE(screens.documents->session(), nullptr);
    // Copied now, because the document is discarded by the next step and its number is compared
    // with the next invoice's.
    const QString number = screens.documents->session()->document()->number();

    back();

    EXPECT_FALSE(screens.documents->hasPendingLeave());
    EXPECT_EQ(screens.documents->session(), nullptr);
    EXPECT_EQ(screens.views[0]->currentPage(), screens.views[0]->list());
    EXPECT_TRUE(screens.documents->documents({DocumentKind::invoice}).isEmpty());
    // Makes the autosaver write whatever it still holds. An invoice that was only waiting to be
    // stored would then turn up in the file and fail the check.
    screens.environment.autosaver()->saveNow();
    const std::unique_ptr<Context> file = screens.environment.store()->newContext();
    EXPECT_EQ(file->fetchAs<Document>({"Document"}).size(), 0);

    screens.menu("newInvoice");
    ASSERT_NE(screens.documents->session(), nullptr);
    EXPECT_EQ(screens.documents->session()->document()->number(), number) << "released";
    auto *editor = qobject_cast<DocumentEditor *>(screens.views[0]->editor());
    ASSERT_NE(editor, nullptr);
    // Takes the first text field found, whichever it is, since typing into any of them counts as
    // touching the invoice.
    auto *text = editor->findChild<GrowingTextEdit *>();
    ASSERT_NE(text, nullptr);
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Hello"));

    back();

    EXPECT_TRUE(screens.documents->hasPendingLeave()) << "touched: the question comes";
    // Withdraws the question, so that the screens are not taken down with a leave still pending.
    screens.documents->cancelPendingLeave();
}

// Another computer's change of the client's city arrives through sync: the open invoice's
// header shows the new one, with no reopening.
TEST(DocumentScreens, a_remote_change_of_the_client_reaches_the_open_header)
{
    ShownScreens screens;
    // As the app does once it has launched.
    ASSERT_NE(screens.environment.syncCoordinator(), nullptr);
    // Running before the other store writes, so the change arrives as news and not as part of
    // starting up.
    screens.environment.syncCoordinator()->start();
    Document *invoice = screens.savedInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    auto *editor = qobject_cast<DocumentEditor *>(screens.views[0]->editor());
    ASSERT_NE(editor, nullptr);
    auto *address = editor->findChild<QLabel *>(QStringLiteral("clientAddress"));
    ASSERT_NE(address, nullptr);
    // The old city must be on display first, or finding the new one later would not show a change.
    ASSERT_TRUE(address->text().contains(u"Leeds"));

    {
        // A second store on the same folder plays the other computer. It is closed at the end of
        // this block, before the wait, so the new city can reach the label only through what was
        // saved.
        Store other(DataModel::model(),
            Store::Location::directory(*screens.environment.dataDirectory()));
        // Written as another computer's changes arrive.
        other.viewContext()->setTransactionAuthor(QStringLiteral("sync"));
        const QList<Client *> clients = other.viewContext()->fetchAs<Client>({"Client"});
        ASSERT_EQ(clients.size(), 1);
        clients.first()->setCity(QStringLiteral("York"));
        other.viewContext()->save();
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return address->text().contains(u"York"); }, 10000))
        << address->text().toStdString();
    // A change from elsewhere must not count as the user's own edit, or leaving the invoice would
    // raise the unsaved-changes question.
    EXPECT_FALSE(screens.documents->hasUnsavedChanges());
}

// Lines an assistant adds to the open, unedited document join its editor in place: the same
// session and editor, the rows already there kept, the new ones after them.
TEST(DocumentScreens, an_assistants_lines_join_the_open_editor_in_place)
{
    ShownScreens screens;
    Document *invoice = screens.savedInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    // A line of its own, which the tool's tidying of empty lines leaves alone.
    invoice->sortedItems().first()->setTitle(QStringLiteral("Survey"));
    ASSERT_TRUE(screens.documents->save());
    // A QPointer turns null when its object is deleted. A plain pointer could match a new session
    // or editor that happened to get the same address.
    const QPointer<DocumentSession> session = screens.documents->session();
    const QPointer<DocumentEditor> editor
        = qobject_cast<DocumentEditor *>(screens.views[0]->editor());
    ASSERT_NE(editor, nullptr);
    // Kept as pointers, to tell later whether the very same row widgets are still there.
    const QList<LineRow *> before = editor->linesSection()->rows();
    ASSERT_FALSE(before.isEmpty());

    AssistantActions assistant(
        screens.environment.store()->viewContext(), screens.environment.business());
    assistant.setHost(screens.environment.assistantHost());
    // The document is named by its id here, while the refusal in the typing test is provoked with
    // its number; the tool takes both.
    const ToolResult result = QCoro::waitFor(assistant.call(QStringLiteral("update_document"),
        JSON::fromPairs({{QStringLiteral("document"),
                             JSON(invoice->uuid().toString(QUuid::WithoutBraces))},
            {QStringLiteral("add_lines"),
                JSON(QList<JSON> {
                    JSON::fromPairs({{QStringLiteral("title"), JSON(QStringLiteral("Crates"))},
                        {QStringLiteral("unit_price"), JSON(QStringLiteral("12.00"))}}),
                    JSON::fromPairs({{QStringLiteral("title"), JSON(QStringLiteral("Freight"))},
                        {QStringLiteral("unit_price"), JSON(QStringLiteral("80.00"))}})})}})));
    ASSERT_FALSE(result.isError) << result.text.toStdString();

    // Checked before the comparison, since two null pointers would compare as equal.
    ASSERT_TRUE(session) << "the open session was thrown away";
    EXPECT_EQ(screens.documents->session(), session.data());
    ASSERT_TRUE(editor) << "the editor was made again";
    EXPECT_EQ(screens.views[0]->editor(), editor.data());
    QList<LineRow *> rows;
    // The rows may follow the change later, so this waits up to 100 turns of 10 ms, about a
    // second, and stops as soon as there are two more than before.
    for (int turn = 0; turn < 100 && rows.size() != before.size() + 2; ++turn) {
        QTest::qWait(10);
        rows = editor->linesSection()->rows();
    }
    ASSERT_EQ(rows.size(), before.size() + 2);
    // Compares pointers, so a row made again with the same text also fails.
    EXPECT_EQ(rows.mid(0, before.size()), before) << "rows already there were made again";
    EXPECT_EQ(rows.at(before.size())->line()->title(), QStringLiteral("Crates"));
    EXPECT_EQ(rows.last()->line()->title(), QStringLiteral("Freight"));
    // The added lines are already saved and must not be left looking like an edit of the user's.
    EXPECT_FALSE(screens.documents->hasUnsavedChanges());
}

// Removing the sample data from the settings closes its open invoice with words about that
// removal, not about someone else's deletion.
TEST(DocumentScreens, the_open_sample_invoice_says_it_went_with_the_sample_data)
{
    ShownScreens screens;
    Onboarding *onboarding = screens.environment.onboarding();
    ASSERT_NE(onboarding, nullptr);
    // True asks for the sample data, which the next lines confirm: it brings exactly one invoice.
    onboarding->finish(true);
    ASSERT_TRUE(onboarding->hasSampleData());
    const QList<Document *> invoices = screens.documents->documents({DocumentKind::invoice});
    ASSERT_EQ(invoices.size(), 1);
    screens.documents->open(*invoices.first());
    // Put together before the removal, because the document and its number are gone afterwards.
    const QString name = title(DocumentKind::invoice) + u' '
        + invoices.first()->number();

    onboarding->removeSampleData();
    QCoreApplication::processEvents();

    EXPECT_EQ(screens.documents->session(), nullptr);
    // The whole notice is compared, title and text, since a deletion made elsewhere would also
    // close the session and only the words tell the two apart.
    EXPECT_EQ(screens.documents->remoteNotice(),
        DocumentsModel::Notice({name + u" Was Removed"_qs, u"It was removed with the sample data."_qs}));
}

} // namespace
