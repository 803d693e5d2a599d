// The main window put together as the program does, over a library file in a sandbox: what
// the sections do for the person at the keyboard across the window's own commands.

#include "AppWindowTesting.h"
#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppDocumentAlerts.h"
#include "app/start/DocumentScreens.h"
#include "app/start/SettingsScreens.h"
#include "core/documents/DocumentFilter.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TimeEntry.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/UndoManager.h"
#include "tests/support/FocusEvents.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TabWalk.h"
#include "tests/ui/models/reports/ReportsTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/time/TimeEntriesSource.h"
#include "ui/models/time/TimeTableModel.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/catalog/CatalogView.h"
#include "ui/views/clients/ClientsView.h"
#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/editor/RecordPaymentSheet.h"
#include "ui/views/main/CommandMenus.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/main/RecordScreen.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/Sidebar.h"
#include "ui/views/onboarding/OnboardingView.h"
#include "ui/views/reports/OverviewView.h"
#include "ui/views/reports/ReportsView.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/time/TimeTable.h"
#include "ui/views/time/TimeView.h"
#include "ui/views/widgets/ComboBoxLabels.h"
#include "ui/views/widgets/FocusReturn.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/TabOrder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Time's entries go at once on Delete; Ctrl+Z brings them back with the invoice that bills
// one of them, and Ctrl+Shift+Z deletes them again, in the window and in the file.
TEST_F(AppWindowTest, deleted_time_comes_back_with_its_billing_on_undo_and_goes_again_on_redo)
{
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
    QSet<QUuid> ids;
    for (const bool billed : {true, false}) {
        auto *entry = context()->insertNew<TimeEntry>();
        entry->setUuid(QUuid::createUuid());
        entry->setClient(invoice->client());
        entry->setStart(start.addSecs(billed ? 0 : 7200));
        entry->setEnd(start.addSecs(billed ? 3600 : 9000));
        entry->setIsBillable(true);
        if (billed)
            entry->setInvoiceID(invoice->uuid());
        ids.insert(entry->uuid());
    }
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    environment.timeTracker()->setSelection(ids);
    timeView->table()->setFocus();
    settle();
    // Each entry's billing in the window and in the file, by start.
    const auto state = [&] {
        settle();
        environment.autosaver()->saveNow();
        QStringList shown;
        QStringList stored;
        const std::unique_ptr<Context> reader = file();
        for (Context *from : {context(), reader.get()}) {
            QStringList &into = from == context() ? shown : stored;
            FetchRequest request;
            request.entityName = QStringLiteral("TimeEntry");
            request.sortDescriptors = {{QStringLiteral("start"), true}};
            for (const TimeEntry *entry : from->fetchAs<TimeEntry>(request)) {
                into.append(entry->invoiceID() == invoice->uuid() ? QStringLiteral("billed")
                                                                  : QStringLiteral("unbilled"));
            }
        }
        return QStringList {shown.join(u','), stored.join(u','),
            window.editCommands()->undoAction()->isEnabled() ? QStringLiteral("undo")
                                                             : QStringLiteral("-")};
    };
    const QStringList before = state();
    ASSERT_EQ(before.mid(0, 2), QStringList({u"billed,unbilled"_qs, u"billed,unbilled"_qs}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(state(), QStringList({u""_qs, u""_qs, u"undo"_qs}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state().mid(0, 2), before.mid(0, 2));
    EXPECT_EQ(timeView->tableModel()->rowCount(), 2) << "the table lists them again";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z,
        Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state(), QStringList({u""_qs, u""_qs, u"undo"_qs}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state().mid(0, 2), before.mid(0, 2)) << "undone a second time";
}

// Another program holds the library's write lock while the person records a payment for the
// invoice selected in the list. The window answers all along; the autosaver writes the payment
// once the lock is gone.
TEST_F(AppWindowTest, a_locked_library_never_holds_up_the_window_while_a_payment_is_recorded)
{
    AppDocumentAlerts alerts(documents);
    offerPayments(alerts);
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    environment.autosaver()->saveNow();
    documents->setSelection({invoice->uuid()});
    settle();

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(environment.store()->filePath().toUtf8().constData(), &other,
                  SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    QAction *record = window.menus()->action(QStringLiteral("recordPayment"));
    ASSERT_TRUE(record && record->isEnabled());
    record->trigger();
    settle();
    auto *sheet = qobject_cast<RecordPaymentSheet *>(window.presenter()->current());
    ASSERT_NE(sheet, nullptr);
    sheet->amountField()->setFocus();
    sheet->amountField()->selectAll();
    QTest::keyClicks(sheet->amountField(), QStringLiteral("40"));
    QTest::mouseClick(sheet->recordButton(), Qt::LeftButton);
    // From here on the window only waits for the autosaver: the longest time between two
    // turns of a 10 ms timer while its saves meet the lock.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    watchdog.start(10);
    // The autosave and its first retry, both meeting the lock.
    QTest::qWait(int(AppEnvironment::autosaveDelayMs + Autosaver::firstRetry.count() + 600));
    watchdog.stop();

    EXPECT_LT(longest, 150) << "the event loop was held up";
    RecordProperty("longestTurnMs", int(longest));
    EXPECT_TRUE(environment.autosaver()->lastError().has_value());
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 4000);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    environment.autosaver()->saveNow();
    EXPECT_FALSE(environment.autosaver()->lastError().has_value());
    const std::unique_ptr<Context> reader = file();
    const auto *stored = static_cast<Document *>(reader->existingObject(invoice->objectID()));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->cachedPaidMinorUnits(), 4000);
}

// Tab from each screen's first control goes once round the window in reading order and back:
// through every list (arrows move within one), stopping only on shown, named controls, and so
// after lines are added, moved and removed and after the invoice's first payment, in the
// window and in every settings tab. Nothing hidden gets a focus event on the way.
TEST_F(AppWindowTest, tab_goes_round_every_screen_in_reading_order_whatever_changed)
{
    // As the program installs them.
    ComboBoxLabels labels;
    FocusReturn focusReturn;
    TabOrder::Keeper keeper;
    window.setScreenMaker(SidebarSection::clients, [this] {
        auto *view = new ClientsView(environment.clients(), window.presenter());
        window.setScreen(SidebarSection::clients, view, view->header());
    });
    window.setScreenMaker(SidebarSection::catalog, [this] {
        auto *view = new CatalogView(environment.catalog(), window.presenter(),
            environment.navigator(), SettingsOpener::shared());
        window.setScreen(SidebarSection::catalog, view, view->header());
    });
    window.setScreenMaker(SidebarSection::reports, [this] {
        auto *view = new ReportsView(environment.reports(), documents, environment.navigator(),
            window.presenter(), [] { return QDateTime::currentDateTimeUtc(); });
        window.setScreen(SidebarSection::reports, view, view->header());
    });
    AppDocumentAlerts alerts(documents);
    offerPayments(alerts);
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    ASSERT_NE(sentInvoice(QStringLiteral("Brell Studio")), nullptr);
    environment.autosaver()->saveNow();
    QStringList faults;
    const auto walk = [&](QWidget &from, const QString &where) {
        settle();
        for (const QString &fault : TabWalk::walk(from).faults)
            faults << QStringLiteral("%1: %2").arg(where, fault);
    };

    QListWidget *sidebar = window.sidebar()->list();
    for (const SidebarSection section : allSidebarSections) {
        environment.navigator()->setSection(section);
        settle();
        walk(*sidebar, sidebar->currentItem()->text());
    }
    // The client inspector, opened from the list with Return on the focused row.
    environment.navigator()->setSection(SidebarSection::clients);
    settle();
    auto *clients = qobject_cast<RecordScreen *>(window.screen(SidebarSection::clients));
    ASSERT_NE(clients, nullptr);
    clients->table()->setFocus();
    clients->table()->setCurrentIndex(clients->table()->model()->index(0, 0));
    clients->table()->selectionModel()->clearSelection();
    QTest::keyClick(clients->table(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(clients->inspectorButton()->isChecked()) << "Return opens the focused row";
    walk(*sidebar, QStringLiteral("Clients with the inspector"));

    // The invoice, opened from its list.
    FocusEvents focus;
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    DocumentsView *invoices = views.value(0);
    ASSERT_NE(invoices, nullptr);
    documents->setSelection({invoice->uuid()});
    settle();
    auto *list = qobject_cast<DocumentList *>(invoices->list());
    ASSERT_NE(list, nullptr);
    focus.watch(*list->table());
    list->table()->setFocus();
    QTest::keyClick(list->table(), Qt::Key_Return);
    settle();
    auto *editor = qobject_cast<DocumentEditor *>(invoices->editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    walk(*sidebar, QStringLiteral("the invoice"));
    LinesSection *lines = editor->linesSection();
    const auto lineCommand = [&](int row, const QString &command) {
        for (QAction *action : lines->rows().value(row)->lineMenu()->actions()) {
            if (action->text() == command) {
                action->trigger();
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no " << command.toStdString();
    };
    QTest::mouseClick(lines->button(LinesSection::Button::addItem), Qt::LeftButton);
    walk(*sidebar, QStringLiteral("the invoice with a line added"));
    lineCommand(1, QStringLiteral("Add Sub-item"));
    walk(*sidebar, QStringLiteral("the invoice with a sub-item added"));
    lineCommand(1, QStringLiteral("Move Up"));
    walk(*sidebar, QStringLiteral("the invoice with a line moved up"));
    lineCommand(0, QStringLiteral("Delete Item and Sub-items"));
    walk(*sidebar, QStringLiteral("the invoice with a line removed"));
    ASSERT_EQ(lines->rows().size(), 1);

    // The first payment, recorded with the keyboard alone.
    payByKeys(QStringLiteral("40"));
    ASSERT_EQ(invoice->cachedPaidMinorUnits(), 4000);
    ASSERT_TRUE(editor->showsPayments());
    QApplication::setActiveWindow(&window);
    walk(*sidebar, QStringLiteral("the invoice after its first payment"));
    EXPECT_EQ(focus.astray, QStringList()) << "focus events on hidden controls";

    const std::unique_ptr<SettingsWindow> settings = SettingsScreens::make(environment);
    settings->show();
    QApplication::setActiveWindow(settings.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings.get()));
    for (const SettingsTab tab : allSettingsTabs) {
        if (!settings->isTabShown(tab))
            continue;
        QToolButton *button = settings->tabButton(tab);
        button->click();
        walk(*button, QStringLiteral("Settings › %1").arg(button->text()));
    }

    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The welcome blocks the window and its menus; Ctrl+Q on it still asks the app to quit.
TEST_F(AppWindowTest, quit_works_from_the_welcome)
{
    Onboarding *onboarding = environment.onboarding();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(onboarding->isPresented()) << "a new library welcomes";
    OnboardingView::present(
        onboarding, window.presenter(), window.menus()->quitAction());
    ASSERT_NE(window.menus()->quitAction(), nullptr);
    QSignalSpy quit(&window, &RootView::quitRequested);
    show();
    window.presenter()->refresh();
    settle();
    auto *welcome = qobject_cast<OnboardingView *>(window.presenter()->current());
    ASSERT_NE(welcome, nullptr);
    QApplication::setActiveWindow(welcome);
    ASSERT_TRUE(QTest::qWaitForWindowActive(welcome));
    welcome->nameField()->setFocus();
    QTest::keyClicks(welcome->nameField(), QStringLiteral("Brell Studio"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);

    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(environment.business()->name(), u"Brell Studio") << "kept, nothing to ask about";
}

// The welcome over the window as the program shows it, put together as a person sees the two:
// beside the sheet, in the rows it spans, the window shows nothing but its background (its
// Overview's empty state, wider than the sheet, ran out beside it, cut). Ended by keys, the
// window's sections show again, the focus is on a shown, named control of the window, and no
// focus event went to anything hidden on the way.
TEST_F(AppWindowTest, nothing_of_the_window_shows_beside_the_welcome_and_all_comes_back_after_it)
{
    // As the program installs them.
    ComboBoxLabels labels;
    FocusReturn focusReturn;
    TabOrder::Keeper keeper;
    FocusEvents focus;
    // The Overview as the program makes it, reading the library's figures.
    FakePanels panels;
    environment.setFilePanels(&panels);
    ASSERT_NE(environment.reports(), nullptr);
    overview = new OverviewView(environment.reports(), documents, timeEntries.get(),
        environment.navigator(), [] { return QDateTime::currentDateTimeUtc(); });
    window.setScreen(SidebarSection::overview, overview, overview->header());
    Onboarding *onboarding = environment.onboarding();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(onboarding->isPresented()) << "a new library welcomes";
    OnboardingView *welcome = presentWelcome();
    ASSERT_NE(welcome, nullptr);
    // What the Overview shows a library without documents, once it has read that it has none.
    QLabel *emptyState = nullptr;
    for (QLabel *label : overview->findChildren<QLabel *>()) {
        if (label->text().endsWith(QStringLiteral("your best clients.")))
            emptyState = label;
    }
    ASSERT_NE(emptyState, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overview->isVisible() || emptyState->isVisible(); }));

    QImage seen = window.grab().toImage();
    const QRect sheet(
        welcome->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), welcome->size());
    ASSERT_TRUE(seen.rect().contains(sheet.center())) << "the sheet stands over the window";
    {
        QPainter painter(&seen);
        painter.drawImage(sheet.topLeft(), welcome->grab().toImage());
    }
    const QString folder = qEnvironmentVariable("QUILLMOOR_SHOTS_DIR");
    if (!folder.isEmpty())
        seen.save(QDir(folder).filePath(QStringLiteral("welcome-over-window.png")), "PNG");
    const QRgb background = window.palette().color(QPalette::Window).rgb();
    QStringList beside;
    const QRect rows = sheet.intersected(seen.rect());
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            if (x >= sheet.left() && x <= sheet.right())
                continue;
            if (seen.pixel(x, y) == background)
                continue;
            const QWidget *shown = window.childAt(x, y);
            QString text = shown ? shown->objectName() : QString();
            if (const auto *label = qobject_cast<const QLabel *>(shown))
                text = label->text();
            const QString what
                = QStringLiteral("%1 \"%2\"")
                      .arg(shown ? QString::fromLatin1(shown->metaObject()->className())
                                 : QStringLiteral("the window"),
                          text);
            if (!beside.contains(what))
                beside << what;
        }
    }
    EXPECT_EQ(beside, QStringList()) << "shown beside the sheet";

    // Through the pages by keys: Continue is each page's default, Start Empty the last page's
    // first control.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Brell Studio"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(onboarding->page(), Onboarding::Page::sample);
    ASSERT_EQ(QApplication::focusWidget(), welcome->startEmptyButton());
    QTest::keyClick(welcome->startEmptyButton(), Qt::Key_Space);
    settle();

    ASSERT_FALSE(onboarding->isPresented());
    EXPECT_EQ(window.presenter()->current(), nullptr);
    EXPECT_TRUE(window.sidebar()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return emptyState->isVisible(); })) << "read on show";
    ScreenGrab::grab(window, QStringLiteral("window-after-welcome.png"));
    EXPECT_TRUE(QTest::qWaitFor([this] {
        QWidget *now = QApplication::focusWidget();
        return now && now->window() == &window && now->isVisible()
            && !TabWalk::nameOf(now).endsWith(QStringLiteral("\"\""));
    })) << "the focus is on "
        << TabWalk::nameOf(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(focus.astray, QStringList()) << "focus events on hidden controls";
}

// The first payment, recorded by keys in the editor of an invoice opened from its list, pays it
// off: it leaves the list of open invoices behind the editor. Nothing hidden gets a focus event
// on the way, and no current row of the list, which hasn't the focus, is reported.
TEST_F(AppWindowTest, a_first_payment_takes_no_focus_to_the_list_behind_the_editor)
{
    FocusReturn focusReturn;
    TabOrder::Keeper keeper;
    AppDocumentAlerts alerts(documents);
    offerPayments(alerts);
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    ASSERT_NE(sentInvoice(QStringLiteral("Brell Studio")), nullptr);
    ASSERT_NE(sentInvoice(QStringLiteral("Corvid Press")), nullptr);
    environment.autosaver()->saveNow();
    DocumentFilter open;
    open.status = DocumentFilter::Status::open;
    documents->setFilter(open, DocumentKind::invoice);
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    DocumentsView *invoices = views.value(0);
    ASSERT_NE(invoices, nullptr);
    auto *list = qobject_cast<DocumentList *>(invoices->list());
    ASSERT_NE(list, nullptr);
    QTableView *table = list->table();
    ASSERT_EQ(table->model()->rowCount(), 3);
    FocusEvents focus;
    focus.watch(*table);
    table->setFocus();
    documents->setSelection({invoice->uuid()});
    settle();
    QTest::keyClick(table, Qt::Key_Return);
    settle();
    auto *editor = qobject_cast<DocumentEditor *>(invoices->editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    ASSERT_FALSE(table->isVisible());

    payByKeys(QStringLiteral("100"));
    ASSERT_EQ(invoice->cachedPaidMinorUnits(), 10000);
    ASSERT_EQ(table->model()->rowCount(), 2) << "paid, it left the open invoices";
    settle();

    EXPECT_EQ(focus.astray, QStringList()) << focus.events.join(u", ").toStdString();
}

// At the window's first size the time table's Status column shows the whole "Billed on …" and
// the Overview's four cards sit in one row.
TEST_F(AppWindowTest, time_status_and_overview_cards_fit_the_first_window_size)
{
    show();
    Document *invoice = sentInvoice(QStringLiteral("Northwind Traders"));
    ASSERT_NE(invoice, nullptr);
    auto *entry = context()->insertNew<TimeEntry>();
    entry->setUuid(QUuid::createUuid());
    entry->setClient(invoice->client());
    entry->setStart(QDateTime::currentDateTimeUtc().addDays(-1));
    entry->setEnd(QDateTime::currentDateTimeUtc().addDays(-1).addSecs(5400));
    entry->setIsBillable(true);
    entry->setNote(QStringLiteral("Workshop preparation and notes"));
    entry->setInvoiceID(invoice->uuid());
    environment.autosaver()->saveNow();
    ASSERT_EQ(window.width(), RootView::defaultSize.width());

    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    ScreenGrab::grab(window, QStringLiteral("app-window-time-1180.png"));
    TimeTableModel *model = timeView->tableModel();
    const int status = TimeTableModel::status;
    const QString text = model->index(0, status).data().toString();
    ASSERT_TRUE(text.contains(invoice->number())) << text.toStdString();
    const QFontMetrics metrics(timeView->table()->font());
    EXPECT_LE(metrics.horizontalAdvance(text) + 12,
        timeView->table()->horizontalHeader()->sectionSize(status))
        << text.toStdString();

    environment.navigator()->setSection(SidebarSection::overview);
    settle();
    ASSERT_NE(overview, nullptr);
    ScreenGrab::grab(window, QStringLiteral("app-window-overview-1180.png"));
    QList<int> tops;
    for (int kind = 0; kind < 4; ++kind) {
        QWidget *card = overview->findChild<QWidget *>(QStringLiteral("overviewCard%1").arg(kind));
        ASSERT_NE(card, nullptr);
        tops.append(card->mapTo(overview, QPoint()).y());
    }
    EXPECT_EQ(tops, QList<int>(4, tops.first())) << "the cards share one row";
}

} // namespace
