/*
 * Runs a real DocumentFilterBar against a real DocumentsModel and checks that the two stay in
 * step. Clicks, menu actions and combo box signals on the bar have to arrive in the model's
 * filter, and the filter, saved views, projects and tags have to show up in the bar. Each test
 * puts its records into the store first and then builds the bar through the fixture, which saves
 * them on the way. Filters and saved views belong to one document kind, so invoices and quotes are
 * checked not to leak into each other.
 */
#include "ui/views/documents/DocumentFilterBar.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/SavedView.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

// The Views menu as text: "—" for a separator, "Delete View: a, b" for the submenu, "(off)"
// after a disabled item.
QStringList viewsMenuTexts(const QMenu &menu)
{
    // Separators are sorted out first, as they have no text worth comparing. Only plain items get
    // the "(off)" mark; the submenu and its items are listed by text alone.
    QStringList result;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            result << QStringLiteral("—");
        } else if (action->menu()) {
            QStringList inner;
            for (const QAction *item : action->menu()->actions())
                inner << item->text();
            result << action->text() + QStringLiteral(": ") + inner.join(u", ");
        } else {
            result << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
    }
    return result;
}

// An entry without text, such as a separator, comes back as "" and keeps its place, so positions
// in the result match the indexes given to activated().
QStringList itemsOf(const QComboBox &box)
{
    QStringList result;
    for (int i = 0; i < box.count(); ++i)
        result << box.itemText(i);
    return result;
}

// Holds the store and one model for a EUR business. Tests that want saved views create them
// through view() before the bar, so that the bar starts with them.
class DocumentFilterBarTest : public ::testing::Test
{
protected:
    DocumentFilterBarTest()
    {
        Business *business = store.context()->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        // The clock stands at 10 March 2025 in the Berlin calendar, so nothing depends on the day
        // or time zone of the machine running the test.
        model = std::make_unique<DocumentsModel>(store.context(), business, nullptr,
            [] { return DocumentTesting::at(2025, 3, 10); }, DocumentTesting::berlinCalendar(),
            std::make_unique<ManualTimer>());
    }

    SavedView *view(const QString &name, DocumentKind kind, const DocumentFilter &filter)
    {
        // saveView() takes no filter: it keeps the one in force for the kind. So the filter is set
        // first, and emptied afterwards to let the test start from the default.
        model->setFilter(filter, kind);
        SavedView *saved = model->saveView(name, kind);
        model->setFilter(DocumentFilter(), kind);
        return saved;
    }

    Project *project(const QString &name)
    {
        auto *made = store.context()->insertNew<Project>();
        made->setName(name);
        return made;
    }

    std::unique_ptr<DocumentFilterBar> bar(DocumentKind kind = DocumentKind::invoice)
    {
        // Projects and tags made by the test are still unsaved at this point; saving here means
        // the helpers above needn't.
        store.context()->save();
        auto made = std::make_unique<DocumentFilterBar>(model.get(), kind);
        made->resize(900, made->sizeHint().height());
        return made;
    }

    // Declared before the model, so it is destroyed after it: the model works on this store's
    // context.
    DocumentStore store;
    std::unique_ptr<DocumentsModel> model;
};

TEST_F(DocumentFilterBarTest, the_default_filter_hides_clear_and_one_change_offers_to_keep_it)
{
    const auto invoices = bar();
    const auto quotes = bar(DocumentKind::quote);
    ScreenGrab::grab(*invoices, QStringLiteral("document-filter-bar-default.png"));

    EXPECT_EQ(invoices->statusButtons()->buttons().size(), 5);
    EXPECT_EQ(quotes->statusButtons()->buttons().size(), 6);
    // The button ids are the values of DocumentFilter::Status, which is why a status can be cast
    // to find its button.
    EXPECT_EQ(invoices->statusButtons()->checkedId(), int(DocumentFilter::Status::all));
    // isHidden() asks for the widget's own state. isVisible() would also be false whenever the bar
    // itself isn't on screen.
    EXPECT_TRUE(invoices->clearButton()->isHidden());
    EXPECT_EQ(viewsMenuTexts(*invoices->viewsMenu()), (QStringList {"Save Current View… (off)"}));
    EXPECT_TRUE(invoices->projectBox()->isHidden()) << "no projects";
    EXPECT_TRUE(invoices->tagBox()->isHidden()) << "no tags";
    EXPECT_EQ(invoices->periodBox()->accessibleName(), QStringLiteral("Period"));

    // click() sends the clicked signal as a user's press does; setChecked() would leave it out.
    invoices->statusButtons()->button(int(DocumentFilter::Status::overdue))->click();

    EXPECT_EQ(model->filter(DocumentKind::invoice).status, DocumentFilter::Status::overdue);
    EXPECT_TRUE(model->filter(DocumentKind::quote).isEmpty());
    EXPECT_FALSE(invoices->clearButton()->isHidden());
    EXPECT_TRUE(invoices->saveViewAction()->isEnabled());
    invoices->clearButton()->click();
    EXPECT_TRUE(model->filter(DocumentKind::invoice).isEmpty());
    EXPECT_EQ(invoices->statusButtons()->checkedId(), int(DocumentFilter::Status::all));
}

TEST_F(DocumentFilterBarTest, views_of_the_list_apply_whole_and_delete_at_once)
{
    // No document carries this tag, so the tag box has nothing to offer and can only appear
    // because the filter names it.
    DocumentFilter tagged;
    tagged.tag = QStringLiteral("retainer");
    DocumentFilter paid;
    paid.status = DocumentFilter::Status::paid;
    view(QStringLiteral("Retainers"), DocumentKind::invoice, tagged);
    view(QString(), DocumentKind::invoice, paid);
    view(QStringLiteral("Open quotes"), DocumentKind::quote, DocumentFilter());
    const auto invoices = bar();

    // The quote view is missing because the menu lists its own kind only. Saving is off because
    // view() left the invoice filter empty.
    EXPECT_EQ(viewsMenuTexts(*invoices->viewsMenu()),
        (QStringList {"Retainers", "Untitled View", "—", "Save Current View… (off)",
            "Delete View: Retainers, Untitled View"}));

    // The paid view has no tag: it replaces the chosen one.
    invoices->viewsMenu()->actions()[0]->trigger();
    EXPECT_EQ(model->filter(DocumentKind::invoice), tagged);
    EXPECT_FALSE(invoices->tagBox()->isHidden()) << "the filter names a tag";
    invoices->viewsMenu()->actions()[1]->trigger();
    EXPECT_EQ(model->filter(DocumentKind::invoice), paid);

    // The last action is the Delete View submenu and its first item is "Retainers". The paid
    // filter outlives the deletion, so saving stays enabled. Actions are fetched anew each time,
    // as the menu changes with the views.
    invoices->viewsMenu()->actions().last()->menu()->actions().first()->trigger();
    EXPECT_EQ(viewsMenuTexts(*invoices->viewsMenu()),
        (QStringList {"Untitled View", "—", "Save Current View…", "Delete View: Untitled View"}));
}

TEST_F(DocumentFilterBarTest, saving_a_view_needs_a_name_beyond_spaces_and_tabs)
{
    DocumentFilter drafts;
    drafts.status = DocumentFilter::Status::drafts;
    // Set before the trigger below: with an empty filter the save action is disabled, and
    // triggering a disabled action does nothing.
    model->setFilter(drafts, DocumentKind::quote);
    const auto quotes = bar(DocumentKind::quote);
    quotes->show();

    quotes->saveViewAction()->trigger();
    // trigger() has returned with the dialog still open, which lets the test fill in the name. A
    // dialog run by exec() would block here.
    ASSERT_TRUE(quotes->saveDialog());
    EXPECT_TRUE(quotes->saveDialog()->isVisible());
    EXPECT_EQ(quotes->viewNameField()->placeholderText(), QStringLiteral("e.g. Unpaid this quarter"));
    ScreenGrab::grab(*quotes->saveDialog(), QStringLiteral("document-filter-bar-save-view.png"));
    // Space, tab, space trims down to nothing, so accepting stores no view. "  Drafts " below
    // loses its outer spaces and is stored as "Drafts".
    quotes->viewNameField()->setText(QStringLiteral(" \t "));
    quotes->saveDialog()->accept();
    EXPECT_TRUE(SavedView::all(DocumentKind::quote, store.context()).isEmpty());

    quotes->saveViewAction()->trigger();
    quotes->viewNameField()->setText(QStringLiteral("  Drafts "));
    quotes->saveDialog()->accept();
    const QList<SavedView *> saved = SavedView::all(DocumentKind::quote, store.context());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()->name(), QStringLiteral("Drafts"));
    EXPECT_EQ(viewsMenuTexts(*quotes->viewsMenu()).first(), QStringLiteral("Drafts"));
    EXPECT_TRUE(SavedView::all(DocumentKind::invoice, store.context()).isEmpty());
}

TEST_F(DocumentFilterBarTest, projects_and_tags_show_while_offered_or_chosen)
{
    Project *kept = project(QStringLiteral("Website"));
    Project *archived = project(QStringLiteral("Relaunch"));
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::draft);
    document->setTags(QStringLiteral("design, retainer"));
    const auto invoices = bar();
    ScreenGrab::grab(*invoices, QStringLiteral("document-filter-bar-projects.png"));

    // "Website" was inserted first but comes last, so the order isn't that of insertion.
    // "Relaunch" is at index 2, used further down.
    EXPECT_EQ(itemsOf(*invoices->projectBox()), (QStringList {"Any Project", "", "Relaunch", "Website"}));
    EXPECT_FALSE(invoices->tagBox()->isHidden());
    // The tags are read when the pop-up opens, and again after a change.
    invoices->tagBox()->showPopup();
    invoices->tagBox()->hidePopup();
    EXPECT_EQ(itemsOf(*invoices->tagBox()), (QStringList {"Any Tag", "", "design", "retainer"}));
    document->setTags(QStringLiteral("design, web"));
    // The new tags have to reach the bar before the pop-up opens again, so pending changes and
    // queued events are both worked off here.
    store.context()->processPendingChanges();
    QCoreApplication::processEvents();
    invoices->tagBox()->showPopup();
    invoices->tagBox()->hidePopup();
    EXPECT_EQ(itemsOf(*invoices->tagBox()), (QStringList {"Any Tag", "", "design", "web"}));
    // Setting the index in code doesn't emit activated(), which Qt keeps for the user's choice, so
    // the test emits it itself. Index 3 is "web", after "Any Tag", "" and "design".
    invoices->tagBox()->setCurrentIndex(3);
    emit invoices->tagBox()->activated(3);
    EXPECT_EQ(model->filter(DocumentKind::invoice).tag, QStringLiteral("web"));
    EXPECT_EQ(invoices->tagBox()->currentText(), QStringLiteral("web"));
    document->setTags(QString());
    store.context()->processPendingChanges();
    QCoreApplication::processEvents();
    EXPECT_FALSE(invoices->tagBox()->isHidden()) << "the filter names a tag no longer offered";
    // Index 0 is "Any Tag". With the choice cleared and no tags left to offer, both reasons to
    // show the box are gone.
    emit invoices->tagBox()->activated(0);
    EXPECT_TRUE(invoices->tagBox()->isHidden());
    invoices->projectBox()->setCurrentIndex(2);
    emit invoices->projectBox()->activated(2);
    EXPECT_EQ(model->filter(DocumentKind::invoice).projectID, archived->uuid());

    // Archived, and the last project offered gone too: the pop-up stays to clear the choice.
    archived->setIsArchived(true);
    store.context()->deleteObject(kept);
    store.context()->save();
    invoices->refresh();
    EXPECT_FALSE(invoices->projectBox()->isHidden());
    // An archived project is left out of the list even while the filter still names it by its ID.
    EXPECT_EQ(itemsOf(*invoices->projectBox()), (QStringList {"Any Project", ""}));
    emit invoices->projectBox()->activated(0);
    EXPECT_TRUE(model->filter(DocumentKind::invoice).projectID.isNull());
    EXPECT_TRUE(invoices->projectBox()->isHidden());
}

} // namespace
