/*
 * Drives the typing helpers against a real, exposed window and checks both the resulting text and
 * the signals a user's typing would cause. A field is looked up by its current text, then text is
 * replaced or inserted and Return pressed, either on that field or on whatever holds the focus.
 * The fixture builds one field for each case the lookup must tell apart.
 */
#include "app/selfcheck/Typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TypingWindow : public ::testing::Test
{
protected:
    TypingWindow()
    {
        readOnly->setReadOnly(true);
        filled->setText(QStringLiteral("Müller GmbH"));
        // An explicit hide survives showing the parent window, so this field stays hidden after
        // window->show().
        hidden->hide();
        spin->setValue(42);
        // The read-only and hidden fields are empty too and come before the usable empty one, so a
        // lookup that failed to skip them would return the wrong field. Adding them to the layout
        // also makes them children of the window, which then owns them.
        for (QWidget *widget : {static_cast<QWidget *>(readOnly), static_cast<QWidget *>(hidden),
                 static_cast<QWidget *>(filled), static_cast<QWidget *>(empty),
                 static_cast<QWidget *>(spin)})
            layout->addWidget(widget);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *layout = new QVBoxLayout(window.get());
    QLineEdit *readOnly = new QLineEdit;
    QLineEdit *hidden = new QLineEdit;
    QLineEdit *filled = new QLineEdit;
    QLineEdit *empty = new QLineEdit;
    QSpinBox *spin = new QSpinBox;
};

TEST_F(TypingWindow, fields_are_found_by_exact_text_skipping_read_only_and_hidden_ones)
{
    EXPECT_EQ(Typing::field(window.get(), QString()), empty);
    EXPECT_EQ(Typing::field(window.get(), QStringLiteral("Müller GmbH")), filled);
    EXPECT_EQ(Typing::field(window.get(), QStringLiteral("Müller")), nullptr);
    ASSERT_NE(Typing::field(window.get(), QStringLiteral("42")), nullptr);
    // A spin box shows its number in an inner line edit, so the match is that child and not the
    // spin box itself.
    EXPECT_EQ(Typing::field(window.get(), QStringLiteral("42"))->parentWidget(), spin);
}

TEST_F(TypingWindow, replacing_types_the_text_before_editing_ends)
{
    // textEdited is not emitted by setText(), so one signal proves that the text arrived as user
    // input, in a single edit rather than an erase followed by an insert.
    QSignalSpy edits(filled, &QLineEdit::textEdited);
    QSignalSpy ends(filled, &QLineEdit::editingFinished);

    Typing::replace(filled, QStringLiteral("Schmidt AG"));

    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].toString(), QStringLiteral("Schmidt AG"));
    // editingFinished comes with Return or the loss of focus; neither has happened yet.
    EXPECT_EQ(ends.count(), 0);
    EXPECT_TRUE(filled->hasFocus());

    Typing::insert(filled, QStringLiteral("!"));
    Typing::pressReturn(filled);

    EXPECT_EQ(filled->text(), QStringLiteral("Schmidt AG!"));
    EXPECT_EQ(ends.count(), 1);
}

TEST_F(TypingWindow, replacing_with_nothing_erases_and_a_spin_box_takes_typed_digits)
{
    Typing::replace(filled, QString());
    // Looked up before its text changes, since 42 is what identifies it.
    QLineEdit *spinField = Typing::field(window.get(), QStringLiteral("42"));
    Typing::replace(spinField, QStringLiteral("17"));
    Typing::pressReturn(spinField);

    EXPECT_EQ(filled->text(), QString());
    EXPECT_EQ(spin->value(), 17);
}

// Typing at the focus reaches whatever text input has it, and nothing else.
TEST_F(TypingWindow, typing_at_the_focus_reaches_only_a_focused_text_input)
{
    auto *notes = new QPlainTextEdit;
    layout->addWidget(notes);
    notes->show();
    QApplication::setActiveWindow(window.get());
    QSignalSpy returns(filled, &QLineEdit::returnPressed);

    // The spin box itself takes the focus on behalf of its inner line edit, so no text input is
    // focused and the 9 is dropped.
    spin->setFocus();
    EXPECT_EQ(Typing::focusedText(window.get()), nullptr) << "a spin box is no text input";
    Typing::insertAtFocus(window.get(), QStringLiteral("9"));
    filled->setFocus();
    // Text goes in at the cursor, so position 0 puts "Die " in front of the name.
    filled->setCursorPosition(0);
    ASSERT_EQ(Typing::focusedText(window.get()), filled);
    Typing::insertAtFocus(window.get(), QStringLiteral("Die "));
    Typing::pressReturnAtFocus(window.get());
    notes->setFocus();
    Typing::insertAtFocus(window.get(), QStringLiteral("Call back"));

    EXPECT_EQ(spin->value(), 42);
    EXPECT_EQ(filled->text(), QStringLiteral("Die Müller GmbH"));
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Call back"));
    EXPECT_TRUE(notes->hasFocus());
}

} // namespace
