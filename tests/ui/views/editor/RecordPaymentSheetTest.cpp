/*
 * Tests recording a payment, from the wording of the hint alone up to a saved payment listed in
 * the section. The fixture joins the parts in a loop: the section's button makes the model hold a
 * payment draft, the model's signal refreshes the presenter, and the presenter shows a sheet for
 * as long as there is a draft. Recording or Escape ends the draft and so closes the sheet. Part of
 * this runs through the event loop, so the tests settle before they look at the outcome. Amounts
 * are in minor units: 4000 is 40.00.
 */
#include "ui/views/editor/RecordPaymentSheet.h"

#include "tests/support/ScreenGrab.h"
#include "tests/support/AccessibleText.h"
#include "tests/ui/views/editor/PaymentsTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/views/editor/PaymentRow.h"
#include "ui/views/editor/PaymentsSection.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FocusedEdit.h"
#include "ui/views/widgets/FormattedField.h"

#include "core/model/Payment.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using SettingsTesting::settle;

using PaymentsTesting::euros;

namespace {

struct HintRow
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // Negative when more was paid than invoiced.
    int64_t amountDue;
    int64_t amount;
    QString text;
    bool exceedsDue;
};

// Has to stay in the namespace of HintRow, where googletest finds it by argument-dependent lookup.
// Otherwise a failing row would be printed as raw bytes.
void PrintTo(const HintRow &row, std::ostream *out)
{
    *out << row.name;
}

class PaymentHint : public ::testing::TestWithParam<HintRow>
{
};

} // namespace

TEST_P(PaymentHint, says_what_the_amount_does)
{
    const HintRow &row = GetParam();

    // The currency code is passed in lower case while the expected texts are built with "EUR", so
    // the hint must format both alike.
    const RecordPaymentSheet::HintText hint
        = RecordPaymentSheet::hint(row.amount, row.amountDue, QStringLiteral("eur"));

    EXPECT_EQ(hint.text, row.text);
    EXPECT_EQ(hint.exceedsDue, row.exceedsDue);
}

// With 10000 due, 4000 leaves 6000 open and 12000 is 2000 too much. A negative due counts as zero:
// at -500 due, paying 300 is 300 more than 0.00, not 800 more. An amount of zero asks for input
// whatever is due.
INSTANTIATE_TEST_SUITE_P(Table, PaymentHint,
    ::testing::Values(HintRow {"nothing_entered", 10000, 0,
                          QStringLiteral("Enter the amount you received."), false},
        HintRow {"pays_in_full", 10000, 10000,
            QStringLiteral("%1 is due: this pays the invoice in full.").arg(euros(10000)), false},
        HintRow {"leaves_some_open", 10000, 4000,
            QStringLiteral("%1 is due: %2 stays open after this.").arg(euros(10000), euros(6000)),
            false},
        HintRow {"more_than_due", 10000, 12000,
            QStringLiteral("That's %1 more than the %2 due.").arg(euros(2000), euros(10000)), true},
        HintRow {"overpaid_starts_at_nothing", -500, 0,
            QStringLiteral("Enter the amount you received."), false},
        HintRow {"overpaid_takes_nothing_as_due", -500, 300,
            QStringLiteral("That's %1 more than the %2 due.").arg(euros(300), euros(0)), true}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// The sheet over a draft of the open invoice, shown by a window's presenter as in the app.
class RecordPaymentSheetTest : public ::testing::Test
{
protected:
    RecordPaymentSheetTest()
    {
        auto *layout = new QVBoxLayout(&window);
        section = new PaymentsSection(open.session(), open.model.get());
        // The layout hands the section to the window, which deletes it.
        layout->addWidget(section);
        window.resize(720, 320);
        // The presenter calls this to learn which sheet should be up. No draft means no sheet.
        presenter.addSheet([this]() -> std::optional<DialogPresenter::PendingSheet> {
            PaymentDraft *draft = open.model->paymentDraft();
            if (!draft)
                return std::nullopt;
            // The ID ties the sheet to this one draft. The factory keeps a plain pointer to the
            // draft, so it may run only while the model still holds it.
            return DialogPresenter::PendingSheet {draft->id().toString(),
                [this, draft](QWidget *parent) {
                    return new RecordPaymentSheet(draft, open.model.get(), parent);
                },
                [this] {
                    // Cancelling ends the draft in the model, after which the provider above
                    // returns nothing.
                    open.model->cancelPayment();
                }};
        });
        // Without this connection the presenter would not hear of a new or ended draft, and sheets
        // would neither open nor close.
        QObject::connect(open.model.get(), &DocumentsModel::paymentDraftChanged, &presenter,
            &DialogPresenter::refresh);
        window.show();
        // A widget gets keyboard focus only in the active window, and the typing in these tests
        // depends on it.
        QApplication::setActiveWindow(&window);
    }

    // Returns null when no sheet came up or the presenter shows something else, so callers assert
    // on it first.
    RecordPaymentSheet *openSheet()
    {
        section->recordButton()->click();
        settle();
        auto *sheet = qobject_cast<RecordPaymentSheet *>(presenter.current());
        // The sheet is a window of its own and has to be active before its fields can take focus.
        if (sheet)
            QApplication::setActiveWindow(sheet);
        return sheet;
    }

    // The first key replaces the selected old amount. A "\t" at the end of `text` moves the focus
    // on and so ends the edit; without it the edit stays open.
    static void type(FormattedField *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Declared first and so destroyed last, since the section and the presenter's callbacks use
    // its model. The window likewise outlives the presenter that was given it.
    OpenPayments open;
    QWidget window;
    DialogPresenter presenter {&window};
    PaymentsSection *section = nullptr;
};

} // namespace

TEST_F(RecordPaymentSheetTest, opens_with_what_is_due_today_by_bank_transfer)
{
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);

    EXPECT_EQ(sheet->width(), RecordPaymentSheet::fixedWidth);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->titleLabel()->text(),
        QStringLiteral("Record Payment for Invoice %1").arg(open.document()->number()));
    // Nothing has been paid yet, so the whole 100.00 is proposed.
    EXPECT_EQ(sheet->amountField()->value(), 10000);
    EXPECT_EQ(sheet->amountField()->text(), QStringLiteral("100.00"));
    // The day comes from the model's fixed clock, not from the machine's.
    EXPECT_EQ(sheet->dateField()->date(), QDate(2025, 3, 15));
    EXPECT_EQ(sheet->methodPicker()->currentText(), QStringLiteral("Bank transfer"));
    EXPECT_EQ(sheet->methodPicker()->count(), 6);
    EXPECT_TRUE(sheet->noteField()->text().isEmpty());
    EXPECT_EQ(
        sheet->noteField()->placeholderText(), QStringLiteral("Optional, e.g. a bank reference"));
    EXPECT_EQ(sheet->hintLabel()->text(),
        QStringLiteral("%1 is due: this pays the invoice in full.").arg(euros(10000)));
    EXPECT_TRUE(sheet->recordButton()->isEnabled());
    ScreenGrab::grab(*sheet, QStringLiteral("record-payment-sheet.png"));
}

TEST_F(RecordPaymentSheetTest, amount_above_due_warns_and_zero_disables_recording)
{
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);

    type(sheet->amountField(), QStringLiteral("120\t"));
    EXPECT_EQ(sheet->hintLabel()->text(),
        QStringLiteral("That's %1 more than the %2 due.").arg(euros(2000), euros(10000)));
    EXPECT_EQ(sheet->hintLabel()->palette().color(QPalette::WindowText),
        Appearance::tint(Appearance::Tint::orange, sheet->palette()));
    ScreenGrab::grab(*sheet, QStringLiteral("record-payment-sheet-over.png"));

    // An amount this large makes the sentence too long for one line of the fixed-width sheet.
    type(sheet->amountField(), QStringLiteral("900000000000000\t"));
    QLabel *hint = sheet->hintLabel();
    // heightForWidth() gives the height the wrapped text needs at the label's present width.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "wrapped, not cut";
    ScreenGrab::grab(*sheet, QStringLiteral("record-payment-sheet-long.png"));

    // The hint answers each keystroke, before editing ends.
    type(sheet->amountField(), QStringLiteral("4"));
    // The single key reads as 4.00, which leaves 96.00 of the 100.00 open.
    EXPECT_EQ(sheet->hintLabel()->text(),
        QStringLiteral("%1 is due: %2 stays open after this.").arg(euros(10000), euros(9600)));
    // Appended to the "4" this makes 400.00, which is 300.00 too much.
    QTest::keyClicks(sheet->amountField(), QStringLiteral("00"));
    EXPECT_EQ(sheet->hintLabel()->text(),
        QStringLiteral("That's %1 more than the %2 due.").arg(euros(30000), euros(10000)));

    type(sheet->amountField(), QStringLiteral("0\t"));
    EXPECT_EQ(sheet->hintLabel()->text(), QStringLiteral("Enter the amount you received."));
    EXPECT_FALSE(sheet->recordButton()->isEnabled());
    // Return in another field must not get round the disabled button.
    QTest::keyClick(sheet->noteField(), Qt::Key_Return);
    EXPECT_TRUE(open.document()->sortedPayments().isEmpty());
}

TEST_F(RecordPaymentSheetTest, an_overpaid_invoice_starts_at_nothing)
{
    // Paying 120.00 on 100.00 leaves -20.00 due. The sheet proposes zero instead of a negative
    // amount.
    open.pay(12000);
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);

    EXPECT_EQ(sheet->amountField()->value(), 0);
    EXPECT_FALSE(sheet->recordButton()->isEnabled());
    EXPECT_EQ(sheet->hintLabel()->text(), QStringLiteral("Enter the amount you received."));
}

TEST_F(RecordPaymentSheetTest, typing_40_then_return_records_it_and_the_section_lists_it)
{
    // Left unsaved on purpose, to show further down that recording a payment saves the document's
    // other edits too.
    open.document()->setTitle(QStringLiteral("Edited before paying"));
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    // Index 1 is cash, as the stored payment confirms below.
    sheet->methodPicker()->setCurrentIndex(1);
    QTest::keyClicks(sheet->noteField(), QStringLiteral("Ref 42"));

    // No Tab follows, so Return has to take over the typed 40 before it records. Otherwise the
    // proposed 100.00 would be stored.
    type(sheet->amountField(), QStringLiteral("40"));
    QTest::keyClick(sheet->amountField(), Qt::Key_Return);
    settle();

    EXPECT_FALSE(open.model->paymentDraft());
    EXPECT_FALSE(presenter.current()) << "the sheet closed";
    const QList<Payment *> payments = open.document()->sortedPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0]->amountMinorUnits(), 4000);
    EXPECT_EQ(payments[0]->paymentMethod(), PaymentMethod::cash);
    EXPECT_EQ(payments[0]->note(), QStringLiteral("Ref 42"));
    // The start of the day in the model's Berlin calendar, without any time from the clock.
    EXPECT_EQ(payments[0]->date(), open.model->calendar().startOfDay(QDate(2025, 3, 15)));
    EXPECT_FALSE(open.model->hasUnsavedChanges()) << "saved, the other edit too";
    ASSERT_EQ(section->paymentRows().size(), 1);
    EXPECT_EQ(section->paymentRows()[0]->amountLabel()->text(), euros(4000));
}

TEST_F(RecordPaymentSheetTest, pressed_through_its_accessibility_action_records_what_was_typed)
{
    // As in the app: a press that leaves the focus in the amount field still ends its edit.
    FocusedEdit focusedEdit;
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    type(sheet->amountField(), QStringLiteral("40"));
    // Set up before the press, so that the signal cannot be missed.
    QSignalSpy accepted(sheet, &QDialog::accepted);

    QAccessible::queryAccessibleInterface(sheet->recordButton())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // wait() returns true only for a signal that arrives after it is called. The press therefore
    // has to take effect later, from the event loop.
    ASSERT_TRUE(accepted.wait(2000));
    settle();

    const QList<Payment *> payments = open.document()->sortedPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0]->amountMinorUnits(), 4000);
}

// The amount and the note dictated, set through the accessibility interface, are the
// payment's.
TEST_F(RecordPaymentSheetTest, fields_set_through_the_accessibility_interface_are_recorded)
{
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    sheet->amountField()->setFocus();
    // The text arrives without any key events, so the field must take its value from the changed
    // text itself.
    AccessibleText::setTextContents(*sheet->amountField(), QStringLiteral("40"));
    sheet->noteField()->setFocus();
    AccessibleText::setTextContents(*sheet->noteField(), QStringLiteral("Ref 42"));

    // click() does not move the focus, so the note field still has it when the payment is
    // recorded.
    sheet->recordButton()->click();
    settle();

    const QList<Payment *> payments = open.document()->sortedPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0]->amountMinorUnits(), 4000);
    EXPECT_EQ(payments[0]->note(), QStringLiteral("Ref 42"));
}

// The amount typed into a sheet that opened at nothing, then the button pressed at once, the
// focus still in the field: by the mouse, or through the button's accessibility action.
class RecordPaymentFirstPress : public RecordPaymentSheetTest,
                                public ::testing::WithParamInterface<bool>
{
};

TEST_P(RecordPaymentFirstPress, records_an_amount_typed_where_there_was_none)
{
    FocusedEdit focusedEdit;
    // Overpaying makes the sheet open at zero with its button disabled, the state this test starts
    // from.
    open.pay(12000);
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->recordButton()->isEnabled());
    // A disabled button ignores both kinds of press, so the typed amount has to enable it in time,
    // with no Tab to end the edit.
    type(sheet->amountField(), QStringLiteral("40"));
    QSignalSpy accepted(sheet, &QDialog::accepted);

    if (GetParam()) {
        QAccessible::queryAccessibleInterface(sheet->recordButton())
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::mouseClick(sheet->recordButton(), Qt::LeftButton);
    }
    // A mouse click may be accepted before it returns, and wait() would then time out looking for
    // a second signal. The count is checked first for that reason.
    ASSERT_TRUE(accepted.count() == 1 || accepted.wait(2000));
    settle();

    const QList<Payment *> payments = open.document()->sortedPayments();
    ASSERT_EQ(payments.size(), 2);
    // Index 0 is the 120.00 paid on 10 March; the sheet's payment is dated the 15th.
    EXPECT_EQ(payments[1]->amountMinorUnits(), 4000);
}

// Names the two runs after the kind of press, where the default would be bare indexes.
INSTANTIATE_TEST_SUITE_P(Presses, RecordPaymentFirstPress, ::testing::Bool(),
    [](const auto &info) { return std::string(info.param ? "accessibility_action" : "click"); });

TEST_F(RecordPaymentSheetTest, escape_records_nothing_and_drops_the_draft)
{
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    type(sheet->amountField(), QStringLiteral("40"));

    // The key goes to the field that has the focus, and from there it must still reach the dialog
    // and close it.
    QTest::keyClick(sheet->amountField(), Qt::Key_Escape);
    settle();

    EXPECT_FALSE(open.model->paymentDraft());
    EXPECT_FALSE(presenter.current());
    EXPECT_TRUE(open.document()->sortedPayments().isEmpty());
}

TEST_F(RecordPaymentSheetTest, the_chosen_day_is_the_start_of_that_day)
{
    RecordPaymentSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);

    // Clocks in Berlin go forward at 02:00 on this day, so it starts at UTC+1 but is at UTC+2 by
    // noon. A start worked out with the later offset would be an hour off.
    sheet->dateField()->setDate(QDate(2025, 3, 30));

    // The draft already holds the new day, before anything is recorded.
    EXPECT_EQ(
        open.model->paymentDraft()->date(), open.model->calendar().startOfDay(QDate(2025, 3, 30)));
}
