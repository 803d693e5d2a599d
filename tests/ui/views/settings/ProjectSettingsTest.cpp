/*
 * Works the project list in the settings through its rows and buttons, then reads back the
 * records, the order of the rows and the alert on show. Changes to records reach the pane through
 * notices the context queues, so tests let the event loop run before they read the rows. A
 * deletion goes one of two ways: at once for a project on no document, or after an alert from the
 * window's presenter. Two tests do without the fixture because they need stores of their own, one
 * that can be made to fail and one reopened from disk.
 */
#include "ui/views/settings/ProjectSettings.h"

#include "core/model/DataModel.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "tests/core/model/FailingStore.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/ProjectRow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ProjectSettingsTest : public ::testing::Test
{
protected:
    // The window is shown because isVisible() and hasFocus() can only be true for a pane inside a
    // visible window.
    ProjectSettingsTest()
    {
        (new QVBoxLayout(&window))->addWidget(pane);
        window.resize(840, 480);
        window.show();
    }

    // The project is inserted but not saved. Call settle() before looking for its row.
    Project *project(const QString &name)
    {
        auto *made = store.context()->insertNew<Project>();
        made->setName(name);
        return made;
    }

    // Reads the fields in row order, so comparing the list checks the sorting as well as the
    // texts.
    QStringList names() const
    {
        QStringList result;
        for (const ProjectRow *row : pane->rows())
            result.append(row->nameField()->text());
        return result;
    }

    // Finds the row by its record, not its name, so it still works after a rename. Returns null
    // when the project has no row.
    ProjectRow *rowOf(const Project *wanted) const
    {
        for (ProjectRow *row : pane->rows()) {
            if (row->project() == wanted)
                return row;
        }
        return nullptr;
    }

    // Null when no dialog is up, and also when the current one isn't a message box.
    QMessageBox *alert() const { return qobject_cast<QMessageBox *>(presenter->current()); }

    // Clicks by the exact label, then lets the event loop deliver what the click set off. A label
    // that no button has clicks nothing.
    static void press(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text)
                button->click();
        }
        SettingsTesting::settle();
    }

    // The order matters: the pane's initializer needs the store, the window and the presenter. At
    // the end the window goes before the store and takes the pane, its child, with it, so the pane
    // never outlives the context it reads.
    SettingsStore store;
    QWidget window;
    DialogPresenter *presenter = new DialogPresenter(&window);
    ProjectSettings *pane = new ProjectSettings(store.context(), presenter, &window);
};

TEST_F(ProjectSettingsTest, an_empty_store_shows_the_text_the_button_and_the_hint)
{
    EXPECT_TRUE(pane->showsEmptyText());
    EXPECT_TRUE(pane->rows().isEmpty());
    EXPECT_EQ(pane->emptyText()->text(),
        u"No projects yet. Make one from a document's Project menu, or here.");
    EXPECT_TRUE(pane->addButton()->isVisible());
    SettingsTesting::grab(window, u"projects-empty"_qs);
}

TEST_F(ProjectSettingsTest, added_projects_are_blank_rows_with_the_prompt)
{
    pane->addButton()->click();
    pane->addButton()->click();

    // Read without settle(): each click must have its row in place by the time it returns.
    ASSERT_EQ(pane->rows().size(), 2);
    EXPECT_FALSE(pane->showsEmptyText());
    // Nameless rows read out by their places.
    EXPECT_EQ(pane->rows().at(1)->deleteButton()->accessibleName(), u"Delete project 2");
    EXPECT_EQ(pane->rows().at(1)->nameField()->accessibleName(), u"Name, project 2");
    for (const ProjectRow *row : pane->rows()) {
        EXPECT_EQ(row->nameField()->placeholderText(), u"Project name");
        EXPECT_EQ(ProjectSettings::deletionTitle(*row->project()), u"Delete “Untitled Project”?");
    }
    // A name of nothing but spaces counts as no name, as the empty one does.
    EXPECT_EQ(ProjectSettings::deletionTitle(*project(u"   "_qs)), u"Delete “Untitled Project”?");
}

TEST_F(ProjectSettingsTest, rows_follow_names_and_archiving_in_place)
{
    Project *website = project(u"Website"_qs);
    project(u"Brochure"_qs);
    SettingsTesting::settle();
    ProjectRow *row = rowOf(website);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(names(), (QStringList {u"Brochure"_qs, u"Website"_qs}));

    // Typing over the selection renames Website to Ads, which sorts before Brochure, so the row
    // moves from second place to first while it is being edited.
    row->nameField()->setFocus();
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), u"Ads"_qs);
    SettingsTesting::settle();

    EXPECT_EQ(website->name(), u"Ads");
    EXPECT_EQ(names(), (QStringList {u"Ads"_qs, u"Brochure"_qs}));
    // The same row widget must have moved. A row built anew would lose the focus and the cursor in
    // the middle of typing.
    EXPECT_EQ(rowOf(website), row);
    EXPECT_EQ(row->deleteButton()->accessibleName(), u"Delete Ads") << "named as renamed";
    EXPECT_EQ(row->nameField()->accessibleName(), u"Name, project 1");
    EXPECT_TRUE(row->nameField()->hasFocus());

    // Archived projects come after the active ones whatever their names: Ads now stands behind
    // Brochure, with its name dimmed. Clearing the box further down brings back both the place and
    // the full opacity.
    row->archivedBox()->click();
    SettingsTesting::settle();

    EXPECT_TRUE(website->isArchived());
    EXPECT_EQ(names(), (QStringList {u"Brochure"_qs, u"Ads"_qs}));
    EXPECT_DOUBLE_EQ(row->nameOpacity(), 0.6);
    SettingsTesting::grab(window, u"projects"_qs);

    row->archivedBox()->click();
    SettingsTesting::settle();

    EXPECT_EQ(names(), (QStringList {u"Ads"_qs, u"Brochure"_qs}));
    EXPECT_DOUBLE_EQ(row->nameOpacity(), 1.0);
}

TEST_F(ProjectSettingsTest, a_project_without_documents_goes_at_once_and_its_time_stays)
{
    Project *website = project(u"Website"_qs);
    // Time recorded on the project doesn't count as a document, so it neither brings up the alert
    // nor is deleted with the project; it only loses its link.
    TimeEntry *entry = TimeEntry::start(store.context(), nullptr, website, QString(),
        DocumentTesting::at(2026, 3, 7));
    SettingsTesting::settle();

    rowOf(website)->deleteButton()->click();
    SettingsTesting::settle();

    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(pane->rows().isEmpty());
    EXPECT_FALSE(entry->isDeleted());
    EXPECT_EQ(entry->project(), nullptr);
}

TEST_F(ProjectSettingsTest, a_project_on_a_document_is_deleted_only_when_confirmed)
{
    Project *website = project(u"Website"_qs);
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft);
    // This link alone makes the deletion ask first, even though the invoice is still a draft.
    invoice->setProject(website);
    SettingsTesting::settle();
    EXPECT_EQ(rowOf(website)->documentCount()->text(), u"1 docs");

    rowOf(website)->deleteButton()->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), u"Delete “Website”?");
    EXPECT_EQ(alert()->informativeText(),
        u"1 document keeps everything else and will have no project.");
    press(alert(), u"Cancel"_qs);

    // Cancel has to clear the pending project too, not just close the alert, and the invoice keeps
    // its link.
    EXPECT_EQ(pane->projectToDelete(), nullptr);
    EXPECT_EQ(invoice->project(), website);
    ASSERT_EQ(pane->rows().size(), 1);

    // The same way again, this time confirmed: the project goes, while the invoice stays and its
    // link becomes null.
    rowOf(website)->deleteButton()->click();
    press(alert(), u"Delete Project"_qs);

    EXPECT_TRUE(pane->rows().isEmpty());
    EXPECT_FALSE(invoice->isDeleted());
    EXPECT_EQ(invoice->project(), nullptr);
    EXPECT_EQ(ProjectSettings::deletionMessage(3),
        u"3 documents keep everything else and will have no project.");
}

// A store that fails under the pane, after it was shown and before it is made: the window's
// presenter shows the store's words, the rows stay as they were and nothing is deleted.
TEST(ProjectSettingsFailure, a_failing_store_is_shown_and_the_rows_stay)
{
    FailingStore failing;
    Context *context = failing.context();
    Project *website = context->insertNew<Project>();
    website->setName(QStringLiteral("Website"));
    // Saved while the store still works, so the project and its row exist before anything fails.
    context->save();
    QWidget window;
    DialogPresenter presenter(&window);
    auto *pane = new ProjectSettings(context, &presenter, &window);
    (new QVBoxLayout(&window))->addWidget(pane);
    window.show();
    ASSERT_EQ(pane->rows().size(), 1);
    ProjectRow *row = pane->rows().first();
    const auto alert = [&] { return qobject_cast<QMessageBox *>(presenter.current()); };
    const auto dismiss = [&] {
        alert()->accept();
        SettingsTesting::settle();
    };

    // From here on the pane's readings fail. The rename below is what makes it read again.
    failing.breakTable("Document");
    // Without selectAll the keys are added at the end: Website becomes “Website Ads”, and later
    // “Website Ads!”.
    row->nameField()->setFocus();
    QTest::keyClicks(row->nameField(), u" Ads"_qs);
    SettingsTesting::settle();

    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), u"The projects couldn't be read");
    EXPECT_FALSE(alert()->informativeText().isEmpty());
    // Compares pointers: the failed reading must keep this very row, not an equal one made anew.
    EXPECT_EQ(pane->rows(), QList<ProjectRow *> {row});
    dismiss();
    // This reading fails as well but must stay quiet, while the name is still written to the
    // project.
    QTest::keyClicks(row->nameField(), u"!"_qs);
    SettingsTesting::settle();
    EXPECT_EQ(alert(), nullptr) << "once for a run of failed readings, not at every key";
    EXPECT_EQ(website->name(), u"Website Ads!");

    // A failed deletion is reported even though failed readings have gone quiet, and it leaves no
    // project pending.
    row->deleteButton()->click();
    SettingsTesting::settle();

    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), u"The project couldn't be deleted");
    EXPECT_FALSE(website->isDeleted());
    EXPECT_EQ(pane->projectToDelete(), nullptr);
    dismiss();

    // A new pane has no earlier rows to keep. Its first reading fails, is reported again, and
    // leaves it empty.
    auto *second = new ProjectSettings(context, &presenter, &window);
    SettingsTesting::settle();

    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), u"The projects couldn't be read");
    EXPECT_TRUE(second->rows().isEmpty());
}

TEST_F(ProjectSettingsTest, a_project_chosen_in_the_open_editor_is_asked_about)
{
    Project *website = project(u"Website"_qs);
    store.context()->save();
    // Stands for an open editor: the draft exists only in this child context and is never saved.
    // The project is looked up by its ID because a record must be linked to one of its own
    // context. The pane has to count the draft all the same.
    Context session(store.context());
    auto *draft = session.insertNew<Document>();
    draft->setProject(static_cast<Project *>(session.existingObject(website->objectID())));
    SettingsTesting::settle();

    rowOf(website)->deleteButton()->click();

    ASSERT_NE(alert(), nullptr) << "not deleted behind the editor's back";
    EXPECT_EQ(alert()->informativeText(),
        u"1 document keeps everything else and will have no project.");
    press(alert(), u"Cancel"_qs);
    EXPECT_FALSE(website->isDeleted());
}

// A saved library as the app opens it: each project's documents are counted, never loaded into
// the context, where every document of every project would stay as a record.
TEST(ProjectSettingsCounting, documents_on_projects_are_counted_without_loading_them)
{
    QTemporaryDir folder;
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    {
        // The inner scope closes this store before the next one opens the folder, so the second
        // context starts with nothing loaded.
        Store earlier(DataModel::model(), Store::Location::directory(folder.path()), options);
        auto *website = earlier.viewContext()->insertNew<Project>();
        website->setName(QStringLiteral("Website"));
        for (int i = 0; i < 3; ++i)
            earlier.viewContext()->insertNew<Document>()->setProject(website);
        // A fourth document on no project, which must not be counted: the row says 3, not 4.
        earlier.viewContext()->insertNew<Document>();
        earlier.save();
    }
    Store store(DataModel::model(), Store::Location::directory(folder.path()), options);
    QWidget window;
    DialogPresenter presenter(&window);
    auto *pane = new ProjectSettings(store.viewContext(), &presenter, &window);
    (new QVBoxLayout(&window))->addWidget(pane);
    window.show();
    ASSERT_EQ(pane->rows().size(), 1);

    pane->rows().first()->deleteButton()->click();
    SettingsTesting::settle();

    EXPECT_EQ(pane->rows().first()->documentCount()->text(), u"3 docs");
    const auto *alert = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(),
        u"3 documents keep everything else and will have no project.");
    // Looks at what the context holds after both the row's count and the alert's were made.
    // Loading the documents to count them would leave them registered here.
    const QList<Record *> registered = store.viewContext()->registeredObjects();
    EXPECT_EQ(std::count_if(registered.cbegin(), registered.cend(),
                  [](const Record *record) {
                      return record->entity().name == QLatin1String(Document::entityName);
                  }),
        0);
}

} // namespace
