/*
 * Carries out three document tools along one path: find the document, refuse with an
 * AssistantError if its state or the arguments don't allow the action, change it, save once, then
 * build the answer. The order matters, since a refusal must leave the store untouched and the
 * answers of markSent and recordPayment describe the document after the change. Those two also
 * tell the host after the save, and share briefAnswer for their result. What is due comes from the
 * document's cached figures, before and after a payment.
 */
#include "core/assistant/StatusTools.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/DocumentDetails.h"
#include "core/documents/Numbering.h"
#include "core/documents/Payments.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/PaymentMethod.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/values/Money.h"
#include "core/model/Saturating.h"

namespace {

Document *named(const AssistantActions &runner, const JSON &arguments)
{
    return DocumentDetails(runner).find(arguments[QStringLiteral("document")]);
}

NumberedKind numberedKind(const Document &document)
{
    // A raw kind that isn't recognised counts as an invoice, the same fallback recordPayment uses.
    switch (documentKindFromRawValue(document.kindRaw()).value_or(DocumentKind::invoice)) {
    case DocumentKind::quote:
        return NumberedKind::quote;
    case DocumentKind::creditNote:
        return NumberedKind::creditNote;
    default:
        return NumberedKind::invoice;
    }
}

// Total and late fees less what was paid, from the cached figures.
int64_t cachedDue(const Document &document)
{
    // Saturating arithmetic stays at the limit of the type instead of wrapping round. With a total
    // of 10000, late fees of 500 and 4000 paid, 6500 is due; an overpaid document gives a negative
    // figure.
    return Saturating::subtract(Saturating::add(document.cachedTotalMinorUnits(),
                                    document.cachedLateFeesMinorUnits()),
        document.cachedPaidMinorUnits());
}

void changed(const AssistantActions &runner, Document *document)
{
    // There may be no host, and then nobody needs telling.
    if (AssistantHost *host = runner.host())
        host->didChange(document);
}

ToolResult briefAnswer(const AssistantActions &runner, const Document &document,
    const QString &text, const QString &summary)
{
    ToolResult result {text};
    result.data = JSON::fromPairs(
        {{QStringLiteral("document"), DocumentDetails(runner).brief(document)}});
    result.documentID = document.uuid();
    result.summary = summary;
    return result;
}

} // namespace

namespace StatusTools {

ToolResult discard(AssistantActions &runner, const JSON &arguments)
{
    Document *document = named(runner, arguments);
    // Copied now because the answer still needs the name after the document has been deleted.
    const QString name = ArgumentValues::name(*document);
    // Both conditions must hold: a document already sent stays even if an assistant made it, and
    // so does a draft with no maker recorded.
    if (!ArgumentValues::isDraft(*document) || document->madeBy().isEmpty()) {
        throw AssistantError(QStringLiteral("Only drafts an assistant made can be thrown away here; ")
            + name + QStringLiteral(" stays. The user can delete it in Quillmoor."));
    }
    runner.refuseEditingConflict(document);
    const Business *business = runner.business();
    // Releasing the number needs the business, so its absence has to stop the call before anything
    // is changed.
    if (!business)
        throw AssistantError(QStringLiteral("Your business details can't be read."));

    // Taken before the deletion, for unbilling the time and for the result.
    const QUuid id = document->uuid();
    // Must come before the deletion, as it reads the number, kind, issue date and client from the
    // document. A draft without an issue date is treated as issued now.
    const bool released = Numbering::releaseIfNewest(document->number(), numberedKind(*document),
        document->issueDate().value_or(runner.now()), document->client(), *business,
        Numbering::calendar());
    // As the app's own deletion does: no time stays billed to a document that is gone.
    TimeEntry::unbill(id, runner.context());
    runner.context()->deleteObject(document);
    // One save covers the released number, the unbilled time and the deletion together.
    runner.save();

    ToolResult result {QStringLiteral("Threw away ") + name
        + (released ? QStringLiteral("; its number is free again.") : QStringLiteral("."))};
    result.documentID = id;
    result.summary = QStringLiteral("Threw away ") + name;
    return result;
}

ToolResult markSent(AssistantActions &runner, const JSON &arguments)
{
    Document *document = named(runner, arguments);
    const QString name = ArgumentValues::name(*document);
    // The status rules decide whether the step is on offer; readiness is checked separately below,
    // so a wrong status is reported before missing details.
    if (!statusActions(*document).contains(StatusAction::markSent)) {
        throw AssistantError(name + QStringLiteral(" can't be marked sent now; it's ")
            + runner.statusWord(*document) + u'.');
    }
    runner.requireReady(*document, QStringLiteral("sent"));
    runner.refuseEditingConflict(document);
    apply(*document, StatusAction::markSent, runner.now());
    runner.save();
    changed(runner, document);
    // Built after the save, so the brief shows the document as sent.
    return briefAnswer(runner, *document, QStringLiteral("Marked ") + name + QStringLiteral(" as sent."),
        QStringLiteral("Marked ") + name + QStringLiteral(" as sent"));
}

ToolResult recordPayment(AssistantActions &runner, const JSON &arguments)
{
    Document *document = named(runner, arguments);
    const QString name = ArgumentValues::name(*document);
    const bool invoice = documentKindFromRawValue(document->kindRaw()).value_or(DocumentKind::invoice)
        == DocumentKind::invoice;
    // The draft test also picks the wording first, so a draft quote is refused as "a draft" rather
    // than as "not an invoice".
    if (ArgumentValues::isDraft(*document) || !invoice) {
        throw AssistantError(QStringLiteral("Payments go on sent invoices; ") + name
            + QStringLiteral(" is ")
            + (ArgumentValues::isDraft(*document) ? QStringLiteral("a draft") : QStringLiteral("not an invoice"))
            + u'.');
    }
    const int64_t due = cachedDue(*document);
    // Comes before the amount is read, so the default amount below is at least one minor unit.
    if (due <= 0)
        throw AssistantError(name + QStringLiteral(" is already paid in full."));

    // One upper-case code serves both for reading the amount and for formatting the answer.
    const QString currency = document->currencyCode().toUpper();
    int64_t amount = due;
    if (const std::optional<JSON> given = arguments[QStringLiteral("amount")]) {
        amount = ArgumentValues::minorUnits(*given, currency, QStringLiteral("amount"), false);
        // Amounts are in minor units, so 1 is the smallest payment accepted.
        if (amount < 1)
            throw AssistantError(QStringLiteral("The amount must be more than 0."));
    }
    std::optional<QDateTime> date;
    if (const std::optional<JSON> given = arguments[QStringLiteral("date")])
        date = ArgumentValues::day(*given, runner.calendar());
    const std::optional<JSON> methodValue = arguments[QStringLiteral("method")];
    const std::optional<QString> methodText = methodValue ? methodValue->text() : std::nullopt;
    // A method that is missing or not recognised is recorded as a bank transfer; it doesn't refuse
    // the payment.
    const PaymentMethod method = methodText
        ? paymentMethodFromRawValue(*methodText).value_or(PaymentMethod::bankTransfer)
        : PaymentMethod::bankTransfer;
    runner.refuseEditingConflict(document);

    // Without a date argument the payment gets the current moment. All the checks above are done
    // by now, so a refused argument leaves no payment behind.
    Payments::recordPayment(*document, amount, date.value_or(runner.now()), method, QString());
    runner.save();
    changed(runner, document);

    const QLocale &locale = AssistantActions::locale();
    const QString paid = Money(amount, currency).formatted(locale);
    // Read again after the payment, because `due` still holds the earlier figure. Zero and below
    // both read as paid in full.
    const int64_t left = cachedDue(*document);
    return briefAnswer(runner, *document,
        QStringLiteral("Recorded ") + paid + QStringLiteral(" for ") + name + QStringLiteral(". ")
            + (left <= 0 ? QStringLiteral("It's paid in full.")
                         : QStringLiteral("Still due: ") + Money(left, currency).formatted(locale)
                      + u'.'),
        QStringLiteral("Recorded ") + paid + QStringLiteral(" for ") + name);
}

} // namespace StatusTools
