/*
 * Checks the settings pane for email texts, which are stored by kind and language through
 * EmailTemplates. The tests act on the pane's fields, pickers and placeholder menu, then compare
 * what the pane shows with what the store holds. Where a value is set from code, the signal Qt
 * sends only for user input is emitted by hand. settle() runs the event loop so that changes to
 * the business or the texts have reached the pane before it is read.
 */
#include "ui/views/email/EmailSettings.h"

#include "ui/views/email/MessageEditor.h"
#include "ui/views/widgets/FormSection.h"
#include "core/email/EmailPlaceholder.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ScreenGrab.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using DocumentTesting::at;

class EmailSettingsTest : public ::testing::Test
{
protected:
    EmailSettingsTest()
    {
        // The pane is a member and already exists here, so these values reach it as changes to the
        // business.
        business->setName(QStringLiteral("Brell Studio"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        // A second pass handles events that were posted while the first one ran.
        QCoreApplication::processEvents();
    }

    EmailText stored(EmailKind kind, DocumentLanguage language) const
    {
        return EmailTemplates::text(kind, language, store.context());
    }

    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
    // Declared last because it needs the business, which in turn comes from the store's context.
    // It is also destroyed first, while both still exist. The clock is fixed at 20 March 2026.
    EmailSettings pane {business, [] { return at(2026, 3, 20); }};
};

TEST_F(EmailSettingsTest, typing_the_default_back_shows_default_text)
{
    const EmailText builtIn = EmailTemplates::defaultText(EmailKind::invoice, DocumentLanguage::english);
    pane.show();
    pane.subjectField()->setFocus();

    QTest::keyClicks(pane.subjectField(), QStringLiteral("!"));
    settle();
    EXPECT_EQ(pane.textSection()->header()->text(), QStringLiteral("Your text"));
    EXPECT_TRUE(pane.restoreButton()->isEnabled());
    EXPECT_EQ(pane.exampleSubject()->text().right(1), QStringLiteral("!")) << "the example follows";

    // Deleting the "!" makes the text equal to the built-in one again. That alone counts as not
    // customized, so an earlier edit leaves no trace.
    QTest::keyClick(pane.subjectField(), Qt::Key_Backspace);
    settle();

    EXPECT_EQ(pane.subjectField()->text(), builtIn.subject);
    EXPECT_EQ(pane.textSection()->header()->text(), QStringLiteral("Default text"));
    EXPECT_FALSE(pane.restoreButton()->isEnabled());
    EXPECT_FALSE(EmailTemplates::isCustomized(EmailKind::invoice, DocumentLanguage::english, store.context()));
}

TEST_F(EmailSettingsTest, a_subject_edit_stores_the_built_in_message_and_restore_touches_only_its_text)
{
    const EmailText builtIn = EmailTemplates::defaultText(EmailKind::quote, DocumentLanguage::german);
    // Two neighbours of the text under test: the same kind in another language, and another kind
    // in the same language. Restoring must leave both as they are.
    EmailTemplates::set({QStringLiteral("Mine"), QStringLiteral("Body")}, EmailKind::quote,
        DocumentLanguage::english, store.context());
    EmailTemplates::set({QStringLiteral("Rechnung"), QStringLiteral("Text")}, EmailKind::invoice,
        DocumentLanguage::german, store.context());
    pane.setKind(EmailKind::quote);
    pane.setLanguage(DocumentLanguage::german);

    pane.subjectField()->setText(QStringLiteral("Angebot"));
    // setText() does not emit textEdited(), so the edit is announced by hand. The stored text then
    // has the new subject along with the built-in body.
    emit pane.subjectField()->textEdited(QStringLiteral("Angebot"));
    EXPECT_EQ(stored(EmailKind::quote, DocumentLanguage::german),
        (EmailText {QStringLiteral("Angebot"), builtIn.body}));

    pane.restoreButton()->click();
    settle();

    EXPECT_EQ(stored(EmailKind::quote, DocumentLanguage::german), builtIn);
    EXPECT_EQ(pane.subjectField()->text(), builtIn.subject);
    EXPECT_EQ(stored(EmailKind::quote, DocumentLanguage::english).subject, QStringLiteral("Mine"));
    EXPECT_EQ(stored(EmailKind::invoice, DocumentLanguage::german).subject, QStringLiteral("Rechnung"));
}

TEST_F(EmailSettingsTest, a_placeholder_goes_into_the_message_and_the_menu_follows_the_kind)
{
    const auto titles = [this] {
        QStringList result;
        for (const QAction *item : pane.placeholderMenu()->actions())
            result.append(item->text());
        return result;
    };
    // Taken while the pane still shows its first kind, the invoice, to compare with the menu after
    // the switch. Each placeholder has one item, labelled with its token and a summary.
    const QStringList invoiceItems = titles();
    ASSERT_EQ(invoiceItems.size(), availablePlaceholders(EmailKind::invoice).size());
    EXPECT_EQ(invoiceItems.first(),
        token(availablePlaceholders(EmailKind::invoice).first()) + QStringLiteral(" – ")
            + summary(availablePlaceholders(EmailKind::invoice).first()));

    pane.kindPicker()->setCurrentIndex(pane.kindPicker()->findText(QStringLiteral("Final Notice")));
    // Setting the index from code does not emit activated(), which the pane takes as the user's
    // choice.
    emit pane.kindPicker()->activated(pane.kindPicker()->currentIndex());
    EXPECT_EQ(pane.kind(), EmailKind::finalNotice);
    EXPECT_EQ(titles().size(), availablePlaceholders(EmailKind::finalNotice).size());
    EXPECT_NE(titles(), invoiceItems);

    // With the whole message selected, the inserted token replaces it. Field and store can then be
    // compared with the bare token.
    pane.messageEditor()->selectAll();
    pane.placeholderMenu()->actions().first()->trigger();
    settle();

    const QString inserted = token(availablePlaceholders(EmailKind::finalNotice).first());
    EXPECT_EQ(pane.messageEditor()->text(), inserted);
    EXPECT_EQ(stored(EmailKind::finalNotice, DocumentLanguage::english).body, inserted);
}

TEST_F(EmailSettingsTest, follows_the_business_language_until_one_is_picked)
{
    business->setLanguageCode(QStringLiteral("fr"));
    // No language has been picked so far, so the pane moves to French together with the business.
    settle();
    EXPECT_EQ(pane.language(), DocumentLanguage::french);
    EXPECT_EQ(pane.subjectField()->text(),
        EmailTemplates::defaultText(EmailKind::invoice, DocumentLanguage::french).subject);

    // Index 4 is Dutch in the picker. From this choice on, the business changing to Italian must
    // no longer move the pane.
    pane.languagePicker()->setCurrentIndex(4);
    emit pane.languagePicker()->activated(4);
    business->setLanguageCode(QStringLiteral("it"));
    settle();

    EXPECT_EQ(pane.language(), DocumentLanguage::dutch);
    EXPECT_EQ(pane.languagePicker()->currentText(), nativeName(DocumentLanguage::dutch));
}

TEST_F(EmailSettingsTest, grab_at_the_tab_size)
{
    pane.resize(840, 640);
    pane.show();
    const QImage image = ScreenGrab::grab(pane, QStringLiteral("email-settings.png"));
    // A blank picture would have a single colour, so this shows that the pane drew something.
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
}

} // namespace
