/*
 * Decides which status changes a document offers and carries them out. statusActions() picks the
 * list from the document's kind and status, title() words each entry, and apply() writes the new
 * status along with the sent, paid and decided dates and, where the document accepts payments, its
 * payments. apply() doesn't check an action against that list, so choosing an offered one is up to
 * the caller.
 */
#include "core/documents/StatusAction.h"

#include "core/documents/Payments.h"
#include "core/model/Document.h"

#include <QCoreApplication>

QString rawValue(StatusAction action)
{
    switch (action) {
    case StatusAction::markSent:
        return QStringLiteral("markSent");
    case StatusAction::markPaid:
        return QStringLiteral("markPaid");
    case StatusAction::markUnpaid:
        return QStringLiteral("markUnpaid");
    case StatusAction::markDraft:
        return QStringLiteral("markDraft");
    case StatusAction::markAccepted:
        return QStringLiteral("markAccepted");
    case StatusAction::markDeclined:
        return QStringLiteral("markDeclined");
    case StatusAction::reopen:
        return QStringLiteral("reopen");
    }
    return {};
}

std::optional<StatusAction> statusActionFromRawValue(QStringView rawValue)
{
    for (StatusAction action : allStatusActions) {
        // The leading :: is needed because the parameter hides the function of the same name.
        if (rawValue == ::rawValue(action))
            return action;
    }
    return std::nullopt;
}

QString title(StatusAction action, DocumentKind kind)
{
    const bool refund = kind == DocumentKind::creditNote;
    switch (action) {
    case StatusAction::markSent:
        return QCoreApplication::translate("StatusAction", "Mark as Sent");
    case StatusAction::markPaid:
        return refund ? QCoreApplication::translate("StatusAction", "Mark as Refunded")
                      : QCoreApplication::translate("StatusAction", "Mark as Paid");
    case StatusAction::markUnpaid:
        return refund ? QCoreApplication::translate("StatusAction", "Mark as Not Refunded")
                      : QCoreApplication::translate("StatusAction", "Mark as Unpaid");
    case StatusAction::markDraft:
        return QCoreApplication::translate("StatusAction", "Mark as Draft");
    case StatusAction::markAccepted:
        return QCoreApplication::translate("StatusAction", "Mark as Accepted");
    case StatusAction::markDeclined:
        return QCoreApplication::translate("StatusAction", "Mark as Declined");
    case StatusAction::reopen:
        return QCoreApplication::translate("StatusAction", "Mark as Open Again");
    }
    return {};
}

QList<StatusAction> statusActions(const Document &document)
{
    const DocumentKind kind = document.kind();
    if (kind == DocumentKind::recurring)
        return {};
    const bool quote = kind == DocumentKind::quote;
    switch (document.status()) {
    case DocumentStatus::draft:
        if (quote)
            return {StatusAction::markSent, StatusAction::markAccepted, StatusAction::markDeclined};
        return {StatusAction::markSent, StatusAction::markPaid};
    case DocumentStatus::sent:
        if (quote)
            return {
                StatusAction::markAccepted, StatusAction::markDeclined, StatusAction::markDraft};
        // With payments recorded, a return to draft isn't offered: markDraft clears dates but
        // leaves payments, so the draft would still carry them.
        if (!document.sortedPayments().isEmpty())
            return {StatusAction::markPaid};
        return {StatusAction::markPaid, StatusAction::markDraft};
    case DocumentStatus::paid:
        return {StatusAction::markUnpaid};
    case DocumentStatus::accepted:
    case DocumentStatus::declined:
        // Acceptance belongs to quotes. Another kind found in one of these states is offered only
        // the way back to draft.
        if (quote)
            return {StatusAction::reopen};
        return {StatusAction::markDraft};
    }
    return {};
}

void apply(Document &document, StatusAction action, const QDateTime &at)
{
    const bool invoice = document.acceptsPayments();
    // Keeps the first sent date: a document sent on 1 March and marked paid on 10 March still
    // reads 1 March. One that skipped the sent step gets the moment of this action.
    auto sentIfEmpty = [&] {
        if (!document.sentAt())
            document.setSentAt(at);
    };
    switch (action) {
    case StatusAction::markSent:
        document.setStatus(DocumentStatus::sent);
        sentIfEmpty();
        document.setPaidAt(std::nullopt);
        return;
    case StatusAction::markPaid:
        if (invoice) {
            // With 10000 minor units billed and 4000 already paid, the payment recorded is 6000.
            // When nothing is due, no payment is added, but the document still becomes paid below.
            const int64_t due = Payments::amountDueMinorUnits(document);
            if (due > 0)
                Payments::recordPayment(document, due, at, PaymentMethod::bankTransfer, QString());
        }
        document.setStatus(DocumentStatus::paid);
        sentIfEmpty();
        // An invoice that has a paid date by now keeps it. Documents that don't accept payments
        // have no payment to date them, so they take the moment of the action.
        if (!invoice || !document.paidAt())
            document.setPaidAt(at);
        return;
    case StatusAction::markUnpaid:
        // The payments go first, so the status and paid date written next have the last word. The
        // sent date is left alone.
        if (invoice)
            Payments::removePayments(document);
        document.setStatus(DocumentStatus::sent);
        document.setPaidAt(std::nullopt);
        return;
    case StatusAction::markDraft:
        // Clears all three dates, so a later markSent finds no sent date and stamps a new one.
        document.setStatus(DocumentStatus::draft);
        document.setSentAt(std::nullopt);
        document.setPaidAt(std::nullopt);
        document.setDecidedAt(std::nullopt);
        return;
    case StatusAction::markAccepted:
    case StatusAction::markDeclined:
        document.setStatus(action == StatusAction::markAccepted ? DocumentStatus::accepted
                                                                : DocumentStatus::declined);
        // A draft quote can be decided directly. It then gets the same moment as its sent and
        // decided dates.
        sentIfEmpty();
        document.setDecidedAt(at);
        return;
    case StatusAction::reopen:
        // Only the decision is undone. The sent date stays, unlike with markDraft.
        document.setStatus(DocumentStatus::sent);
        document.setDecidedAt(std::nullopt);
        return;
    }
}
