/*
 * Drives the editor's project picker and tags field through their widgets and checks what reaches
 * the open document. Saved records are made in the store's context, while the block and the open
 * invoice work in the session's context, so a project from one has to be looked up by object ID in
 * the other. Edits show in the session's document at once. A discard drops them before the store
 * has seen them.
 */
#include "ui/views/editor/ProjectAndTags.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/editor/EditorTesting.h"

#include "core/model/Project.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProjectAndTagsTest : public ::testing::Test
{
protected:
    // The returned pointer belongs to the store's context. Look it up by object ID in the
    // session's context before giving it to the open document.
    Project *project(const QString &name, bool archived = false)
    {
        auto *made = invoice.m_store.insert<Project>();
        made->setName(name);
        made->setIsArchived(archived);
        invoice.m_store.context()->save();
        return made;
    }

    // Another saved document carrying `tags`.
    void tagged(const QString &tags)
    {
        auto *other = invoice.m_store.insert<Document>();
        other->setTags(tags);
        invoice.m_store.context()->save();
    }

    // Without a parent or layout the block is a window of its own, so it is sized by hand.
    std::unique_ptr<ProjectAndTags> shown()
    {
        auto block = std::make_unique<ProjectAndTags>(invoice.session.get());
        block->resize(420, block->sizeHint().height());
        block->show();
        return block;
    }

    // A separator counts as an item with empty text, so it appears as "" and takes up an index.
    static QStringList entries(const QComboBox *picker)
    {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i)
            texts << picker->itemText(i);
        return texts;
    }

    static void choose(QComboBox *picker, int index)
    {
        // Setting the index in code does not emit activated(), which Qt keeps for a user's choice,
        // so it is sent by hand.
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Both ways out must leave no dialog behind, even creating from a blank name. The ASSERT
    // leaves only this helper, and the calling test goes on.
    void name(ProjectAndTags &block, const QString &text, bool create)
    {
        block.newProject();
        QDialog *dialog = block.newProjectDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        dialog->findChild<QLineEdit *>(QStringLiteral("projectName"))->setText(text);
        if (create)
            dialog->findChild<QPushButton *>(QStringLiteral("createProject"))->click();
        else
            dialog->reject();
        EXPECT_EQ(block.newProjectDialog(), nullptr);
    }

    QString storedTags() const { return invoice.document()->tags(); }

    OpenInvoice invoice;
};

TEST_F(ProjectAndTagsTest, PickerOffersNoneTheActiveProjectsAndAnArchivedOneLast)
{
    Project *website = project(QStringLiteral("Website"));
    project(QStringLiteral("Branding"));
    Project *old = project(QStringLiteral("Old & done"), true);
    auto block = shown();
    QComboBox *picker = block->projectPicker();
    // Website was saved before Branding, so the order is by name and not by creation. The archived
    // project is left out while the document does not use it.
    EXPECT_EQ(entries(picker), QStringList({"None", "", "Branding", "Website"}));
    EXPECT_EQ(picker->currentIndex(), 0);

    // Index 3 is Website, because the separator takes index 1.
    choose(picker, 3);
    EXPECT_EQ(invoice.document()->project(), invoice.session->context()->existingObject(
                                                 website->objectID()));

    // The picker does not offer the archived project yet, so it is set on the document directly.
    invoice.document()->setProject(static_cast<Project *>(
        invoice.session->context()->existingObject(old->objectID())));
    // Delivers the pending change, on which the picker rebuilds its entries.
    invoice.session->context()->processPendingChanges();
    EXPECT_EQ(entries(picker), QStringList({"None", "", "Branding", "Website", "Old & done"}));
    EXPECT_EQ(picker->currentIndex(), 4);
    choose(picker, 4);
    EXPECT_EQ(invoice.document()->project()->name(), QStringLiteral("Old & done"))
        << "the kept entry changes nothing";

    choose(picker, 0);
    EXPECT_EQ(invoice.document()->project(), nullptr);
}

TEST_F(ProjectAndTagsTest, NewProjectIsCreatedOnlyFromANameAndGoesWithADiscard)
{
    auto block = shown();
    name(*block, QStringLiteral("   "), true);
    name(*block, QStringLiteral("Website"), false);
    EXPECT_TRUE(Project::all(invoice.session->context(), true).isEmpty());

    // Blanks and the tab around the name are cut off.
    name(*block, QStringLiteral("  Relaunch \t"), true);
    invoice.session->context()->processPendingChanges();
    ASSERT_NE(invoice.document()->project(), nullptr);
    EXPECT_EQ(invoice.document()->project()->name(), QStringLiteral("Relaunch"));
    EXPECT_EQ(block->projectPicker()->currentText(), QStringLiteral("Relaunch"));

    // The project was created in the session's context and never saved, so discarding removes it
    // together with the assignment.
    invoice.session->discard();
    EXPECT_TRUE(Project::all(invoice.m_store.context(), true).isEmpty());
}

TEST_F(ProjectAndTagsTest, TypedTagsAreStoredCleanAndOnlyWhenTheyChange)
{
    struct Row
    {
        const char *typed;
        const char *stored;
    };
    // Parts are trimmed, empty ones dropped and repeats removed ignoring case, the first spelling
    // winning: "Web, web, print" gives "Web, print", and " , ," gives nothing.
    const Row rows[] = {
        {"web, print", "web, print"},
        {"web,print", "web, print"},
        {"web,,print", "web, print"},
        {" , ,", ""},
        {"Web, web, print", "Web, print"},
    };
    auto block = shown();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        type(block->tagsField(), QString::fromUtf8(row.typed));
        EXPECT_EQ(storedTags(), QString::fromUtf8(row.stored));
    }

    type(block->tagsField(), QStringLiteral("web, print"));
    const qint64 before = invoice.revision();
    // The keys land at the end of the text. The tags read from it are still web and print, so
    // nothing is written, and the field keeps the comma for the next tag.
    QTest::keyClicks(block->tagsField(), QStringLiteral(", "));
    EXPECT_EQ(invoice.revision(), before) << "a trailing comma writes nothing";
    EXPECT_EQ(block->tagsField()->text(), QStringLiteral("web, print, "));
    QTest::keyClick(block->tagsField(), Qt::Key_Return);
    EXPECT_GT(invoice.revision(), before) << "Return always stores";
    EXPECT_EQ(storedTags(), QStringLiteral("web, print"));
}

TEST_F(ProjectAndTagsTest, SuggestionsLeaveOutTheDocumentsTagsIgnoringCase)
{
    {
        auto block = shown();
        EXPECT_FALSE(block->suggestionsButton()->isEnabled()) << "no tag anywhere";
    }
    // "Retainer" differs from the document's "retainer" only in case, which leaves "print" as the
    // single suggestion.
    tagged(QStringLiteral("Retainer, print"));
    invoice.document()->setTags(QStringLiteral("retainer"));
    // Saved first, so that a change found after showing the block could only come from the block.
    invoice.session->save();
    auto block = shown();
    EXPECT_FALSE(invoice.session->hasChanges()) << "showing the block changes nothing";
    EXPECT_EQ(block->tagsField()->text(), QStringLiteral("retainer"));
    EXPECT_TRUE(block->suggestionsButton()->isEnabled());
    // Sent by hand to have the menu prepare its entries without popping up.
    emit block->suggestionsMenu()->aboutToShow();
    const QList<QAction *> offered = block->suggestionsMenu()->actions();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first()->text(), QStringLiteral("print"));

    offered.first()->trigger();
    EXPECT_EQ(storedTags(), QStringLiteral("retainer, print"));
    EXPECT_EQ(block->tagsField()->text(), QStringLiteral("retainer, print"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(ScreenGrab::grab(*block, "project-and-tags.png")));
    // Both known tags are now on the document, so nothing is left to suggest. The button stays
    // enabled all the same, unlike in the store without any tags above.
    EXPECT_TRUE(block->suggestions().isEmpty());
    EXPECT_TRUE(block->suggestionsButton()->isEnabled());
}

} // namespace
