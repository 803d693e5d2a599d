/*
 * Checks a document's payments section at three depths: the static functions that turn figures
 * into text, the section as a widget over an open invoice, and the section inside a document
 * editor. The widget tests change records through an OpenPayments fixture or click the section's
 * own buttons, call settle(), and then read labels, rows and button states. The section works on
 * the session and model that the fixture owns, so the window has to go before they do. Amounts are
 * whole minor units, so 10000 stands for 100 euros, and that is the invoice total the expected
 * texts build on.
 */
#include "ui/views/editor/PaymentsSection.h"

#include "tests/support/ScreenGrab.h"
#include "tests/ui/views/editor/PaymentsTesting.h"
#include "tests/ui/views/editor/TabTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/editor/PaymentRow.h"
#include "ui/views/editor/ReminderRow.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/TabOrder.h"

#include "core/model/DocumentStatus.h"
#include "core/model/Payment.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

using SettingsTesting::settle;

using PaymentsTesting::euros;

namespace {

// One case of the summary table. Both amounts are in minor units, and `name` also becomes the
// test's suffix, so it may hold only letters, digits and underscores and must be unique in the
// table.
struct SummaryRow
{
    const char *name;
    int64_t paid;
    int64_t owed;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SummaryRow. Without it a failing case would be printed as raw bytes.
void PrintTo(const SummaryRow &row, std::ostream *out)
{
    *out << row.name;
}

class PaymentsSummary : public ::testing::TestWithParam<SummaryRow>
{
};

} // namespace

TEST_P(PaymentsSummary, reads_as_the_figures_say)
{
    const SummaryRow &row = GetParam();

    // The caller supplies the conversion from minor units to money, so the wording can be tested
    // without a document or a session.
    const QString summary = PaymentsSection::summary(row.paid, row.owed,
        [](int64_t minorUnits) { return Money(minorUnits, QStringLiteral("EUR")); });

    EXPECT_EQ(summary, row.expected);
}

// The rows sit on the borders between the wordings. With 4000 of 10000 paid, 6000 is due; with
// 12000 paid, 2000 is too much. A negative amount owed with nothing paid reads as nothing to pay,
// not as overpaid by 500. In the last row 1 minus the smallest int64_t does not fit the type, so
// the excess must stop at the largest value instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Table, PaymentsSummary,
    ::testing::Values(SummaryRow {"nothing_to_pay", 0, 0, QStringLiteral("Nothing to pay")},
        SummaryRow {"credit_owes_nothing", 0, -500, QStringLiteral("Nothing to pay")},
        SummaryRow {"nothing_paid_yet", 0, 10000,
            QStringLiteral("Nothing paid yet: %1 due").arg(euros(10000))},
        SummaryRow {
            "paid_in_full", 10500, 10500, QStringLiteral("Paid in full: %1").arg(euros(10500))},
        SummaryRow {"part_paid", 4000, 10000,
            QStringLiteral("%1 of %2 paid, %3 due").arg(euros(4000), euros(10000), euros(6000))},
        SummaryRow {"overpaid", 12000, 10000,
            QStringLiteral("Paid in full, and %1 more than due").arg(euros(2000))},
        SummaryRow {"paid_beyond_the_limit", 1, std::numeric_limits<int64_t>::min(),
            QStringLiteral("Paid in full, and %1 more than due")
                .arg(euros(std::numeric_limits<int64_t>::max()))}),
    [](const auto &info) { return std::string(info.param.name); });

// The text is empty as soon as either the days or the amount is zero. The pair 1 and 1 is the
// smallest that gives a mark, and it also pins the singular "day".
TEST(PaymentsSectionText, overdue_mark_needs_a_day_and_something_to_pay)
{
    EXPECT_EQ(PaymentsSection::overdueMark(12, 10000), QStringLiteral("· 12 days overdue"));
    EXPECT_EQ(PaymentsSection::overdueMark(1, 1), QStringLiteral("· 1 day overdue"));
    EXPECT_EQ(PaymentsSection::overdueMark(0, 10000), QString());
    EXPECT_EQ(PaymentsSection::overdueMark(12, 0), QString());
}

TEST(PaymentsSectionText, reminder_button_names_the_next_level)
{
    EXPECT_EQ(PaymentsSection::reminderButtonTitle(ReminderLevel::first),
        QStringLiteral("Send Payment Reminder…"));
    EXPECT_EQ(PaymentsSection::reminderButtonTitle(ReminderLevel::second),
        QStringLiteral("Send Second Reminder…"));
    EXPECT_EQ(PaymentsSection::reminderButtonTitle(ReminderLevel::final),
        QStringLiteral("Send Final Notice…"));
}

namespace {

// The section over the open invoice, in a shown window.
class PaymentsSectionTest : public ::testing::Test
{
protected:
    // `open` is already built when this body runs, so show() can use its session and model.
    PaymentsSectionTest() { show(); }

    // Can be called again to build a fresh section over the same records. Deleting the old window
    // takes its section along, so pointers to earlier rows or labels are dead afterwards; on the
    // first call `window` is null and the delete does nothing.
    void show()
    {
        delete window;
        window = new QWidget;
        // The fixture deletes the window itself. Were Qt to delete it on close, the destructor
        // would delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(window);
        section = new PaymentsSection(open.session(), open.model.get());
        // The section is created without a parent; adding it to the layout makes it a child of the
        // window, which then owns it.
        layout->addWidget(section);
        layout->addStretch();
        window->resize(720, 320);
        window->show();
        QApplication::setActiveWindow(window);
        settle();
    }

    // The body runs before the members are destroyed, so the section is gone while the session and
    // model it was given still exist.
    ~PaymentsSectionTest() override { delete window; }

    // Asks whether the widget would show if the window did, so a hidden parent inside the window
    // counts but the state of the window itself does not.
    [[nodiscard]] bool shows(const QWidget *widget) const { return widget->isVisibleTo(window); }

    OpenPayments open;
    QWidget *window = nullptr;
    PaymentsSection *section = nullptr;
};

} // namespace

// The due date is 3 March and the expected 12 days put the model's clock at 15 March. Other tests
// use 20 March for an invoice that is not yet due.
TEST_F(PaymentsSectionTest, a_sent_invoice_due_12_days_ago_is_marked_overdue_in_red)
{
    open.send(DocumentTesting::at(2025, 3, 3));
    settle();

    EXPECT_EQ(section->summaryLabel()->text(),
        QStringLiteral("Nothing paid yet: %1 due").arg(euros(10000)));
    EXPECT_TRUE(shows(section->overdueLabel()));
    EXPECT_EQ(section->overdueLabel()->text(), QStringLiteral("· 12 days overdue"));
    // Compared with the red made for the section's own palette, so the check does not depend on
    // one fixed colour.
    EXPECT_EQ(section->overdueLabel()->palette().color(QPalette::WindowText),
        Appearance::tint(Appearance::Tint::red, section->palette()));
}

// Following the window at every change took a long document's keystrokes past 100 ms.
TEST_F(PaymentsSectionTest, only_rows_that_come_or_go_put_the_tab_chain_in_order)
{
    open.send(DocumentTesting::at(2025, 3, 3));
    open.pay(1000);
    settle();
    // More than two, or any order is a circle the same way round.
    const QList<QWidget *> stops = TabOrder::stops(*section);
    ASSERT_GE(stops.size(), 3);
    // Marked by hand, to see whether a change puts the chain in order.
    QWidget::setTabOrder(stops[1], stops[0]);
    ASSERT_EQ(tabAfter(*stops[1]), stops[0]);

    // Changes the document but no payment or reminder row, so the order set by hand must survive.
    open.document()->sortedItems().first()->setTitle(QStringLiteral("Another title"));
    settle();
    EXPECT_EQ(tabAfter(*stops[1]), stops[0]) << "a line's change put the chain in order";

    // A new payment brings a new row, which must restore the proper order: the first stop leads to
    // the second again.
    open.pay(2000);
    settle();
    EXPECT_EQ(tabAfter(*stops[0]), stops[1]) << "a new payment's row left the chain as it was";
}

TEST_F(PaymentsSectionTest, only_a_sent_invoice_counts_overdue_days)
{
    // The same past date as the sent invoice below, so the draft status alone keeps the mark away.
    open.document()->setDueDate(DocumentTesting::at(2025, 3, 3));
    open.model->save();
    settle();
    EXPECT_FALSE(shows(section->overdueLabel())) << "draft";

    open.send(DocumentTesting::at(2025, 3, 3));
    open.pay(10000);
    settle();

    EXPECT_EQ(open.document()->status(), DocumentStatus::paid);
    // The figures are checked as well as the label, because the label would also be hidden for an
    // amount of zero and could not show that the days themselves are 0.
    EXPECT_EQ(
        PaymentsSection::figures(*open.session(), open.model->now(), open.model->calendar()).days,
        0);
    EXPECT_FALSE(shows(section->overdueLabel())) << "paid";
}

TEST_F(PaymentsSectionTest, a_late_fee_counts_as_owed)
{
    open.send(DocumentTesting::at(2025, 3, 3));
    open.remind(ReminderLevel::first, 500);
    open.pay(10000);
    settle();

    const PaymentsSection::Figures figures
        = PaymentsSection::figures(*open.session(), open.model->now(), open.model->calendar());
    // The 500 fee raises the 10000 invoice to 10500 owed. Paying 10000 leaves 500 open, so the
    // invoice still counts its 12 days overdue.
    EXPECT_EQ(figures, (PaymentsSection::Figures {10000, 500, 10000, 10500, 500, 12}));
    EXPECT_EQ(section->summaryLabel()->text(),
        QStringLiteral("%1 of %2 paid, %3 due").arg(euros(10000), euros(10500), euros(500)));
}

TEST_F(PaymentsSectionTest, reminder_button_follows_what_is_owed_and_the_levels_sent)
{
    EXPECT_FALSE(shows(section->reminderButton())) << "draft";
    int reminders = 0;
    // Giving the model a composer is what enables the button. This one only counts the calls that
    // carry reminder details and hands back an empty pointer.
    open.model->setEmailComposing(
        [&reminders](Document &, Business &, std::optional<ReminderDetails> reminder) {
            reminders += reminder ? 1 : 0;
            return std::shared_ptr<EmailComposing>();
        });

    open.send(DocumentTesting::at(2025, 3, 3));
    settle();
    ASSERT_TRUE(shows(section->reminderButton()));
    EXPECT_EQ(section->reminderButton()->text(), QStringLiteral("Send Payment Reminder…"));
    EXPECT_TRUE(section->reminderButton()->isEnabled());
    section->reminderButton()->click();
    EXPECT_EQ(reminders, 1);

    const QStringList titles {QStringLiteral("Send Second Reminder…"),
        QStringLiteral("Send Final Notice…"), QStringLiteral("Send Final Notice…")};
    // The button names the level after the one just sent, and stays at the final notice once that
    // is reached. Raw values start at 1, so sending the first level looks up titles[0], the second
    // reminder.
    for (const ReminderLevel level : allReminderLevels) {
        open.remind(level, 0);
        settle();
        EXPECT_EQ(section->reminderButton()->text(), titles[int(rawValue(level)) - 1]);
    }

    // The reminders above carried no fee, so 10000 still clears the whole amount.
    open.pay(10000);
    settle();
    EXPECT_FALSE(shows(section->reminderButton())) << "nothing owed";
}

// No composer is set here, unlike in the test before, so the button is visible for an overdue
// invoice but cannot be clicked.
TEST_F(PaymentsSectionTest, reminder_button_is_disabled_until_reminders_can_be_emailed)
{
    open.send(DocumentTesting::at(2025, 3, 3));
    settle();

    EXPECT_TRUE(shows(section->reminderButton()));
    EXPECT_FALSE(section->reminderButton()->isEnabled());
}

TEST_F(PaymentsSectionTest, rows_show_only_what_the_records_have)
{
    // Stored in lower case on purpose: the rows must still read as CHF amounts.
    open.document()->setCurrencyCode(QStringLiteral("chf"));
    open.pay(4000, QStringLiteral("Ref 42"));
    settle();
    EXPECT_FALSE(shows(section->remindersHeader())) << "no divider without reminders";

    // This payment has no note and is dated 11 March, so it comes second and its note label must
    // hide. The reminder after it has neither fee nor pay-by date, which must hide those two
    // labels.
    open.pay(1000, QString(), 11);
    open.remind(ReminderLevel::first, 0);
    settle();

    ASSERT_EQ(section->paymentRows().size(), 2);
    const PaymentRow *first = section->paymentRows()[0];
    EXPECT_EQ(first->dateLabel()->text(), QStringLiteral("Mar 10, 2025"));
    EXPECT_EQ(first->methodLabel()->text(), QStringLiteral("Bank transfer"));
    EXPECT_EQ(first->noteLabel()->text(), QStringLiteral("Ref 42"));
    EXPECT_EQ(first->amountLabel()->text(), Money(4000, QStringLiteral("CHF")).formatted());
    EXPECT_FALSE(shows(section->paymentRows()[1]->noteLabel()));
    EXPECT_EQ(section->paymentRows()[1]->deleteButton()->accessibleName(),
        QStringLiteral("Delete payment of %1 on Mar 11, 2025")
            .arg(Money(1000, QStringLiteral("CHF")).formatted()));
    EXPECT_TRUE(shows(section->remindersHeader()));
    ASSERT_EQ(section->reminderRows().size(), 1);
    const ReminderRow *reminder = section->reminderRows()[0];
    EXPECT_EQ(reminder->levelLabel()->text(), QStringLiteral("Payment Reminder"));
    EXPECT_FALSE(shows(reminder->feeLabel()));
    EXPECT_FALSE(shows(reminder->payByLabel()));
    EXPECT_EQ(reminder->deleteButton()->accessibleName(),
        QStringLiteral("Delete Payment Reminder of Mar 12, 2025"));
}

TEST_F(PaymentsSectionTest, rows_that_read_alike_are_told_apart_by_their_place)
{
    open.send(DocumentTesting::at(2025, 3, 20));
    open.pay(1000);
    open.pay(1000);
    open.remind(ReminderLevel::first, 0);
    open.remind(ReminderLevel::first, 0);
    settle();

    QStringList names;
    for (const PaymentRow *row : section->paymentRows())
        names << row->deleteButton()->accessibleName();
    for (const ReminderRow *row : section->reminderRows())
        names << row->deleteButton()->accessibleName();
    // The first arg() fills %1 and leaves %2 open; paid.arg(1) and paid.arg(2) then fill that with
    // the place.
    const QString paid = QStringLiteral("Delete payment of %1 on Mar 10, 2025, payment %2")
                             .arg(euros(1000));
    EXPECT_EQ(names,
        QStringList({paid.arg(1), paid.arg(2),
            QStringLiteral("Delete Payment Reminder of Mar 12, 2025, reminder 1"),
            QStringLiteral("Delete Payment Reminder of Mar 12, 2025, reminder 2")}));

    // With its twin gone the remaining payment is unique again, so its name must lose the number.
    section->paymentRows()[1]->deleteButton()->click();
    settle();

    ASSERT_EQ(section->paymentRows().size(), 1);
    EXPECT_EQ(section->paymentRows()[0]->deleteButton()->accessibleName(),
        QStringLiteral("Delete payment of %1 on Mar 10, 2025")
            .arg(euros(1000)));
}

TEST_F(PaymentsSectionTest, rows_stay_with_their_records_and_delete_without_asking)
{
    open.send(DocumentTesting::at(2025, 3, 20));
    // Entered with the later date first, so the expected row order can only come from the dates
    // and not from the order of entry.
    open.pay(4000, QString(), 12);
    open.pay(6000, QString(), 10);
    open.remind(ReminderLevel::first, 500, DocumentTesting::at(2025, 3, 24));
    settle();
    ASSERT_EQ(section->paymentRows().size(), 2);
    PaymentRow *later = section->paymentRows()[1];
    EXPECT_EQ(later->amountLabel()->text(), euros(4000)) << "ordered by date";
    EXPECT_EQ(section->reminderRows()[0]->feeLabel()->text(),
        QStringLiteral("Late fee %1").arg(euros(500)));
    EXPECT_EQ(
        section->reminderRows()[0]->payByLabel()->text(), QStringLiteral("pay by Mar 24, 2025"));

    // Removes the 6000 of 10 March. The row of the other payment must remain the same object,
    // which is why its pointer was kept above.
    section->paymentRows()[0]->deleteButton()->click();
    settle();

    ASSERT_EQ(section->paymentRows().size(), 1);
    EXPECT_EQ(section->paymentRows()[0], later) << "kept, not rebuilt";
    EXPECT_FALSE(open.model->hasUnsavedChanges()) << "saved";
    section->reminderRows()[0]->deleteButton()->click();
    settle();
    EXPECT_TRUE(section->reminderRows().isEmpty());
    EXPECT_FALSE(shows(section->remindersHeader()));
    // The late fee left with its reminder, so the amount owed is back from 10500 to 10000, and
    // 4000 paid leaves 6000.
    EXPECT_EQ(section->summaryLabel()->text(),
        QStringLiteral("%1 of %2 paid, %3 due").arg(euros(4000), euros(10000), euros(6000)));
}

// Deleting the payment has to move the status back from paid to sent and save that too, leaving no
// unsaved changes.
TEST_F(PaymentsSectionTest, deleting_the_last_payment_of_a_paid_invoice_sends_it_again)
{
    open.send(DocumentTesting::at(2025, 3, 20));
    open.pay(10000);
    settle();
    EXPECT_EQ(open.document()->status(), DocumentStatus::paid);

    section->paymentRows()[0]->deleteButton()->click();
    settle();

    EXPECT_EQ(open.document()->status(), DocumentStatus::sent);
    EXPECT_FALSE(open.model->hasUnsavedChanges());
}

TEST_F(PaymentsSectionTest, record_payment_makes_a_draft_of_the_open_invoice)
{
    open.pay(4000);
    settle();

    section->recordButton()->click();

    const PaymentDraft *draft = open.model->paymentDraft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->documentID(), open.document()->uuid());
    // The draft proposes what is still open: 10000 less the 4000 already paid.
    EXPECT_EQ(draft->amount(), 6000);
}

TEST_F(PaymentsSectionTest, grab_with_two_payments_and_a_reminder)
{
    open.send(DocumentTesting::at(2025, 3, 3));
    // The long note has to share a 720 pixel wide row with the other labels, while the next
    // payment has none. The image is only checked for having several colours, so its layout is
    // left to the eye.
    open.pay(4000,
        QStringLiteral("Transfer ref. 2025-0310-ACME, first instalment as agreed "
                       "on the phone with the client's accounts department"));
    open.pay(1500, QString(), 12);
    open.remind(ReminderLevel::first, 500, DocumentTesting::at(2025, 3, 24));
    settle();

    const QImage image = ScreenGrab::grab(*window, QStringLiteral("payments-section.png"));

    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
}

TEST(PaymentsSectionInEditor, comes_last_once_an_invoice_is_saved_and_never_for_other_kinds)
{
    OpenPayments open;
    open.model->close();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(900, 700);
    window.show();
    // Replaces the open document with a new, unsaved one of the given kind and builds an editor
    // over its session. Any earlier editor must be gone by then, since its session is closed
    // first.
    const auto editorFor = [&](DocumentKind kind) {
        open.model->close();
        open.model->newDocument(kind);
        DocumentEditorSetup setup;
        setup.slotMakers.paymentsSection = [](DocumentSession *session, DocumentsModel *model) {
            return new PaymentsSection(session, model);
        };
        setup.render = [](const Document &, const Business &) -> QCoro::Task<QByteArray> {
            co_return QByteArray();
        };
        auto *editor = new DocumentEditor(open.session(), open.model.get(), std::move(setup));
        layout->addWidget(editor);
        settle();
        // The window is the editor's parent too, but deleting a child takes it out of its parent.
        // The pointers are declared after the window and so are destroyed before it, which avoids
        // a double delete.
        return std::unique_ptr<DocumentEditor>(editor);
    };

    std::unique_ptr<DocumentEditor> editor = editorFor(DocumentKind::invoice);
    EXPECT_FALSE(editor->showsPayments()) << "new";
    // The same editor must gain the section on saving, without being rebuilt.
    ASSERT_TRUE(open.model->save());
    settle();
    ASSERT_TRUE(editor->showsPayments()) << "saved";
    EXPECT_TRUE(qobject_cast<PaymentsSection *>(editor->paymentsSection()));
    // Reset before the next editorFor() call; assigning alone would delete the old editor only
    // after its session had been closed.
    editor.reset();

    for (const DocumentKind kind :
        {DocumentKind::quote, DocumentKind::creditNote, DocumentKind::recurring}) {
        editor = editorFor(kind);
        // Saved like the invoice, so only the kind can be the reason that no payments show.
        ASSERT_TRUE(open.model->save());
        settle();
        EXPECT_FALSE(editor->showsPayments()) << int(kind);
        editor.reset();
    }
}
