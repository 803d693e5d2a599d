/*
 * Answers the password prompt without a person: the dialogOpened hook receives the dialog and
 * types into it, accepts, rejects or deletes it, while QCoro::waitFor runs the event loop until
 * the task gives its answer.
 */
#include "ui/views/lock/PasswordDialogPrompt.h"

#include "ui/views/lock/PasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

TEST(PasswordDialogPrompt, hands_over_the_typed_password_once)
{
    PasswordDialogPrompt prompt;
    QString shownReason;
    QPointer<QLineEdit> field;
    prompt.dialogOpened = [&](PasswordDialog &dialog) {
        shownReason = dialog.findChild<QLabel *>(QStringLiteral("passwordReason"))->text();
        field = dialog.passwordField();
        field->insert(QStringLiteral("pässword"));
        dialog.accept();
    };

    const std::optional<QByteArray> password
        = QCoro::waitFor(prompt.askPassword(QStringLiteral("unlock your invoices")));

    ASSERT_TRUE(password);
    // The ä takes two bytes in UTF-8, so eight typed characters come back as nine bytes.
    EXPECT_EQ(*password, QStringLiteral("pässword").toUtf8());
    EXPECT_EQ(shownReason, QStringLiteral("Quillmoor is trying to unlock your invoices."));
    // A null field means the dialog is gone; if it still lives, its password must have been wiped.
    EXPECT_TRUE(!field || field->text().isEmpty());
}

TEST(PasswordDialogPrompt, cancelling_or_losing_the_dialog_gives_nothing)
{
    PasswordDialogPrompt prompt;
    const std::function<void(PasswordDialog &)> endings[] = {
        [](PasswordDialog &dialog) {
            QTest::keyClicks(dialog.passwordField(), QStringLiteral("secret"));
            dialog.reject();
        },
        [](PasswordDialog &dialog) { delete &dialog; },
    };
    // The second ending deletes the dialog while its answer is still awaited.
    for (const auto &ending : endings) {
        prompt.dialogOpened = ending;

        const std::optional<QByteArray> password
            = QCoro::waitFor(prompt.askPassword(QStringLiteral("turn off the lock")));

        EXPECT_FALSE(password);
    }
}

} // namespace
