/*
 * Tests the text block of the editor through its field and its preset menu: what the menu lists,
 * and what its actions do to the invoice, the stored presets and the settings navigation. Text
 * goes in as key events through type, which moves the focus away and settles before a test reads
 * the document. Menu actions come from items and item, which announce the menu's opening first so
 * that it is up to date. Both blocks work on one document, session and model, so tests can also
 * check that using one leaves the other alone.
 */
#include "ui/views/editor/DocumentTextBlock.h"

#include "tests/ui/views/catalog/CatalogViewTesting.h"
#include "tests/ui/views/editor/EditorTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "tests/support/ManualTimer.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include "core/documents/DayCalendar.h"
#include "core/model/TextPreset.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using SettingsTesting::settle;

namespace {

// The intro and closing blocks of an open invoice in a shown window, a documents model over
// the same store to save presets, and stored presets: two intro ones (one untitled) and a
// closing one.
class DocumentTextBlockTest : public ::testing::Test
{
protected:
    DocumentTextBlockTest()
    {
        Context *main = open.m_store.context();
        preset(TextPresetKind::intro, QStringLiteral("Thanks"), QStringLiteral("Thank you!"), 0);
        preset(TextPresetKind::intro, QString(),
            QStringLiteral("Dear client,\nas agreed & by mail, I bill the following:"), 1);
        preset(TextPresetKind::outro, QStringLiteral("Pay soon"), QStringLiteral("Please pay."), 0);
        // The presets above are only inserted; this one save stores them all before the model and
        // the blocks are made.
        main->save();
        model = std::make_unique<DocumentsModel>(main,
            main->fetchAs<Business>(FetchRequest()).first(), &scratch.navigator,
            [] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system(),
            std::make_unique<ManualTimer>());

        Document *document = open.document();
        // The block reads and writes the invoice through this getter and setter pair. Only the
        // intro block gets an opener; the closing block gets null, which the settings test uses as
        // the case where settings cannot open.
        intro = new DocumentTextBlock(QStringLiteral("Intro"), TextPresetKind::intro,
            changes(document, &Document::introText, &Document::setIntroText), open.session.get(),
            model.get(), &opener);
        closing = new DocumentTextBlock(QStringLiteral("Closing text"), TextPresetKind::outro,
            changes(document, &Document::outroText, &Document::setOutroText), open.session.get(),
            model.get(), nullptr);
        // Adding the blocks and the line edit to the window's layout makes the window their
        // parent, so it deletes them.
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(intro);
        layout->addWidget(closing);
        layout->addWidget(elsewhere);
        window.resize(700, 400);
        window.show();
        // Focus events reach a field only in the active window, and type depends on them.
        QApplication::setActiveWindow(&window);
    }

    void preset(TextPresetKind kind, const QString &title, const QString &text, qint32 index)
    {
        auto *made = open.m_store.context()->insertNew<TextPreset>();
        made->setKind(kind);
        made->setTitle(title);
        made->setText(text);
        made->setSortIndex(index);
    }

    // The menu's items as they are when it opens; separators read "--".
    static QStringList items(DocumentTextBlock *block)
    {
        // Emitted by hand, so the menu prepares its items without being opened on screen.
        emit block->presetsMenu()->aboutToShow();
        QStringList result;
        for (const QAction *action : block->presetsMenu()->actions())
            result.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        return result;
    }

    // Matches the whole text of the action, including doubled ampersands, and gives null when
    // there is none.
    static QAction *item(DocumentTextBlock *block, const QString &text)
    {
        emit block->presetsMenu()->aboutToShow();
        for (QAction *action : block->presetsMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Replaces the block's whole text, as a user would. The text must not be empty: no key would
    // follow the selection, and the old text would stay.
    void type(DocumentTextBlock *block, const QString &text)
    {
        block->textField()->setFocus();
        QTest::keyClick(block->textField(), Qt::Key_A, Qt::ControlModifier);
        // Line breaks are typed as Return between the parts, so a leading break gives an empty
        // first part followed by Return.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(block->textField(), Qt::Key_Return);
            QTest::keyClicks(block->textField(), lines[i]);
        }
        // Leaving the field ends the edit, as when a user clicks elsewhere.
        elsewhere->setFocus();
        settle();
    }

    OpenInvoice open;
    ScratchNavigator scratch;
    RecordingOpener opener;
    std::unique_ptr<DocumentsModel> model;
    // Declared after the session, navigator, opener and model, so it is destroyed before them,
    // together with the blocks that point to them.
    QWidget window;
    DocumentTextBlock *intro = nullptr;
    DocumentTextBlock *closing = nullptr;
    // Takes the focus away from a block's field.
    QLineEdit *const elsewhere = new QLineEdit;
};

} // namespace

TEST_F(DocumentTextBlockTest, each_block_lists_only_the_presets_of_its_kind)
{
    // The untitled preset is listed by its text: the line break becomes a space and the label
    // stops after 40 characters, at "bill". The ampersand is doubled only after that count, since
    // a single one in an action's text would mark a shortcut key.
    EXPECT_EQ(items(intro),
        QStringList({"Thanks", "Dear client, as agreed && by mail, I bill", "--",
            "Save as Preset", "Edit Presets…"}));
    EXPECT_EQ(items(closing), QStringList({"Pay soon", "--", "Save as Preset", "Edit Presets…"}));

    type(intro, QStringLiteral("Dear client,\nas agreed:"));
    SettingsTesting::grab(window, QStringLiteral("texts"));
    // Called only to bring the menu up to date before its picture is taken.
    items(intro);
    intro->presetsMenu()->adjustSize();
    SettingsTesting::grab(*intro->presetsMenu(), QStringLiteral("presets"));
}

TEST_F(DocumentTextBlockTest, choosing_a_preset_replaces_the_whole_text)
{
    type(intro, QStringLiteral("Old words"));
    // The old text must have reached the document, or the replacement below would prove nothing.
    ASSERT_EQ(open.document()->introText(), QStringLiteral("Old words"));

    item(intro, QStringLiteral("Thanks"))->trigger();

    EXPECT_EQ(open.document()->introText(), QStringLiteral("Thank you!"));
    EXPECT_EQ(intro->textField()->text(), QStringLiteral("Thank you!"));
    EXPECT_EQ(open.document()->outroText(), QString());
}

TEST_F(DocumentTextBlockTest, save_as_preset_needs_text_and_stores_it_last_of_its_kind)
{
    // Spaces and line breaks alone do not count as text.
    type(closing, QStringLiteral("  \n\n  "));
    EXPECT_FALSE(item(closing, QStringLiteral("Save as Preset"))->isEnabled());

    type(closing, QStringLiteral("\nKind regards\nAnna"));
    item(closing, QStringLiteral("Save as Preset"))->trigger();

    EXPECT_FALSE(open.m_store.context()->hasChanges()) << "saved at once";
    const QList<TextPreset *> stored = TextPreset::all(TextPresetKind::outro, open.m_store.context());
    ASSERT_EQ(stored.size(), 2);
    // The title comes from the first line that is not blank, while the stored text keeps its
    // leading line break.
    EXPECT_EQ(stored.last()->title(), QStringLiteral("Kind regards"));
    EXPECT_EQ(stored.last()->text(), QStringLiteral("\nKind regards\nAnna"));
    // Second in the menu, right after the preset the fixture stored with sort index 0.
    EXPECT_EQ(items(closing).at(1), QStringLiteral("Kind regards"));
    EXPECT_FALSE(items(intro).contains(QStringLiteral("Kind regards")));
}

TEST_F(DocumentTextBlockTest, edit_presets_opens_the_texts_tab_when_settings_can_open)
{
    EXPECT_FALSE(item(closing, QStringLiteral("Edit Presets…"))->isEnabled());

    item(intro, QStringLiteral("Edit Presets…"))->trigger();

    EXPECT_EQ(scratch.navigator.settingsTab(), SettingsTab::texts);
    EXPECT_EQ(opener.opened, 1);
}
