/*
 * Runs the quick-open palette's entries and actions against a whole AppEnvironment over a
 * sandboxed library, and checks where they lead. The helpers choose() and runAction() hand a
 * SearchItem to QuickOpen::activate(); the tests then read the effect off the navigator, the
 * documents model and the clients and catalog selections. Records are saved through the store's
 * view context before an entry refers to them by id. Two tests also set a process-wide shared
 * object, the settings opener or the lock, and put it back to null before they end.
 */
#include "app/start/QuickOpenSetup.h"

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/search/SearchItem.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/time/TimeTracker.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The environment's own palette, routing and actions over a sandboxed library.
class QuickOpenSetupTest : public ::testing::Test
{
protected:
    // The environment takes its inputs from the sandbox, so it is built here in the body, once the
    // sandbox exists. The section starts at overview because the routes tested here lead
    // elsewhere: a section still at overview means nothing moved.
    QuickOpenSetupTest()
    {
        environment.emplace(sandbox.inputs({}));
        quickOpen = environment->quickOpen();
        documents = environment->documentsModel();
        navigator = environment->navigator();
        navigator->setSection(SidebarSection::overview);
    }

    [[nodiscard]] Context *context() { return environment->store()->viewContext(); }

    Document *savedDocument(DocumentKind kind)
    {
        auto *document = context()->insertNew<Document>();
        document->setKind(kind);
        context()->save();
        return document;
    }

    // Makes a blank record of any type the tests need only an id or a pointer of, and saves it at
    // once.
    template<typename T>
    T *saved()
    {
        auto *record = context()->insertNew<T>();
        context()->save();
        return record;
    }

    // Chooses the entry of a record, as a click in the palette does.
    void choose(SearchKind kind, const QUuid &id)
    {
        // The palette is shown first so that a test can see the choice close it. The item is built
        // by hand and not searched for, so an entry can also name a record that has been deleted.
        quickOpen->setPresented(true);
        quickOpen->activate(SearchItem(QStringLiteral("entry"), kind, QStringLiteral("Found"),
            QString(), QString(), QString(), std::nullopt, id));
    }

    void runAction(const QString &title)
    {
        // Finds the action by its exact title and runs the first match. An unknown title marks the
        // test as failed but lets it go on.
        for (const SearchItem &item : quickOpen->actionItems()) {
            if (item.title() == title) {
                quickOpen->activate(item);
                return;
            }
        }
        ADD_FAILURE() << "no action " << title.toStdString();
    }

    // No session gives nullopt, so a comparison can tell "nothing is open" from "another document
    // is open".
    [[nodiscard]] std::optional<QUuid> openDocument() const
    {
        if (!documents->session())
            return std::nullopt;
        return documents->session()->document()->uuid();
    }

    // Declared before the environment, and so destroyed after it: the environment is gone before
    // the sandbox it runs in. The pointers below are borrowed from the environment and are valid
    // only as long as it is.
    StartSandbox sandbox;
    std::optional<AppEnvironment> environment;
    QuickOpen *quickOpen = nullptr;
    DocumentsModel *documents = nullptr;
    Navigator *navigator = nullptr;
};

// A kind of document, the kind of palette entry that stands for it, and the section it must open
// in.
struct DocumentRouteRow
{
    const char *name;
    DocumentKind kind;
    SearchKind entry;
    SidebarSection section;
};

// A credit note is reached through an invoice entry and opens among the invoices, so the
// document's kind and the entry's kind differ in that row.
const DocumentRouteRow kDocumentRouteRows[] = {
    {"invoice", DocumentKind::invoice, SearchKind::invoice, SidebarSection::invoices},
    {"quote", DocumentKind::quote, SearchKind::quote, SidebarSection::quotes},
    {"recurring", DocumentKind::recurring, SearchKind::recurring, SidebarSection::recurring},
    {"credit_note", DocumentKind::creditNote, SearchKind::invoice, SidebarSection::invoices},
};

class DocumentRoute : public QuickOpenSetupTest, public ::testing::WithParamInterface<DocumentRouteRow>
{ };

// The same id is chosen twice, once while its document exists and once after it is deleted. The
// second choice must leave both the section and the editor alone.
TEST_P(DocumentRoute, opens_a_document_in_its_kinds_section_and_nothing_once_it_is_gone)
{
    const DocumentRouteRow &row = GetParam();
    Document *document = savedDocument(row.kind);
    const QUuid id = document->uuid();

    choose(row.entry, id);
    EXPECT_FALSE(quickOpen->isPresented());
    EXPECT_EQ(navigator->section(), row.section);
    EXPECT_EQ(openDocument(), id);

    // The document is closed before it is deleted, and the section goes back to overview, so that
    // either one changing afterwards can only come from the second choice.
    documents->close();
    navigator->setSection(SidebarSection::overview);
    context()->deleteObject(documents->document(id));
    context()->save();
    choose(row.entry, id);
    EXPECT_EQ(navigator->section(), SidebarSection::overview);
    EXPECT_EQ(openDocument(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentRoute, ::testing::ValuesIn(kDocumentRouteRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickOpenSetupTest, a_client_or_item_is_shown_selected_alone_and_the_open_document_closes)
{
    const QUuid client = saved<Client>()->uuid();
    const QUuid item = saved<CatalogItem>()->uuid();
    // The selection starts with two ids, one of them belonging to no record. Ending with exactly
    // the chosen client shows that the selection is replaced and not added to.
    environment->clients()->setSelection({client, QUuid::createUuid()});
    ASSERT_NE(documents->newDocument(DocumentKind::invoice), nullptr);
    documents->session()->document()->setTitle(QStringLiteral("Unsaved"));
    // With the title saved, the choice below can close the document without the question that an
    // unsaved change brings.
    documents->session()->save();

    choose(SearchKind::client, client);
    EXPECT_EQ(navigator->section(), SidebarSection::clients);
    EXPECT_EQ(environment->clients()->selection(), QSet<QUuid> {client});
    EXPECT_EQ(documents->session(), nullptr);

    choose(SearchKind::catalogItem, item);
    EXPECT_EQ(navigator->section(), SidebarSection::catalog);
    EXPECT_EQ(environment->catalog()->selection(), QSet<QUuid> {item});
}

TEST_F(QuickOpenSetupTest, a_project_shows_its_invoices_and_leaves_the_quote_filter)
{
    const QUuid project = saved<Project>()->uuid();
    // Both filters start away from their defaults. The quote filter must come through untouched,
    // while the invoice filter is replaced as a whole: the overdue status goes and only the
    // project is left.
    DocumentFilter quotes;
    quotes.status = DocumentFilter::Status::drafts;
    documents->setFilter(quotes, DocumentKind::quote);
    DocumentFilter invoices;
    invoices.status = DocumentFilter::Status::overdue;
    documents->setFilter(invoices, DocumentKind::invoice);

    choose(SearchKind::project, project);

    DocumentFilter expected;
    expected.projectID = project;
    EXPECT_EQ(documents->filter(DocumentKind::invoice), expected);
    EXPECT_EQ(documents->filter(DocumentKind::quote), quotes);
    EXPECT_EQ(navigator->section(), SidebarSection::invoices);
}

TEST_F(QuickOpenSetupTest, unsaved_changes_are_asked_about_first)
{
    const QUuid invoice = savedDocument(DocumentKind::invoice)->uuid();
    ASSERT_NE(documents->newDocument(DocumentKind::quote), nullptr);
    navigator->setSection(SidebarSection::quotes);
    documents->session()->document()->setTitle(QStringLiteral("Changed"));

    // The choice is held back while the changed quote is open. Cancelling must undo it entirely,
    // leaving section and document as they were; the second time, resolving with false lets the
    // held choice go through.
    choose(SearchKind::invoice, invoice);
    ASSERT_TRUE(documents->hasPendingLeave());
    documents->cancelPendingLeave();
    EXPECT_EQ(navigator->section(), SidebarSection::quotes);
    EXPECT_EQ(documents->session()->document()->kind(), DocumentKind::quote);

    choose(SearchKind::invoice, invoice);
    documents->resolvePendingLeave(false);
    EXPECT_EQ(navigator->section(), SidebarSection::invoices);
    EXPECT_EQ(openDocument(), invoice);
}

TEST_F(QuickOpenSetupTest, offers_the_fifteen_actions_in_order_and_installing_again_keeps_them)
{
    // The environment has installed its actions already. If a second install added to them, the
    // list below would hold thirty titles, not fifteen.
    QuickOpenSetup::install(quickOpen,
        {navigator, environment->clients(), environment->catalog(), documents,
            environment->timeTracker()});

    QStringList titles;
    QStringList symbols;
    for (const SearchItem &item : quickOpen->actionItems()) {
        titles.append(item.title());
        symbols.append(item.systemImage());
    }
    EXPECT_EQ(titles,
        (QStringList {"New Invoice", "New Quote", "New Recurring Invoice", "New Client",
            "New Catalog Item", "Start or Stop Timer", "Go to Overview", "Go to Invoices",
            "Go to Quotes", "Go to Recurring", "Go to Clients", "Go to Catalog", "Go to Time",
            "Go to Reports", u"Settings\u2026"_qs}));
    EXPECT_EQ(symbols.mid(0, 6),
        (QStringList {"doc.text", "doc.richtext", "repeat", "person.badge.plus", "shippingbox",
            "timer"}));
    EXPECT_EQ(symbols.last(), QStringLiteral("gearshape"));
    EXPECT_EQ(quickOpen->actionItems().at(1).keywords(), QStringLiteral("create add offer estimate"));

    quickOpen->setPresented(true);
    // The word is in no action's title, so this match has to come from the keywords.
    quickOpen->setQuery(QStringLiteral("retainer"));
    ASSERT_FALSE(quickOpen->results().isEmpty());
    EXPECT_EQ(quickOpen->results().first().title(), QStringLiteral("New Recurring Invoice"));
}

TEST_F(QuickOpenSetupTest, actions_make_documents_and_records_and_move_between_sections)
{
    runAction(QStringLiteral("New Quote"));
    EXPECT_EQ(navigator->section(), SidebarSection::quotes);
    ASSERT_NE(documents->session(), nullptr);
    EXPECT_EQ(documents->session()->document()->kind(), DocumentKind::quote);

    documents->close();
    runAction(QStringLiteral("New Client"));
    EXPECT_EQ(navigator->section(), SidebarSection::clients);
    EXPECT_EQ(environment->clients()->selection().size(), 1);

    runAction(QStringLiteral("Go to Time"));
    EXPECT_EQ(navigator->section(), SidebarSection::time);
}

TEST_F(QuickOpenSetupTest, the_timer_action_starts_a_bare_timer_then_stops_it)
{
    TimeTracker *tracker = environment->timeTracker();

    runAction(QStringLiteral("Start or Stop Timer"));
    // Gives work the action may have left to the event loop a chance to run before the tracker is
    // read.
    QCoreApplication::processEvents();
    ASSERT_NE(tracker->running(), nullptr);
    const TimeEntry *entry = tracker->running();
    EXPECT_EQ(entry->client(), nullptr);
    EXPECT_EQ(entry->project(), nullptr);
    EXPECT_TRUE(entry->note().isEmpty());

    runAction(QStringLiteral("Start or Stop Timer"));
    QCoreApplication::processEvents();
    EXPECT_EQ(tracker->running(), nullptr);
}

// Takes the place of the real opener and counts the calls.
class CountingOpener : public SettingsOpener
{
public:
    void openSettings() override { ++opened; }
    int opened = 0;
};

TEST_F(QuickOpenSetupTest, settings_opens_through_the_shared_opener_when_there_is_one)
{
    // Run before this test sets an opener, the action only has to return; the count at the end
    // comes from the second run.
    runAction(u"Settings\u2026"_qs);

    CountingOpener opener;
    SettingsOpener::setShared(&opener);
    runAction(u"Settings\u2026"_qs);
    // The opener is a local object, so the shared pointer must be cleared before it goes out of
    // scope.
    SettingsOpener::setShared(nullptr);

    EXPECT_EQ(opener.opened, 1);
}

TEST_F(QuickOpenSetupTest, the_menu_reaches_the_palette_only_once_it_is_shown_and_never_locked)
{
    AppCommandTargets targets(&*environment);
    EXPECT_FALSE(targets.hasQuickOpen());
    // Presenting through the menu has no effect until setHasQuickOpen(true) says that there is a
    // palette to present.
    targets.setQuickOpenPresented(true);
    EXPECT_FALSE(quickOpen->isPresented());

    targets.setHasQuickOpen(true);
    targets.setQuickOpenPresented(true);
    EXPECT_TRUE(targets.quickOpenIsPresented());

    AppLock *lock = environment->lock();
    environment->settings()->setValue(AppLock::Keys::enabled(), true);
    AppLock::setShared(lock);
    // Locking must close the palette that is open, and the attempt below must not bring it back.
    lock->lock();
    EXPECT_FALSE(quickOpen->isPresented());
    targets.setQuickOpenPresented(true);
    // Kept in a variable so that the shared lock is cleared before the result is judged and no
    // later test finds it set.
    const bool presentedWhileLocked = quickOpen->isPresented();
    AppLock::setShared(nullptr);

    EXPECT_FALSE(presentedWhileLocked);
}

} // namespace
