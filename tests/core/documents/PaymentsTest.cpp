/*
 * Checks how payments and reminder fees move an invoice between sent and paid, and how the cached
 * sums follow. Each test builds a document in a store of its own, calls the Payments functions and
 * reads the result back from the document. A table runs one payment against different starting
 * statuses; the fixture tests then cover sequences such as paying, raising the total, deleting and
 * charging fees. The last ones count overdue days by the calendar and refuse documents that are no
 * longer in a store. Amounts are in minor units, so 10000 is 100.00.
 */
#include "core/documents/Payments.h"

#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <ostream>

using DocumentTesting::at;

namespace {

// The three dates differ, so a failed check shows which one ended up in a field: the earlier
// sending, an earlier paid date or the new payment.
const QDateTime kSent = at(2025, 3, 1);
const QDateTime kPaidBefore = at(2025, 3, 3);
const QDateTime kPayment = at(2025, 3, 5);

} // namespace

// One payment on an invoice of 100.00 that had the given status.
struct MovementRow
{
    const char *name;
    // Kept raw so that a row can hold a number without a known status, such as 9.
    qint16 statusRaw;
    bool wasSent;
    int64_t amount;
    DocumentStatus status;
    // The date expected after the payment, not the one the invoice starts with; wasSent controls
    // that.
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> paidAt;
};

class PaymentsMovement : public ::testing::TestWithParam<MovementRow>
{
};

TEST_P(PaymentsMovement, moves_the_invoice_between_sent_and_paid)
{
    const MovementRow &row = GetParam();
    DocumentStore store;
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft, 10000);
    // Set after creation because the store helper is given a named status, which can't express the
    // unknown value.
    invoice->setStatusRaw(row.statusRaw);
    if (row.wasSent)
        invoice->setSentAt(kSent);
    // Starts with a paid date, so that the row going back to sent proves it is cleared rather than
    // never set.
    if (row.statusRaw == rawValue(DocumentStatus::paid))
        invoice->setPaidAt(kPaidBefore);

    Payments::recordPayment(*invoice, row.amount, kPayment, PaymentMethod::cash, QString());

    EXPECT_EQ(invoice->statusRaw(), rawValue(row.status));
    EXPECT_EQ(invoice->sentAt(), row.sentAt);
    EXPECT_EQ(invoice->paidAt(), row.paidAt);
    // The cache holds what was paid, uncapped: 12000 on an invoice of 10000 stays 12000.
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), row.amount);
}

// Paying in full leads to paid from each status tried with it. A part payment turns draft, paid
// and unknown into sent, but leaves accepted and declined alone. An invoice that becomes sent or
// paid without a sent date takes the payment's date: 4000 on a draft gives sent, dated 5 March.
const MovementRow kMovementRows[] = {
    {"draft_in_full", 0, false, 10000, DocumentStatus::paid, kPayment, kPayment},
    {"draft_in_part", 0, false, 4000, DocumentStatus::sent, kPayment, std::nullopt},
    {"sent_in_full_keeps_sent_date", 1, true, 10000, DocumentStatus::paid, kSent, kPayment},
    {"sent_in_part_unchanged", 1, true, 4000, DocumentStatus::sent, kSent, std::nullopt},
    {"sent_more_than_owed", 1, true, 12000, DocumentStatus::paid, kSent, kPayment},
    {"paid_in_part_goes_back", 2, true, 4000, DocumentStatus::sent, kSent, std::nullopt},
    {"accepted_in_full", 3, false, 10000, DocumentStatus::paid, kPayment, kPayment},
    {"accepted_in_part_unchanged", 3, false, 4000, DocumentStatus::accepted, std::nullopt,
        std::nullopt},
    {"declined_in_part_unchanged", 4, true, 4000, DocumentStatus::declined, kSent, std::nullopt},
    {"unknown_status_in_part", 9, false, 4000, DocumentStatus::sent, kPayment, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, PaymentsMovement, ::testing::ValuesIn(kMovementRows),
    [](const auto &info) { return std::string(info.param.name); });

class PaymentsTest : public ::testing::Test
{
protected:
    // Must stay declared before the invoice, whose initialiser uses it; members are initialised in
    // the order of declaration.
    DocumentStore store;
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::sent, 10000);
};

TEST_F(PaymentsTest, records_the_payment_as_given_with_a_trimmed_note)
{
    // Only the ends of the note are trimmed, and the space inside "Ref 42" stays.
    Payment *payment = Payments::recordPayment(
        *invoice, 2500, kPayment, PaymentMethod::cheque, QStringLiteral("\n Ref 42 \t"));

    EXPECT_EQ(payment->document(), invoice);
    EXPECT_EQ(payment->amountMinorUnits(), 2500);
    EXPECT_EQ(payment->date(), kPayment);
    EXPECT_EQ(payment->method(), QStringLiteral("cheque"));
    EXPECT_EQ(payment->note(), QStringLiteral("Ref 42"));
}

TEST_F(PaymentsTest, a_later_payment_after_a_raised_total_moves_the_paid_date)
{
    Payments::recordPayment(*invoice, 10000, kPayment, PaymentMethod::bankTransfer, QString());
    // Raises the total to 12000 while 10000 is paid, so the invoice is no longer covered.
    store.addLine(invoice, 2000);

    Payments::refreshPayments(*invoice);
    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(invoice->paidAt(), std::nullopt);

    const QDateTime later = at(2025, 3, 9);
    // Now 10000 + 2000 cover the total, and the paid date is that of the payment which closed the
    // gap, not of the first one.
    Payments::recordPayment(*invoice, 2000, later, PaymentMethod::bankTransfer, QString());
    EXPECT_EQ(invoice->status(), DocumentStatus::paid);
    EXPECT_EQ(invoice->paidAt(), later);
}

TEST_F(PaymentsTest, deleting_the_last_payment_of_a_paid_invoice_returns_it_to_sent)
{
    Payment *payment
        = Payments::recordPayment(*invoice, 10000, kPayment, PaymentMethod::cash, QString());
    ASSERT_EQ(invoice->status(), DocumentStatus::paid);

    Payments::deletePayment(*invoice, payment);

    // The deletion isn't saved yet, so the object can still be asked for its state.
    EXPECT_TRUE(payment->isDeleted());
    EXPECT_TRUE(invoice->payments().isEmpty());
    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(invoice->paidAt(), std::nullopt);
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 0);
}

TEST_F(PaymentsTest, deleting_one_of_two_payments_leaves_the_invoice_partly_paid)
{
    // Neither payment covers the 10000 alone; without the first, 4000 remain paid and 6000 due.
    Payment *first = Payments::recordPayment(*invoice, 6000, kPayment, PaymentMethod::cash, {});
    Payments::recordPayment(*invoice, 4000, kPayment, PaymentMethod::cash, {});
    ASSERT_EQ(invoice->status(), DocumentStatus::paid);

    Payments::deletePayment(*invoice, first);

    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 4000);
    EXPECT_EQ(Payments::amountDueMinorUnits(*invoice), 6000);
}

TEST_F(PaymentsTest, reminder_fees_move_a_paid_invoice_to_sent_and_back)
{
    Payments::recordPayment(*invoice, 10000, kPayment, PaymentMethod::cash, {});

    // The fee counts as owed: 10000 + 500 = 10500, of which 10000 is paid, so 500 is due and the
    // invoice is open again.
    Reminder *reminder = Payments::addReminder(
        *invoice, ReminderLevel::second, 500, at(2025, 3, 6), at(2025, 3, 20));
    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(invoice->cachedLateFeesMinorUnits(), 500);
    EXPECT_EQ(Payments::owedMinorUnits(*invoice), 10500);
    EXPECT_EQ(Payments::amountDueMinorUnits(*invoice), 500);
    EXPECT_TRUE(Payments::canSendReminder(*invoice));

    // With the fee gone, the old payment covers the invoice again, so it returns to paid without a
    // new one.
    Payments::deleteReminder(*invoice, reminder);
    EXPECT_EQ(invoice->status(), DocumentStatus::paid);
    EXPECT_EQ(invoice->cachedLateFeesMinorUnits(), 0);
    EXPECT_FALSE(Payments::canSendReminder(*invoice));
}

TEST_F(PaymentsTest, a_negative_reminder_fee_is_stored_as_zero)
{
    // Keeps a fee from lowering what is owed. The missing pay-by date is kept as missing.
    Reminder *reminder
        = Payments::addReminder(*invoice, ReminderLevel::first, -300, kPayment, std::nullopt);

    EXPECT_EQ(reminder->feeMinorUnits(), 0);
    EXPECT_EQ(reminder->level(), 1);
    EXPECT_EQ(reminder->payBy(), std::nullopt);
}

TEST_F(PaymentsTest, removing_payments_zeroes_the_paid_cache_and_keeps_the_status)
{
    Payments::recordPayment(*invoice, 10000, kPayment, PaymentMethod::cash, {});
    Payments::recordPayment(*invoice, 500, kPayment, PaymentMethod::cash, {});

    // Unlike deletePayment, this doesn't work out the status again: the invoice stays paid
    // although nothing is recorded as paid any more.
    Payments::removePayments(*invoice);

    EXPECT_TRUE(invoice->payments().isEmpty());
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 0);
    EXPECT_EQ(invoice->status(), DocumentStatus::paid);
}

TEST_F(PaymentsTest, other_kinds_keep_their_status_but_their_caches_are_kept)
{
    for (DocumentKind kind : {DocumentKind::quote, DocumentKind::creditNote}) {
        Document *document = store.document(kind, DocumentStatus::sent, 10000);

        // The full amount would turn an invoice into paid, so an unchanged status shows that the
        // kind is respected.
        Payments::recordPayment(*document, 10000, kPayment, PaymentMethod::cash, {});

        EXPECT_EQ(document->status(), DocumentStatus::sent);
        EXPECT_EQ(document->cachedPaidMinorUnits(), 10000);
        EXPECT_FALSE(Payments::canSendReminder(*document));
    }
}

TEST_F(PaymentsTest, refreshing_an_unchanged_invoice_changes_nothing)
{
    Payments::recordPayment(*invoice, 4000, kPayment, PaymentMethod::cash, {});
    // Clears the pending changes, so that the check below sees only what the refresh itself
    // writes.
    store.context()->save();

    Payments::refreshPayments(*invoice);

    EXPECT_FALSE(invoice->hasChanges());
}

struct OverdueRow
{
    const char *name;
    std::optional<QDateTime> due;
    QDateTime today;
    // Never negative in the table: a due date still ahead gives 0.
    int64_t days;
};

class PaymentsDaysOverdue : public ::testing::TestWithParam<OverdueRow>
{
};

TEST_P(PaymentsDaysOverdue, counts_whole_days_in_the_calendar)
{
    const OverdueRow &row = GetParam();
    DocumentStore store;
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::sent);
    invoice->setDueDate(row.due);

    EXPECT_EQ(
        Payments::daysOverdue(*invoice, row.today, DocumentTesting::berlinCalendar()), row.days);
}

// Two minutes across midnight make one day, while 15 hours within one day make none. Across the
// autumn change only 25 hours and 40 minutes pass, yet two dates have begun, so dividing elapsed
// time by 24 hours would give 1 instead of 2.
const OverdueRow kOverdueRows[] = {
    {"no_due_date", std::nullopt, at(2025, 3, 7), 0},
    {"due_yesterday", at(2025, 3, 6, 23, 59), at(2025, 3, 7, 0, 1), 1},
    {"due_today", at(2025, 3, 7, 23, 0), at(2025, 3, 7, 8, 0), 0},
    {"due_in_a_week", at(2025, 3, 14), at(2025, 3, 7), 0},
    // 30 March has 23 hours in Berlin; days still count by the calendar.
    {"across_spring_change", at(2025, 3, 29, 0, 30), at(2025, 3, 31, 0, 15), 2},
    {"across_autumn_change", at(2025, 10, 25, 23, 30), at(2025, 10, 27, 0, 10), 2},
};

INSTANTIATE_TEST_SUITE_P(Table, PaymentsDaysOverdue, ::testing::ValuesIn(kOverdueRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Payments, a_document_outside_the_store_takes_no_payment)
{
    DocumentStore store;
    Document *document = store.document(DocumentKind::invoice, DocumentStatus::sent, 10000);
    // Only the save that follows detaches the document from its context, which the assertion
    // confirms before the calls are tried.
    store.context()->deleteObject(document);
    store.context()->save();
    ASSERT_EQ(document->managedObjectContext(), nullptr);

    // With no context to create the payment or reminder in, both calls return null instead of an
    // object.
    EXPECT_EQ(Payments::recordPayment(*document, 100, {}, PaymentMethod::cash, {}), nullptr);
    EXPECT_EQ(Payments::addReminder(*document, ReminderLevel::first, 0, {}, {}), nullptr);
}
