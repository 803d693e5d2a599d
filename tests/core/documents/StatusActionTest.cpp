/*
 * Checks which status changes a document offers, and what carrying one out does to its status,
 * dates and payments. Two tables cover the plain rules by kind and status. The single tests follow
 * the money: marking an invoice paid adds a payment, marking it unpaid takes the payments away,
 * and a credit note changes without any. The time of an action is passed in, so the expected dates
 * are fixed.
 */
#include "core/documents/StatusAction.h"

#include "core/model/Payment.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

#include <ostream>

using DocumentTesting::at;

struct OfferedRow
{
    const char *name;
    DocumentKind kind;
    DocumentStatus status;
    // One payment of 100 against a total of 10000 is enough to matter: a sent invoice with it can
    // no longer go back to draft.
    bool hasPayment;
    // Compared as a list, so the order counts as well as the content.
    QList<StatusAction> actions;
};

class StatusActionsOffered : public ::testing::TestWithParam<OfferedRow>
{
};

TEST_P(StatusActionsOffered, by_kind_and_stored_status)
{
    const OfferedRow &row = GetParam();
    DocumentStore store;
    Document *document = store.document(row.kind, row.status, 10000);
    if (row.hasPayment) {
        Payment *payment = store.context()->insertNew<Payment>();
        payment->setAmountMinorUnits(100);
        payment->setDocument(document);
    }

    EXPECT_EQ(statusActions(*document), row.actions);
}

using A = StatusAction;
using S = DocumentStatus;
constexpr auto invoice = DocumentKind::invoice;
constexpr auto quote = DocumentKind::quote;
constexpr auto creditNote = DocumentKind::creditNote;

// Accepted and declined are quote states that no action offered for an invoice leads to; an
// invoice found in one can still return to draft. A recurring template offers nothing.
const OfferedRow kOfferedRows[] = {
    {"invoice_draft", invoice, S::draft, false, {A::markSent, A::markPaid}},
    {"invoice_sent", invoice, S::sent, false, {A::markPaid, A::markDraft}},
    {"invoice_sent_with_payment", invoice, S::sent, true, {A::markPaid}},
    {"invoice_paid", invoice, S::paid, true, {A::markUnpaid}},
    {"invoice_accepted", invoice, S::accepted, false, {A::markDraft}},
    {"invoice_declined", invoice, S::declined, false, {A::markDraft}},
    {"credit_note_draft", creditNote, S::draft, false, {A::markSent, A::markPaid}},
    {"credit_note_sent_with_payment", creditNote, S::sent, true, {A::markPaid}},
    {"quote_draft", quote, S::draft, false, {A::markSent, A::markAccepted, A::markDeclined}},
    {"quote_sent", quote, S::sent, false, {A::markAccepted, A::markDeclined, A::markDraft}},
    {"quote_paid", quote, S::paid, false, {A::markUnpaid}},
    {"quote_accepted", quote, S::accepted, false, {A::reopen}},
    {"quote_declined", quote, S::declined, false, {A::reopen}},
    {"recurring_template", DocumentKind::recurring, S::sent, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, StatusActionsOffered, ::testing::ValuesIn(kOfferedRows),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Two different days tell kept dates from new ones: a date still at kFirst was left alone, one at
// kAction was set by the action.
const QDateTime kFirst = at(2025, 3, 1);
const QDateTime kAction = at(2025, 3, 7);

} // namespace

// Starting from a document with every date set (sent and paid at kFirst,
// decided at kFirst).
struct ApplyRow
{
    const char *name;
    DocumentKind kind;
    StatusAction action;
    DocumentStatus status;
    // For this and the two dates below, empty means the action must have cleared the date, since
    // all three are set beforehand.
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> paidAt;
    std::optional<QDateTime> decidedAt;
};

class StatusActionApply : public ::testing::TestWithParam<ApplyRow>
{
};

TEST_P(StatusActionApply, sets_the_status_and_its_dates)
{
    const ApplyRow &row = GetParam();
    DocumentStore store;
    // Each row starts as sent, whatever its action. apply does not ask whether statusActions would
    // offer it: the reopen row runs on a quote that is already sent, and still clears the decision
    // date.
    Document *document = store.document(row.kind, DocumentStatus::sent);
    document->setSentAt(kFirst);
    document->setPaidAt(kFirst);
    document->setDecidedAt(kFirst);

    apply(*document, row.action, kAction);

    EXPECT_EQ(document->status(), row.status);
    EXPECT_EQ(document->sentAt(), row.sentAt);
    EXPECT_EQ(document->paidAt(), row.paidAt);
    EXPECT_EQ(document->decidedAt(), row.decidedAt);
}

const std::nullopt_t noneStatusAction = std::nullopt;

// Marking paid differs by kind: an invoice keeps a paid date it already has, while a credit note
// takes the day of the action. Accepting or declining sets only the decision date, and reopening
// clears only that one.
const ApplyRow kApplyRows[] = {
    {"mark_sent_keeps_first_sent_date", invoice, A::markSent, S::sent, kFirst, noneStatusAction, kFirst},
    {"mark_draft_clears_every_date", invoice, A::markDraft, S::draft, noneStatusAction, noneStatusAction, noneStatusAction},
    {"mark_accepted", quote, A::markAccepted, S::accepted, kFirst, kFirst, kAction},
    {"mark_declined", quote, A::markDeclined, S::declined, kFirst, kFirst, kAction},
    {"reopen", quote, A::reopen, S::sent, kFirst, kFirst, noneStatusAction},
    {"mark_paid_keeps_an_invoice_paid_date", invoice, A::markPaid, S::paid, kFirst, kFirst, kFirst},
    {"mark_refunded_sets_the_paid_date", creditNote, A::markPaid, S::paid, kFirst, kAction, kFirst},
    {"mark_unpaid", creditNote, A::markUnpaid, S::sent, kFirst, noneStatusAction, kFirst},
};

INSTANTIATE_TEST_SUITE_P(Table, StatusActionApply, ::testing::ValuesIn(kApplyRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StatusAction, mark_paid_records_what_is_still_owed_as_one_bank_transfer)
{
    DocumentStore store;
    // Hides the file's constant of the same name, which is why the kind is written out in full.
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft, 10000);
    Payment *earlier = store.context()->insertNew<Payment>();
    earlier->setAmountMinorUnits(3000);
    earlier->setDate(kFirst);
    earlier->setDocument(invoice);

    // 3000 of 10000 is already paid, so the new payment must be 7000, not the total.
    apply(*invoice, StatusAction::markPaid, kAction);

    const QList<Payment *> payments = invoice->sortedPayments();
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments.last()->amountMinorUnits(), 7000);
    EXPECT_EQ(payments.last()->date(), kAction);
    EXPECT_EQ(payments.last()->paymentMethod(), PaymentMethod::bankTransfer);
    // A null QString equals an empty one, so either passes.
    EXPECT_EQ(payments.last()->note(), QString());
    EXPECT_EQ(invoice->status(), DocumentStatus::paid);
    // The draft had no sent date. It gets the day of the earlier payment rather than that of the
    // action.
    EXPECT_EQ(invoice->sentAt(), kFirst) << "taken from the first payment";
    EXPECT_EQ(invoice->paidAt(), kAction);
    // 3000 + 7000: the stored sum must be brought up to date along with the payments.
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 10000);
}

TEST(StatusAction, mark_paid_on_a_draft_without_payments_records_the_total)
{
    DocumentStore store;
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft, 10000);

    apply(*invoice, StatusAction::markPaid, kAction);

    ASSERT_EQ(invoice->sortedPayments().size(), 1);
    EXPECT_EQ(invoice->sortedPayments().first()->amountMinorUnits(), 10000);
    EXPECT_EQ(invoice->status(), DocumentStatus::paid);
    // The payment just made is also the first one, so the sent date falls on the day of the
    // action.
    EXPECT_EQ(invoice->sentAt(), kAction);
    EXPECT_EQ(invoice->paidAt(), kAction);
}

TEST(StatusAction, mark_unpaid_removes_an_invoices_payments)
{
    DocumentStore store;
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::draft, 10000);
    // Gives the invoice a payment of 10000 and sets both its sent and paid dates to kFirst, for
    // the next call to undo.
    apply(*invoice, StatusAction::markPaid, kFirst);

    apply(*invoice, StatusAction::markUnpaid, kAction);

    EXPECT_TRUE(invoice->sortedPayments().isEmpty());
    EXPECT_EQ(invoice->cachedPaidMinorUnits(), 0);
    // Goes back to sent, not to the draft it was before, and so keeps its sent date.
    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_EQ(invoice->paidAt(), std::nullopt);
    EXPECT_EQ(invoice->sentAt(), kFirst);
}

TEST(StatusAction, credit_notes_are_refunded_without_payments)
{
    DocumentStore store;
    Document *creditNote = store.document(DocumentKind::creditNote, DocumentStatus::sent, 10000);

    // The status alone records the refund; no payment is added for the 10000.
    apply(*creditNote, StatusAction::markPaid, kAction);

    EXPECT_TRUE(creditNote->payments().isEmpty());
    // The same action is worded by kind: for a credit note, paid reads as refunded.
    EXPECT_EQ(title(StatusAction::markPaid, DocumentKind::creditNote),
        QStringLiteral("Mark as Refunded"));
    EXPECT_EQ(title(StatusAction::markUnpaid, DocumentKind::creditNote),
        QStringLiteral("Mark as Not Refunded"));
    EXPECT_EQ(
        title(StatusAction::reopen, DocumentKind::quote), QStringLiteral("Mark as Open Again"));
    // Each action must survive the trip through its raw value. Two actions sharing a value, or one
    // the reverse lookup does not know, would fail here.
    for (StatusAction action : allStatusActions)
        EXPECT_EQ(statusActionFromRawValue(rawValue(action)), action);
}
