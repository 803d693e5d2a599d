// Where the keyboard focus goes in the main window as the program puts it together, for a
// keyboard or screen-reader user: always to a shown, named control in view, never for a moment
// to something hidden or gone.

#include "AppWindowTesting.h"
#include "core/documents/DocumentFilter.h"
#include "tests/support/AnnouncedRows.h"
#include "tests/support/FocusEvents.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TabWalk.h"
#include "ui/models/commands/CommandTargets.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/views/clients/ClientImportSheet.h"
#include "ui/views/clients/ClientsView.h"
#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/RecurringList.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/editor/EditorToolbar.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/main/FileDialogPanels.h"
#include "ui/views/main/RecordScreen.h"
#include "ui/views/onboarding/OnboardingView.h"
#include "ui/views/search/QuickOpenPanel.h"
#include "ui/views/settings/LogoWell.h"
#include "ui/views/time/TimerBar.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/FocusInView.h"
#include "ui/views/widgets/FocusReturn.h"
#include "ui/views/widgets/TabOrder.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

namespace {

class WindowFocusTest : public AppWindowTest
{
protected:
    // A saved document of `kind` for a new client, closed again.
    Document *savedDocument(DocumentKind kind, const QString &client)
    {
        Client *made = Client::create(context(), *environment.business());
        made->setName(client);
        DocumentSession *session = documents->newDocument(kind, made);
        EXPECT_NE(session, nullptr);
        EXPECT_TRUE(documents->save());
        const QUuid id = session->document()->uuid();
        documents->close();
        return documents->document(id);
    }

    // The list's table of the section showing documents of `kind`.
    QTableView *listTable(DocumentKind kind)
    {
        DocumentsView *view = viewOf(kind);
        if (!view)
            return nullptr;
        if (auto *list = qobject_cast<DocumentList *>(view->list()))
            return list->table();
        if (auto *list = qobject_cast<RecurringList *>(view->list()))
            return list->table();
        return nullptr;
    }

    DocumentsView *viewOf(DocumentKind kind)
    {
        for (DocumentsView *view : std::as_const(views)) {
            if (DocumentsView::owns(view->kind(), kind))
                return view;
        }
        return nullptr;
    }

    // Return on the document's row of its focused list, as a person opens it.
    DocumentEditor *openFromList(Document *document)
    {
        QTableView *table = listTable(document->kind());
        EXPECT_NE(table, nullptr);
        if (!table)
            return nullptr;
        documents->setSelection({document->uuid()});
        table->setFocus(Qt::OtherFocusReason);
        settle();
        QTest::keyClick(table, Qt::Key_Return);
        settle();
        return qobject_cast<DocumentEditor *>(viewOf(document->kind())->editor());
    }

    // The editor of a saved invoice of one line, opened from its list, with `more` lines added.
    DocumentEditor *invoiceWithMoreLines(int more)
    {
        Document *invoice = sentInvoice(QStringLiteral("Acme"));
        EXPECT_NE(invoice, nullptr);
        if (!invoice)
            return nullptr;
        environment.navigator()->setSection(SidebarSection::invoices);
        settle();
        DocumentEditor *editor = openFromList(invoice);
        for (int i = 0; editor && i < more; ++i)
            documents->addItem();
        return editor;
    }

    // The button `text` of the question over the window, the question active and the button
    // with the focus, ready for a key; null without either.
    QAbstractButton *focusAnswer(const QString &text)
    {
        auto *question = qobject_cast<QMessageBox *>(window.presenter()->current());
        if (!question)
            return nullptr;
        QApplication::setActiveWindow(question);
        if (!QTest::qWaitForWindowActive(question))
            return nullptr;
        for (QAbstractButton *button : question->buttons()) {
            if (button->text() == text) {
                button->setFocus(Qt::TabFocusReason);
                return button;
            }
        }
        return nullptr;
    }

    // Presses `key` on the focused control until the focus is on `target`; false when it never
    // comes there.
    static bool pressUntilOn(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        for (int step = 0; step < 300 && QApplication::focusWidget() != target; ++step) {
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                return false;
            QTest::keyClick(focus, key, modifiers);
        }
        return QApplication::focusWidget() == target;
    }

    // The clients screen as the program makes it, at its first visit.
    void makeClientsScreen()
    {
        window.setScreenMaker(SidebarSection::clients, [this] {
            auto *view = new ClientsView(environment.clients(), window.presenter());
            window.setScreen(SidebarSection::clients, view, view->header());
        });
    }

    // The empty clients screen shown, with the focus on its button; null when it isn't there.
    RecordScreen *emptyClientsFocused()
    {
        environment.navigator()->setSection(SidebarSection::clients);
        settle();
        auto *clients = qobject_cast<RecordScreen *>(window.screen(SidebarSection::clients));
        auto *add = clients ? clients->emptyState()->findChild<QPushButton *>() : nullptr;
        if (!add || !add->isVisible())
            return nullptr;
        add->setFocus(Qt::TabFocusReason);
        return clients;
    }

    // As the program installs them.
    FocusReturn focusReturn;
    FocusInView focusInView;
    TabOrder::Keeper keeper;
};

// Where the focus is, in words: the control, and its row in a table.
QString focusNow()
{
    QWidget *focus = QApplication::focusWidget();
    QString text = TabWalk::nameOf(focus);
    if (auto *table = qobject_cast<QTableView *>(focus))
        text += QStringLiteral(" row %1").arg(table->currentIndex().row());
    return text;
}

// The row a reader heard last as the focus's place, in words, against the row with the focus
// frame of `table`: Qt tells a table's current row while the table takes the focus and the table
// itself after, and a reader then speaks the table alone.
std::pair<QString, QString> lastHeardRow(const AnnouncedRows &heard, const QTableView &table)
{
    const QString last = heard.rows.isEmpty() || !heard.rows.last().isValid()
        ? QStringLiteral("no row")
        : QStringLiteral("row %1").arg(heard.rows.last().row());
    return {last, QStringLiteral("row %1").arg(table.currentIndex().row())};
}

// The back button of each kind's editor, pressed with Space after Shift+Tab took the focus to
// it, leaves the focus on the row of the document just closed in its list, and a reader hears
// that row.
struct BackRow
{
    const char *name;
    DocumentKind kind;
    bool openOnly;
};

const BackRow backRows[] = {
    {"invoice_of_all", DocumentKind::invoice, false},
    {"invoice_of_the_open_ones", DocumentKind::invoice, true},
    {"recurring_template", DocumentKind::recurring, false},
};

class BackButton : public WindowFocusTest, public ::testing::WithParamInterface<BackRow>
{};

TEST_P(BackButton, leaves_the_focus_on_the_closed_documents_row)
{
    const BackRow row = GetParam();
    show();
    FocusEvents focus;
    Document *wanted = nullptr;
    for (const QString &client : {QStringLiteral("Acme"), QStringLiteral("Brell Studio"),
             QStringLiteral("Corvid Press")}) {
        Document *made = row.kind == DocumentKind::invoice ? sentInvoice(client)
                                                           : savedDocument(row.kind, client);
        ASSERT_NE(made, nullptr);
        if (client == u"Brell Studio")
            wanted = made;
    }
    environment.autosaver()->saveNow();
    if (row.openOnly) {
        DocumentFilter open;
        open.status = DocumentFilter::Status::open;
        documents->setFilter(open, row.kind);
    }
    environment.navigator()->setSection(
        row.kind == DocumentKind::invoice ? SidebarSection::invoices : SidebarSection::recurring);
    settle();
    QTableView *table = listTable(row.kind);
    ASSERT_NE(table, nullptr);
    focus.watch(*table);
    DocumentEditor *editor = openFromList(wanted);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    QToolButton *back = editor->toolbar()->backButton();
    ASSERT_TRUE(pressUntilOn(back, Qt::Key_Backtab, Qt::ShiftModifier)) << focusNow().toStdString();
    AnnouncedRows heard;

    QTest::keyClick(back, Qt::Key_Space);
    settle();

    ASSERT_EQ(documents->session(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), table) << focusNow().toStdString();
    const QModelIndex current = table->currentIndex();
    EXPECT_TRUE(current.isValid() && table->selectionModel()->isRowSelected(current.row()))
        << focusNow().toStdString();
    EXPECT_EQ(documents->selection(), QSet<QUuid>({wanted->uuid()}));
    EXPECT_EQ(focus.astray, QStringList()) << focus.events.join(u", ").toStdString();
    // Told after the table's own focus event, in a later turn.
    QTest::qWaitFor([&] { return !heard.rows.isEmpty(); });
    const auto [heardLast, framed] = lastHeardRow(heard, *table);
    EXPECT_EQ(heardLast, framed) << heard.names.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryList, BackButton, ::testing::ValuesIn(backRows),
    [](const ::testing::TestParamInfo<BackRow> &info) { return std::string(info.param.name); });

// The back button of an invoice with unsaved changes, pressed by keys, and the question answered
// by keys: the focus goes to the invoice's row in its list, as without the question, and a
// reader hears that row; not to the list's first control ("All") on the way.
class BackButtonAsking : public WindowFocusTest, public ::testing::WithParamInterface<const char *>
{};

TEST_P(BackButtonAsking, leaves_the_focus_on_the_closed_documents_row)
{
    AppDocumentAlerts alerts(documents);
    askQuestions(alerts);
    show();
    FocusEvents focus;
    Document *wanted = nullptr;
    for (const QString &client : {QStringLiteral("Acme"), QStringLiteral("Brell Studio")}) {
        Document *made = sentInvoice(client);
        ASSERT_NE(made, nullptr);
        if (client == u"Brell Studio")
            wanted = made;
    }
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    QTableView *table = listTable(DocumentKind::invoice);
    ASSERT_NE(table, nullptr);
    focus.watch(*table);
    DocumentEditor *editor = openFromList(wanted);
    ASSERT_NE(editor, nullptr);
    documents->session()->document()->setTitle(QStringLiteral("Changed"));
    QToolButton *back = editor->toolbar()->backButton();
    ASSERT_TRUE(pressUntilOn(back, Qt::Key_Backtab, Qt::ShiftModifier)) << focusNow().toStdString();
    QTest::keyClick(back, Qt::Key_Space);
    settle();
    QAbstractButton *answer = focusAnswer(QString::fromUtf8(GetParam()));
    ASSERT_NE(answer, nullptr);
    const QString answered = TabWalk::nameOf(answer);
    focus.clear();
    AnnouncedRows heard;

    QTest::keyClick(answer, Qt::Key_Space);
    QTest::qWaitFor([&] { return QApplication::focusWidget() == table; });
    settle();

    ASSERT_EQ(documents->session(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), table) << focusNow().toStdString();
    EXPECT_EQ(documents->selection(), QSet<QUuid>({wanted->uuid()}));
    QStringList afterQuestion = focus.events;
    afterQuestion.removeIf([&](const QString &event) {
        return event.startsWith(u"QMessageBox ") || event.startsWith(answered)
            || event.startsWith(TabWalk::nameOf(table));
    });
    EXPECT_EQ(afterQuestion, QStringList()) << focus.events.join(u", ").toStdString();
    QTest::qWaitFor([&] { return !heard.rows.isEmpty(); });
    const auto [heardLast, framed] = lastHeardRow(heard, *table);
    EXPECT_EQ(heardLast, framed) << heard.names.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EitherAnswer, BackButtonAsking,
    ::testing::Values("Save", "Don't Save"), [](const ::testing::TestParamInfo<const char *> &info) {
        return std::string(info.param[0] == 'S' ? "save" : "dont_save");
    });

// What of `widget` lies outside the viewport of a scroll area holding it, in words; empty when
// the whole of it shows.
QString outOfView(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("no focus");
    for (QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(holder);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(place))
            return QStringLiteral("%1 at y = %2 in %3 high")
                .arg(TabWalk::nameOf(widget))
                .arg(place.y())
                .arg(area->viewport()->height());
    }
    return {};
}

// Scrolls `area` to its end and presses Tab on `from`, a control before it: where the focus
// lands, in words, unless on a control of `area` in full view (then empty).
QString tabIntoScrolledEnd(QScrollArea &area, QWidget &from)
{
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    from.setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();

    QTest::keyClick(&from, Qt::Key_Tab);
    QCoreApplication::processEvents();

    QWidget *now = QApplication::focusWidget();
    if (!area.isAncestorOf(now))
        return QStringLiteral("outside the area: ") + focusNow();
    return outOfView(now);
}

// Tab from Save into the editor's column scrolled to its end shows the control it reaches.
TEST_F(WindowFocusTest, tab_into_the_scrolled_editor_shows_the_control_it_reaches)
{
    show();
    DocumentEditor *editor = invoiceWithMoreLines(12);
    ASSERT_NE(editor, nullptr);
    settle();
    auto *column = editor->findChild<QScrollArea *>(QStringLiteral("editorScroll"));
    ASSERT_NE(column, nullptr);
    ASSERT_GT(column->verticalScrollBar()->maximum(), 300) << "the column scrolls";

    EXPECT_EQ(tabIntoScrolledEnd(*column, *editor->toolbar()->saveButton()), QString());
    ScreenGrab::grab(window, QStringLiteral("tab-into-scrolled-editor.png"));
}

// Tab from Save through the editor's column, to the end, shows each control it reaches in full:
// a multi-line field too, not only its caret's line.
TEST_F(WindowFocusTest, tab_through_the_editor_shows_each_control_it_reaches)
{
    show();
    DocumentEditor *editor = invoiceWithMoreLines(2);
    ASSERT_NE(editor, nullptr);
    settle();
    auto *column = editor->findChild<QScrollArea *>(QStringLiteral("editorScroll"));
    ASSERT_NE(column, nullptr);
    ASSERT_GT(column->verticalScrollBar()->maximum(), 0) << "the column scrolls";
    editor->toolbar()->saveButton()->setFocus(Qt::OtherFocusReason);
    settle();
    QStringList outside;
    int reached = 0;

    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *now = QApplication::focusWidget();
        if (!column->isAncestorOf(now))
            break;
        ++reached;
        if (const QString out = outOfView(now); !out.isEmpty())
            outside << out;
    }

    EXPECT_GT(reached, 20);
    EXPECT_EQ(outside, QStringList());
}

// Tab from the clients' table into the inspector scrolled to its end shows the control it
// reaches.
TEST_F(WindowFocusTest, tab_into_the_scrolled_inspector_shows_the_control_it_reaches)
{
    makeClientsScreen();
    show();
    ASSERT_NE(sentInvoice(QStringLiteral("Acme")), nullptr);
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::clients);
    settle();
    auto *clients = qobject_cast<RecordScreen *>(window.screen(SidebarSection::clients));
    ASSERT_NE(clients, nullptr);
    QTableView *table = clients->table();
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);
    settle();
    ASSERT_TRUE(clients->inspectorButton()->isChecked());
    QScrollArea *inspector = nullptr;
    for (QScrollArea *area : clients->findChildren<QScrollArea *>()) {
        if (area->isVisible() && area->widget())
            inspector = area;
    }
    ASSERT_NE(inspector, nullptr);
    ASSERT_GT(inspector->verticalScrollBar()->maximum(), 200) << "the inspector scrolls";

    EXPECT_EQ(tabIntoScrolledEnd(*inspector, *table), QString());
    ScreenGrab::grab(window, QStringLiteral("tab-into-scrolled-inspector.png"));
}

} // namespace

namespace {

// What a reader heard on the way that didn't stay: each focus event on something hidden then or
// by now, or deleted.
QStringList detours(const FocusEvents &focus)
{
    QStringList found = focus.astray;
    for (const QString &lost : focus.shortLived()) {
        if (!found.contains(lost))
            found << lost;
    }
    return found;
}

bool focusShowsIn(const QWidget *area)
{
    const QWidget *now = QApplication::focusWidget();
    return now && now->isVisible() && area->isAncestorOf(now);
}

// Leaving a section for another by its Go shortcut, from a new document's editor or from the
// list of saved ones, takes the focus straight to the other section.
struct LeaveRow
{
    const char *name;
    DocumentKind kind;
    bool fromNewDocument;
    SidebarSection to;
};

const LeaveRow leaveRows[] = {
    {"new_invoice_to_recurring", DocumentKind::invoice, true, SidebarSection::recurring},
    {"new_quote_to_time", DocumentKind::quote, true, SidebarSection::time},
    {"quote_list_to_time", DocumentKind::quote, false, SidebarSection::time},
};

class SectionLeft : public WindowFocusTest, public ::testing::WithParamInterface<LeaveRow>
{};

TEST_P(SectionLeft, takes_the_focus_straight_to_the_other_section)
{
    const LeaveRow row = GetParam();
    show();
    FocusEvents focus;
    if (!row.fromNewDocument)
        ASSERT_NE(savedDocument(row.kind, QStringLiteral("Acme")), nullptr);
    const SidebarSection from = CommandTargets::section(row.kind);
    environment.navigator()->setSection(from);
    settle();
    DocumentsView *view = viewOf(row.kind);
    ASSERT_NE(view, nullptr);
    if (row.fromNewDocument) {
        window.menus()
            ->action(row.kind == DocumentKind::quote ? QStringLiteral("newQuote")
                                                     : QStringLiteral("newInvoice"))
            ->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->editor() && focusShowsIn(view->editor()); }))
            << focusNow().toStdString();
    } else {
        QTableView *table = listTable(row.kind);
        ASSERT_NE(table, nullptr);
        focus.watch(*table);
        table->setFocus(Qt::TabFocusReason);
        settle();
    }
    focus.clear();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + shortcutKey(row.to).digitValue()),
        Qt::ControlModifier);
    settle();

    ASSERT_EQ(environment.navigator()->section(), row.to);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusShowsIn(window.screen(row.to)); }))
        << focusNow().toStdString();
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SectionLeft, ::testing::ValuesIn(leaveRows),
    [](const ::testing::TestParamInfo<LeaveRow> &info) { return std::string(info.param.name); });

// File › Import Clients… from an open quote closes it and shows the clients' file chooser; the
// focus goes nowhere in the quotes on the way.
TEST_F(WindowFocusTest, import_clients_from_an_editor_takes_no_focus_through_the_quotes)
{
    makeClientsScreen();
    show();
    FocusEvents focus;
    ASSERT_NE(savedDocument(DocumentKind::quote, QStringLiteral("Acme")), nullptr);
    environment.navigator()->setSection(SidebarSection::quotes);
    settle();
    window.menus()->action(QStringLiteral("newQuote"))->trigger();
    DocumentsView *quotes = viewOf(DocumentKind::quote);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quotes->editor() && focusShowsIn(quotes->editor()); }));
    focus.clear();

    window.menus()->action(QStringLiteral("importClients"))->trigger();
    settle();

    ASSERT_EQ(environment.navigator()->section(), SidebarSection::clients);
    QWidget *chooser = window.presenter()->current();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
    QApplication::setActiveWindow(chooser);
    QTest::keyClick(chooser, Qt::Key_Escape);
    settle();
    QApplication::setActiveWindow(&window);
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusShowsIn(window.screen(SidebarSection::clients)); }))
        << focusNow().toStdString();
}

// Each file chooser of the app, made and shown over the window: nothing of it is heard as
// focused before it shows, such as its places list's first row, made current as Qt builds it.
enum class Chooser { importClients, filePanel, logo };

struct ChooserRow
{
    const char *name;
    Chooser chooser;
};

const ChooserRow chooserRows[] = {
    {"import_clients", Chooser::importClients},
    {"file_panel", Chooser::filePanel},
    {"logo", Chooser::logo},
};

class ChooserMade : public WindowFocusTest, public ::testing::WithParamInterface<ChooserRow>
{};

TEST_P(ChooserMade, tells_no_focus_on_anything_hidden)
{
    makeClientsScreen();
    show();
    environment.navigator()->setSection(SidebarSection::clients);
    settle();
    FileDialogPanels panels(&window);
    LogoWell logo(environment.business(), window.presenter(), &window);
    std::optional<QCoro::Task<std::optional<QString>>> opening;
    FocusEvents focus;
    focus.watchEveryView();

    switch (GetParam().chooser) {
    case Chooser::importClients:
        window.menus()->action(QStringLiteral("importClients"))->trigger();
        break;
    case Chooser::filePanel:
        opening.emplace(panels.open(QString(), QStringLiteral("Choose a file."), QString()));
        break;
    case Chooser::logo:
        logo.chooseButton()->click();
        break;
    }
    settle();

    QFileDialog *chooser = nullptr;
    for (QFileDialog *made : window.findChildren<QFileDialog *>()) {
        if (made->isVisible())
            chooser = made;
    }
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
    chooser->reject();
    settle();
}

INSTANTIATE_TEST_SUITE_P(EveryChooser, ChooserMade, ::testing::ValuesIn(chooserRows),
    [](const ::testing::TestParamInfo<ChooserRow> &info) { return std::string(info.param.name); });

// Continue on the welcome's first page takes the focus straight to the second page's first
// control: not through "Skip Setup", which hides, nor the page itself.
TEST_F(WindowFocusTest, the_welcomes_next_page_takes_the_focus_straight_to_its_first_control)
{
    OnboardingView *welcome = presentWelcome();
    ASSERT_NE(welcome, nullptr);
    Onboarding *onboarding = environment.onboarding();
    welcome->nameField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(welcome->nameField(), QStringLiteral("Brell Studio"));
    FocusEvents focus;

    QTest::keyClick(welcome->nameField(), Qt::Key_Return);
    settle();

    ASSERT_NE(onboarding->page(), Onboarding::Page::business);
    EXPECT_EQ(focus.events.size(), 1) << focus.events.join(u", ").toStdString();
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
    EXPECT_TRUE(focusShowsIn(welcome)) << focusNow().toStdString();
    EXPECT_FALSE(TabWalk::nameOf(QApplication::focusWidget()).endsWith(QStringLiteral("\"\"")))
        << focusNow().toStdString();
}

// A document chosen in Quick Open over its list takes the focus straight from the palette's
// field to its editor: not back to the list that hides behind it, nor along the chain.
TEST_F(WindowFocusTest, a_document_opened_from_quick_open_takes_the_focus_straight_from_the_palette)
{
    targets.setHasQuickOpen(true);
    auto *palette = new QuickOpenPanel(environment.quickOpen());
    window.setQuickOpenPanel(palette);
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    ASSERT_NE(sentInvoice(QStringLiteral("Brell Studio")), nullptr);
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    QTableView *table = listTable(DocumentKind::invoice);
    ASSERT_NE(table, nullptr);
    FocusEvents focus;
    focus.watch(*table);
    table->setFocus(Qt::TabFocusReason);
    environment.quickOpen()->setPresented(true);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), palette->searchField()) << focusNow().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), invoice->number());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !environment.quickOpen()->results().isEmpty(); }));
    focus.clear();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();

    ASSERT_NE(documents->session(), nullptr);
    QWidget *editor = viewOf(DocumentKind::invoice)->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(focusShowsIn(editor)) << focusNow().toStdString();
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
    EXPECT_EQ(focus.events.size(), 1) << focus.events.join(u", ").toStdString();
}

// An invoice whose editor comes with a line to edit takes the focus straight to that line's
// title: a new one from the menu (its first line), and a saved one opened by Return on its
// row while its line is still the one asked for; never first to the editor's first control
// ("Client: …").
enum class LineToEdit { newInvoice, reopened };

struct EditRow
{
    const char *name;
    LineToEdit how;
};

const EditRow lineToEditRows[] = {
    {"new_invoice_from_the_menu", LineToEdit::newInvoice},
    {"saved_invoice_opened_from_its_row", LineToEdit::reopened},
};

class LineToEditShown : public WindowFocusTest, public ::testing::WithParamInterface<EditRow>
{};

TEST_P(LineToEditShown, takes_the_focus_straight_to_its_title)
{
    show();
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    QTableView *table = listTable(DocumentKind::invoice);
    ASSERT_NE(table, nullptr);
    QUuid reopened;
    if (GetParam().how == LineToEdit::reopened) {
        window.menus()->action(QStringLiteral("newInvoice"))->trigger();
        settle();
        ASSERT_NE(documents->session(), nullptr);
        reopened = documents->session()->document()->uuid();
        ASSERT_TRUE(documents->save());
        documents->close();
        settle();
        documents->setSelection({reopened});
    }
    table->setFocus(Qt::TabFocusReason);
    settle();
    FocusEvents focus;

    if (GetParam().how == LineToEdit::newInvoice)
        QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
    else
        QTest::keyClick(table, Qt::Key_Return);
    auto *editor = qobject_cast<DocumentEditor *>(viewOf(DocumentKind::invoice)->editor());
    ASSERT_NE(editor, nullptr);
    LinesSection *lines = editor->linesSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines->rows().isEmpty(); }));
    QLineEdit *title = lines->rows().first()->titleField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == title; }))
        << focusNow().toStdString();
    settle();

    if (GetParam().how == LineToEdit::reopened)
        ASSERT_EQ(documents->session()->document()->uuid(), reopened);
    EXPECT_EQ(focus.events, QStringList({TabWalk::nameOf(title)}))
        << focus.events.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EitherWay, LineToEditShown, ::testing::ValuesIn(lineToEditRows),
    [](const ::testing::TestParamInfo<EditRow> &info) { return std::string(info.param.name); });

// Presses `key` on the open popup menu each turn of the event loop until `done` holds of it;
// for a menu that runs its own loop, as a tool button's does.
void pressInMenu(Qt::Key key, std::function<bool(QMenu &)> done)
{
    auto *pressing = new QTimer;
    QObject::connect(pressing, &QTimer::timeout, pressing, [pressing, key, done = std::move(done)] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (done(*menu)) {
            QTest::keyClick(menu, Qt::Key_Return);
            pressing->deleteLater();
            return;
        }
        QTest::keyClick(menu, key);
    });
    pressing->start(0);
}

// Delete from a line's menu, chosen with the keyboard from its "Line actions" button, takes the
// focus straight to the button of the line below (above, for the last line): never back to the
// button of the line it deletes.
struct DeleteRow
{
    const char *name;
    int deleted;
    int focused; // of the rows before
};

const DeleteRow deleteRows[] = {
    {"middle_line_to_the_next", 1, 2},
    {"last_line_to_the_previous", 2, 1},
};

class LineDeleted : public WindowFocusTest, public ::testing::WithParamInterface<DeleteRow>
{};

TEST_P(LineDeleted, from_its_menu_takes_the_focus_straight_to_a_neighbour)
{
    const DeleteRow row = GetParam();
    show();
    DocumentEditor *editor = invoiceWithMoreLines(2);
    ASSERT_NE(editor, nullptr);
    LinesSection *lines = editor->linesSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines->isComplete() && lines->rows().size() == 3; }));
    // The line added last takes the focus a moment after it was added: that must have come
    // before the test puts the focus on the menu's button, or it comes in the middle.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::optional<QUuid> target = documents->focusTarget();
        const LineRow *added = target ? lines->row(*target) : nullptr;
        return added && QApplication::focusWidget() == added->titleField();
    })) << focusNow().toStdString();
    settle();
    LineRow *doomed = lines->rows().at(row.deleted);
    LineRow *neighbour = lines->rows().at(row.focused);
    const QUuid doomedID = doomed->lineID();
    doomed->menuButton()->setFocus(Qt::TabFocusReason);
    settle();
    FocusEvents focus;

    pressInMenu(Qt::Key_Down, [](QMenu &menu) {
        return menu.activeAction() && menu.activeAction()->text().startsWith(u"Delete");
    });
    QTest::keyClick(doomed->menuButton(), Qt::Key_Space);
    settle();

    ASSERT_EQ(lines->row(doomedID), nullptr);
    ASSERT_EQ(lines->rows().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), neighbour->menuButton()) << focusNow().toStdString();
    EXPECT_TRUE(focusShowsIn(lines)) << focusNow().toStdString();
    // The menu had the focus while it showed.
    QStringList afterMenu = detours(focus);
    afterMenu.removeIf([](const QString &event) { return event.startsWith(u"QMenu "); });
    EXPECT_EQ(afterMenu, QStringList()) << focus.events.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EitherNeighbour, LineDeleted, ::testing::ValuesIn(deleteRows),
    [](const ::testing::TestParamInfo<DeleteRow> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// An invoice deleted from its list, by the Delete key or the row's menu, and the question
// answered Delete by keys, takes the focus straight back to the list's row that took its place
// (the row above, for the last): never for a moment to the gone row, nor to the top row; a
// reader hears that row.
struct DeletedRow
{
    const char *name;
    int deleted;
    bool byMenu;
    int focused; // of the rows before
};

const DeletedRow deletedRows[] = {
    {"top_by_key_to_the_next", 0, false, 1},
    {"middle_by_menu_to_the_next", 1, true, 2},
    {"last_by_key_to_the_previous", 2, false, 1},
};

class InvoiceDeleted : public WindowFocusTest, public ::testing::WithParamInterface<DeletedRow>
{};

TEST_P(InvoiceDeleted, takes_the_focus_straight_to_the_row_in_its_place)
{
    const DeletedRow row = GetParam();
    AppDocumentAlerts alerts(documents);
    askQuestions(alerts);
    show();
    for (const QString &client : {QStringLiteral("Acme"), QStringLiteral("Brell Studio"),
             QStringLiteral("Corvid Press")})
        ASSERT_NE(sentInvoice(client), nullptr);
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    QTableView *table = listTable(DocumentKind::invoice);
    ASSERT_NE(table, nullptr);
    auto *rows = qobject_cast<DocumentListModel *>(table->model());
    ASSERT_TRUE(rows && rows->rowCount() == 3);
    const QUuid doomed = rows->uuid(row.deleted);
    const QUuid wanted = rows->uuid(row.focused);
    documents->setSelection({doomed});
    table->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(table->currentIndex().row(), row.deleted);
    FocusEvents focus;
    focus.watch(*table);

    if (row.byMenu) {
        const QPoint at = table->visualRect(table->currentIndex()).center();
        QContextMenuEvent press(
            QContextMenuEvent::Keyboard, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &press);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (int step = 0; step < 30 && !(menu->activeAction()
                               && menu->activeAction()->text().startsWith(u"Delete"));
             ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::keyClick(table, Qt::Key_Delete);
    }
    settle();
    auto *question = qobject_cast<QMessageBox *>(window.presenter()->current());
    ASSERT_NE(question, nullptr);
    // The menu hands the focus straight to the question: a reader hears no row on the way.
    const QString list = TabWalk::nameOf(table);
    QStringList onTheList = focus.events;
    onTheList.removeIf([&list](const QString &event) { return !event.startsWith(list); });
    EXPECT_EQ(onTheList, QStringList()) << focus.events.join(u", ").toStdString();
    QAbstractButton *yes = focusAnswer(QStringLiteral("Delete"));
    ASSERT_NE(yes, nullptr);
    focus.clear();
    AnnouncedRows heard;

    QTest::keyClick(yes, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == table; }))
        << focusNow().toStdString();
    settle();

    ASSERT_EQ(documents->document(doomed), nullptr);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->uuid(table->currentIndex().row()), wanted) << focusNow().toStdString();
    // The question had the focus until it closed.
    QStringList afterQuestion = detours(focus);
    afterQuestion.removeIf([](const QString &event) {
        return event.startsWith(u"QMessageBox ") || event.startsWith(u"QPushButton \"Delete\"");
    });
    EXPECT_EQ(afterQuestion, QStringList()) << focus.events.join(u", ").toStdString();
    // Told after the table's own focus event, in a later turn.
    QTest::qWaitFor([&] { return !heard.rows.isEmpty(); });
    const auto [heardLast, framed] = lastHeardRow(heard, *table);
    EXPECT_EQ(heardLast, framed) << heard.names.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EitherWay, InvoiceDeleted, ::testing::ValuesIn(deletedRows),
    [](const ::testing::TestParamInfo<DeletedRow> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The timer started and stopped by keys on an empty time screen, its first entry: the focus
// goes straight from Start to Stop, which takes its place, and back; Qt would pass it first to
// the filter after the bar ("All").
TEST_F(WindowFocusTest, the_timer_takes_the_focus_straight_between_start_and_stop)
{
    show();
    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    ASSERT_EQ(timeView->currentContent(), static_cast<QWidget *>(timeView->emptyState()));
    TimerBar *bar = timeView->timerBar();
    bar->startButton()->setFocus(Qt::TabFocusReason);
    settle();
    FocusEvents focus;

    QTest::keyClick(bar->startButton(), Qt::Key_Space);
    settle();

    ASSERT_NE(environment.timeTracker()->running(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), bar->stopButton()) << focusNow().toStdString();
    EXPECT_EQ(focus.events, QStringList({QStringLiteral("QPushButton \"Stop\"")}));
    focus.clear();

    QTest::keyClick(bar->stopButton(), Qt::Key_Space);
    settle();

    ASSERT_EQ(environment.timeTracker()->running(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), bar->startButton()) << focusNow().toStdString();
    EXPECT_EQ(focus.events, QStringList({QStringLiteral("QPushButton \"Start\"")}));
}

// The first time entry, started elsewhere (the tray's timer) while the focus is on the empty
// time screen's "Add Time Entry…", takes the focus straight to the table that takes the empty
// state's place; Qt would pass it first along the chain to the sidebar's sections.
TEST_F(WindowFocusTest, the_first_time_entry_takes_the_focus_straight_from_the_empty_state)
{
    show();
    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    auto *add = timeView->emptyState()->findChild<QPushButton *>(QStringLiteral("addTimeEntryEmpty"));
    ASSERT_NE(add, nullptr);
    add->setFocus(Qt::TabFocusReason);
    settle();
    FocusEvents focus;

    environment.timeTracker()->start(nullptr, nullptr, QStringLiteral("Review"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeView->currentContent() == timeView->table(); }));
    settle();

    EXPECT_EQ(QApplication::focusWidget(), timeView->table()) << focusNow().toStdString();
    EXPECT_EQ(focus.events, QStringList({QStringLiteral("TimeTable \"Time Entries\"")}))
        << focus.events.join(u", ").toStdString();
}

} // namespace

namespace {

// The focus events on anything but `control` (its items count as it).
QStringList notOn(const FocusEvents &focus, QWidget &control)
{
    const QString name = TabWalk::nameOf(&control);
    QStringList elsewhere = focus.events;
    elsewhere.removeIf([&name](const QString &event) { return event.startsWith(name); });
    return elsewhere;
}

// The first client, made elsewhere (an import, an assistant) while the focus is on the empty
// clients screen's button, takes the focus straight to the table in its place.
TEST_F(WindowFocusTest, the_first_client_takes_the_focus_straight_from_the_empty_state)
{
    makeClientsScreen();
    show();
    RecordScreen *clients = emptyClientsFocused();
    ASSERT_NE(clients, nullptr);
    settle();
    FocusEvents focus;

    Client::create(context(), *environment.business())->setName(QStringLiteral("Acme"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clients->table()->isVisible(); }));
    settle();

    EXPECT_EQ(QApplication::focusWidget(), clients->table()) << focusNow().toStdString();
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
    EXPECT_EQ(notOn(focus, *clients->table()), QStringList())
        << focus.events.join(u", ").toStdString();
}

// "Clear Filters", pressed by keys on an invoice list whose filter shows nothing, takes the
// focus straight to the rows it brings back.
TEST_F(WindowFocusTest, clear_filters_takes_the_focus_straight_to_the_rows)
{
    show();
    ASSERT_NE(sentInvoice(QStringLiteral("Acme")), nullptr);
    environment.autosaver()->saveNow();
    DocumentFilter paid;
    paid.status = DocumentFilter::Status::paid;
    documents->setFilter(paid, DocumentKind::invoice);
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    auto *list = qobject_cast<DocumentList *>(viewOf(DocumentKind::invoice)->list());
    ASSERT_NE(list, nullptr);
    auto *clear = list->currentContent()->findChild<QPushButton *>();
    ASSERT_TRUE(clear && clear->isVisible() && clear->text() == u"Clear Filters");
    clear->setFocus(Qt::TabFocusReason);
    settle();
    FocusEvents focus;
    focus.watch(*list->table());

    QTest::keyClick(clear, Qt::Key_Space);
    settle();

    ASSERT_EQ(list->currentContent(), list->table());
    EXPECT_EQ(QApplication::focusWidget(), list->table()) << focusNow().toStdString();
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
    EXPECT_EQ(notOn(focus, *list->table()), QStringList()) << focus.events.join(u", ").toStdString();
}

} // namespace

namespace {

// File › Import Clients… on the empty clients screen, a file chosen and Import pressed by keys:
// the focus goes from Import to Cancel, which alone works while the clients are made, and once
// the sheet has closed to the table of the new clients; never to the sheet's other controls as
// they are disabled and go.
TEST_F(WindowFocusTest, importing_clients_takes_no_focus_through_the_closing_sheet)
{
    makeClientsScreen();
    show();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clients.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,Email\nAcme,hello@acme.example\nBrell Studio,hi@brell.example\n");
    file.close();
    RecordScreen *clients = emptyClientsFocused();
    ASSERT_NE(clients, nullptr);
    window.menus()->action(QStringLiteral("importClients"))->trigger();
    settle();
    auto *chooser = qobject_cast<QFileDialog *>(window.presenter()->current());
    ASSERT_NE(chooser, nullptr);
    QApplication::setActiveWindow(chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    QTest::keyClicks(QApplication::focusWidget(), path);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    auto *sheet = qobject_cast<ClientImportSheet *>(window.presenter()->current());
    ASSERT_NE(sheet, nullptr);
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    sheet->importButton()->setFocus(Qt::TabFocusReason);
    settle();
    FocusEvents focus;

    QTest::keyClick(sheet->importButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !window.presenter()->current() && QApplication::focusWidget() == clients->table();
    })) << focusNow().toStdString();
    settle();

    EXPECT_EQ(clients->table()->model()->rowCount(), 2);
    EXPECT_EQ(detours(focus), QStringList({QStringLiteral("QPushButton \"Cancel\"")}))
        << focus.events.join(u", ").toStdString();
}

} // namespace

namespace {

// An invoice chosen in Quick Open over the time screen opens in its section with the focus going
// straight from the palette's field to the editor: never to the invoice list that would show
// there for a moment.
TEST_F(WindowFocusTest, a_document_of_another_section_from_quick_open_takes_no_focus_through_its_list)
{
    targets.setHasQuickOpen(true);
    window.setQuickOpenPanel(new QuickOpenPanel(environment.quickOpen()));
    show();
    Document *invoice = sentInvoice(QStringLiteral("Acme"));
    ASSERT_NE(invoice, nullptr);
    environment.autosaver()->saveNow();
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    environment.navigator()->setSection(SidebarSection::time);
    settle();
    ASSERT_NE(timeView, nullptr);
    timeView->addEntryButton()->setFocus(Qt::TabFocusReason);
    environment.quickOpen()->setPresented(true);
    settle();
    QTest::keyClicks(QApplication::focusWidget(), invoice->number());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !environment.quickOpen()->results().isEmpty(); }));
    FocusEvents focus;

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();

    ASSERT_EQ(environment.navigator()->section(), SidebarSection::invoices);
    QWidget *editor = viewOf(DocumentKind::invoice)->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusShowsIn(editor); })) << focusNow().toStdString();
    EXPECT_EQ(detours(focus), QStringList()) << focus.events.join(u", ").toStdString();
}

} // namespace

namespace {

// A section chosen from the menu bar's Go menu by keys takes the focus straight to the other
// section: the closing menu doesn't hand it back first to the control of the screen that goes.
TEST_F(WindowFocusTest, a_section_chosen_in_the_go_menu_takes_the_focus_straight_there)
{
    show();
    environment.navigator()->setSection(SidebarSection::time);
    settle();
    environment.navigator()->setSection(SidebarSection::invoices);
    settle();
    QWidget *from = window.header(SidebarSection::invoices);
    ASSERT_NE(from, nullptr);
    QWidget *search = TabOrder::firstShownStop(*from);
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::TabFocusReason);
    settle();
    auto *go = window.menuBar()->findChild<QMenu *>(QStringLiteral("goMenu"));
    ASSERT_NE(go, nullptr);
    QAction *time = window.menus()->action(QStringLiteral("go-time"));
    FocusEvents focus;

    window.menuBar()->setActiveAction(go->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return go->isVisible(); }));
    for (int step = 0; step < 20 && go->activeAction() != time; ++step)
        QTest::keyClick(go, Qt::Key_Down);
    QTest::keyClick(go, Qt::Key_Return);
    settle();

    ASSERT_EQ(environment.navigator()->section(), SidebarSection::time);
    // The window's: the offscreen platform leaves the closed menu the active window.
    QWidget *now = window.focusWidget();
    EXPECT_TRUE(now && now->isVisible() && window.screen(SidebarSection::time)->isAncestorOf(now))
        << TabWalk::nameOf(now).toStdString();
    // The menu had the focus while it showed.
    QStringList afterMenu = detours(focus);
    afterMenu.removeIf([](const QString &event) { return event.startsWith(u"QMenu "); });
    EXPECT_EQ(afterMenu, QStringList()) << focus.events.join(u", ").toStdString();
}

} // namespace
