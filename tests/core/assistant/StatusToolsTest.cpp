/*
 * Drives the discard_document, mark_document_sent and record_payment tools by name and checks the
 * answer text, the stored records and what the host was told. The fixture adds a client and a
 * FakeHost to the ToolTest base; invoice() builds documents as the user would have them, while
 * assistantDraft() goes through the create_document tool. Tools address a document by its number,
 * so numbers within a test must differ. The last test calls every entry of the tool table once.
 */
#include "core/documents/Numbering.h"
#include "core/model/Payment.h"
#include "core/model/PaymentMethod.h"
#include "core/model/TimeEntry.h"
#include "tests/core/assistant/ToolTesting.h"

namespace {

// A German business complete enough for ready invoices, a client Acme with an address.
class StatusToolsTest : public ToolTest
{
protected:
    // The base class leaves actions without a host, so the fake is attached here, before any tool
    // runs. The save also stores the business details that addressedClient filled in.
    StatusToolsTest()
    {
        acme = addressedClient(QStringLiteral("Acme"));
        actions.setHost(&host);
        context->save();
    }

    // The smallest argument object these tools take: the document by number, with everything else
    // left to defaults.
    static JSON named(const Document *target)
    {
        return JSON::fromPairs({{QStringLiteral("document"), JSON(target->number())}});
    }

    // A saved invoice of 100.00 EUR with VAT and a service date, ready to go out.
    Document *invoice(const QString &number, DocumentStatus status)
    {
        Document *made = document(DocumentKind::invoice, number, acme);
        made->setStatus(status);
        made->setIssueDate(day(3, 2));
        made->setDueDate(day(3, 16));
        made->setPaymentTermsDays(14);
        made->setDeliveryKind(DeliveryKind::serviceDate);
        made->setDeliveryStart(day(3, 2));
        // 10000 minor units at 1900 basis points add 1900 of VAT, which gives the 11900 set below.
        // The cached total is written by hand and has to follow if the price or rate changes.
        line(made, QStringLiteral("Design"), 10000)->setVatBasisPoints(1900);
        made->setCachedTotalMinorUnits(11900);
        context->save();
        return made;
    }

    // A draft an assistant made through create_document.
    Document *assistantDraft(QList<std::pair<QString, JSON>> pairs = {})
    {
        const ToolResult made = call(QStringLiteral("create_document"), args(pairs));
        // An ASSERT would not compile here, since the function returns a value. Callers get null
        // when nothing was made and must check for it themselves.
        EXPECT_FALSE(made.isError) << made.text.toStdString();
        FetchRequest request;
        // A result without an ID searches for the null UUID and so ends in the empty list below.
        request.predicate = Predicate::equal(QStringLiteral("uuid"), made.documentID.value_or(QUuid()));
        const QList<Document *> found = context->fetchAs<Document>(request);
        return found.isEmpty() ? nullptr : found.first();
    }

    QString nextNumber() const
    {
        return Numbering::peek(NumberedKind::invoice, now(), nullptr, *business,
            Numbering::calendar())
            .number;
    }

    // Asks by ID instead of by pointer, so it can be used after the document has been deleted.
    bool exists(const QUuid &id)
    {
        FetchRequest request;
        request.predicate = Predicate::equal(QStringLiteral("uuid"), id);
        return !context->fetchAs<Document>(request).isEmpty();
    }

    Client *acme = nullptr;
    FakeHost host;
};

// Two drafts are thrown away, the older first. Only the second discard can free a number, because
// by then no later invoice number is in use.
TEST_F(StatusToolsTest, discarding_gives_the_newest_number_back_and_releases_the_time)
{
    auto *entry = context->insertNew<TimeEntry>();
    entry->setStart(day(3, 2));
    entry->setEnd(day(3, 2).addSecs(3600));
    entry->setIsBillable(true);
    entry->setClient(acme);
    context->save();
    Document *older = assistantDraft({{"client", JSON("Acme")}, {"add_unbilled_time", JSON(true)}});
    Document *newer = assistantDraft();
    ASSERT_TRUE(older && newer);
    // create_document has billed the hour to the older draft, which gives the discard something to
    // release.
    EXPECT_EQ(entry->invoiceID(), older->uuid());
    // Numbers and ID are copied now because the documents are gone once they are discarded.
    const QString olderNumber = older->number();
    const QString newerNumber = newer->number();
    const QUuid olderID = older->uuid();

    // The newer draft still holds the following number, so the answer says nothing about a free
    // one.
    const ToolResult kept = call(QStringLiteral("discard_document"), named(older));
    EXPECT_EQ(kept.text, QStringLiteral("Threw away Invoice ") + olderNumber + u'.');
    EXPECT_EQ(kept.documentID, olderID);
    EXPECT_FALSE(kept.data);
    EXPECT_FALSE(exists(olderID));
    EXPECT_FALSE(entry->isBilled());

    // The number must be given back even when the draft has no issue date to tell its year.
    newer->setIssueDate(std::nullopt);
    context->save();
    EXPECT_EQ(call(QStringLiteral("discard_document"), named(newer)).text,
        QStringLiteral("Threw away Invoice ") + newerNumber + QStringLiteral("; its number is free again."));
    EXPECT_EQ(nextNumber(), newerNumber);
    // The tool saves its own work; nothing is left pending for the caller.
    EXPECT_FALSE(context->hasChanges());
}

// Each document fails one of the two conditions: the first is a draft no assistant made, the
// second carries an assistant's name but is already sent.
TEST_F(StatusToolsTest, only_drafts_an_assistant_made_are_discarded)
{
    Document *users = invoice(QStringLiteral("2026-001"), DocumentStatus::draft);
    Document *sent = invoice(QStringLiteral("2026-002"), DocumentStatus::sent);
    sent->setMadeBy(QStringLiteral("Claude"));
    context->save();
    for (Document *target : {users, sent}) {
        EXPECT_EQ(call(QStringLiteral("discard_document"), named(target)).text,
            QStringLiteral("Only drafts an assistant made can be thrown away here; Invoice ")
                + target->number() + QStringLiteral(" stays. The user can delete it in Quillmoor."));
        EXPECT_TRUE(exists(target->uuid()));
    }
}

TEST_F(StatusToolsTest, marking_sent_needs_a_ready_draft)
{
    Document *paid = invoice(QStringLiteral("2026-001"), DocumentStatus::paid);
    EXPECT_EQ(call(QStringLiteral("mark_document_sent"), named(paid)).text,
        u"Invoice 2026-001 can't be marked sent now; it's paid.");

    Document *unready = invoice(QStringLiteral("2026-002"), DocumentStatus::draft);
    // Taking away the client is enough to make an otherwise complete invoice unready.
    unready->setClient(nullptr);
    context->save();
    const ToolResult refused = call(QStringLiteral("mark_document_sent"), named(unready));
    // Only the heading and the blank line after it are compared; the reasons that follow may
    // change freely.
    EXPECT_TRUE(refused.text.startsWith(u"Invoice 2026-002 can't be sent yet.\n\n"))
        << refused.text.toStdString();
    EXPECT_EQ(unready->status(), DocumentStatus::draft);

    Document *ready = invoice(QStringLiteral("2026-003"), DocumentStatus::draft);
    const ToolResult sent = call(QStringLiteral("mark_document_sent"), named(ready));
    EXPECT_EQ(sent.text, u"Marked Invoice 2026-003 as sent.") << sent.text.toStdString();
    EXPECT_EQ(sent.summary, u"Marked Invoice 2026-003 as sent");
    EXPECT_EQ((*sent.data)[QStringLiteral("document")].value()[QStringLiteral("number")]->text(),
        u"2026-003");
    EXPECT_EQ(ready->status(), DocumentStatus::sent);
    EXPECT_EQ(ready->sentAt(), now());
    // One entry proves both that the success was reported and that the two refusals before it told
    // the host nothing.
    EXPECT_EQ(host.changed, QList<QUuid>({ready->uuid()}));
}

// Covers a full payment by default, a part payment, an overpayment and the refusals. Expected sums
// build on the 11900 total from invoice().
TEST_F(StatusToolsTest, payments)
{
    Document *late = invoice(QStringLiteral("2026-001"), DocumentStatus::sent);
    // Late fees count towards what is due: 11900 + 500 = 12400, the amount recorded when the call
    // names none.
    late->setCachedLateFeesMinorUnits(500);
    context->save();
    const ToolResult full = call(QStringLiteral("record_payment"),
        args({{"document", JSON("2026-001")}, {"method", JSON("Paypal")}}));
    EXPECT_TRUE(full.text.endsWith(u"It's paid in full.")) << full.text.toStdString();
    ASSERT_EQ(late->payments().size(), 1);
    const Payment *payment = late->payments().first();
    EXPECT_EQ(payment->amountMinorUnits(), 12400);
    // "Paypal" is not taken over as given; the payment is stored as a bank transfer and the call
    // still succeeds.
    EXPECT_EQ(payment->method(), u"bankTransfer");
    EXPECT_EQ(payment->date(), now());
    EXPECT_EQ(call(QStringLiteral("record_payment"),
                  args({{"document", JSON("2026-001")}, {"amount", JSON(int64_t(5))}}))
                  .text,
        u"Invoice 2026-001 is already paid in full.");

    Document *part = invoice(QStringLiteral("2026-002"), DocumentStatus::sent);
    // The text "19" means whole euros, so 1900 of 11900 minor units are paid and 100.00 remains.
    const ToolResult some = call(QStringLiteral("record_payment"),
        args({{"document", JSON("2026-002")}, {"amount", JSON("19")}, {"method", JSON("cash")},
            {"date", JSON("2026-03-04")}}));
    EXPECT_EQ(some.text, QStringLiteral("Recorded \u20ac19.00 for Invoice 2026-002. Still due: \u20ac100.00."))
        << some.text.toStdString();
    EXPECT_EQ(part->payments().first()->method(), u"cash");
    EXPECT_EQ(actions.calendar().day(*part->payments().first()->date()), QDate(2026, 3, 4));
    EXPECT_EQ(call(QStringLiteral("record_payment"),
                  args({{"document", JSON("2026-002")}, {"amount", JSON(int64_t(0))}}))
                  .text,
        u"The amount must be more than 0.");
    // 500 is read as euros and exceeds the 100.00 still due, yet it is accepted and settles the
    // invoice. Read as cents, it would leave 95.00 open.
    EXPECT_TRUE(call(QStringLiteral("record_payment"),
        args({{"document", JSON("2026-002")}, {"amount", JSON(int64_t(500))}}))
                    .text.endsWith(u"It's paid in full."));
    EXPECT_EQ(part->payments().size(), 2);

    Document *draftQuote = document(DocumentKind::quote, QStringLiteral("Q-1"), acme);
    Document *sentQuote = document(DocumentKind::quote, QStringLiteral("Q-2"), acme);
    sentQuote->setStatus(DocumentStatus::sent);
    context->save();
    // The draft state is reported before the kind: this quote is called a draft, and only the sent
    // one is told that it is not an invoice.
    EXPECT_EQ(call(QStringLiteral("record_payment"), named(draftQuote)).text,
        u"Payments go on sent invoices; Quote Q-1 is a draft.");
    EXPECT_EQ(call(QStringLiteral("record_payment"), named(sentQuote)).text,
        u"Payments go on sent invoices; Quote Q-2 is not an invoice.");
}

TEST_F(StatusToolsTest, the_windows_unsaved_edits_refuse_every_change)
{
    Document *draft = assistantDraft();
    Document *ready = invoice(QStringLiteral("2026-101"), DocumentStatus::draft);
    Document *sent = invoice(QStringLiteral("2026-102"), DocumentStatus::sent);
    // Set after the three documents exist, so that it bears only on the calls below. Each tool
    // must answer with the host's own text and change nothing.
    host.conflict = QStringLiteral("It's open with unsaved changes.");
    EXPECT_EQ(call(QStringLiteral("discard_document"), named(draft)).text, *host.conflict);
    EXPECT_EQ(call(QStringLiteral("mark_document_sent"), named(ready)).text, *host.conflict);
    EXPECT_EQ(call(QStringLiteral("record_payment"), named(sent)).text, *host.conflict);
    EXPECT_TRUE(exists(draft->uuid()));
    EXPECT_EQ(ready->status(), DocumentStatus::draft);
    EXPECT_TRUE(sent->payments().isEmpty());

    // With no window attached there is nobody to report a conflict, and the same three calls go
    // through.
    actions.setHost(nullptr);
    EXPECT_FALSE(call(QStringLiteral("discard_document"), named(draft)).isError);
    EXPECT_FALSE(call(QStringLiteral("mark_document_sent"), named(ready)).isError);
    EXPECT_FALSE(call(QStringLiteral("record_payment"), named(sent)).isError);
    EXPECT_EQ(ready->status(), DocumentStatus::sent);
    // Without an amount the payment covers everything due, which moves the invoice from sent to
    // paid.
    EXPECT_EQ(sent->status(), DocumentStatus::paid);
}

TEST_F(StatusToolsTest, every_tool_of_the_table_has_a_body)
{
    // Adding or removing a tool means changing this number too.
    ASSERT_EQ(AssistantActions::tools().size(), 18);
    for (const AssistantTool &tool : AssistantActions::tools()) {
        // The calls carry no arguments, so tools may well answer with an error. Only the
        // unknown-tool text fails, as it shows a table entry that call() does not handle.
        EXPECT_FALSE(call(tool.name).text.startsWith(u"There's no tool called"))
            << tool.name.toStdString();
    }
}

} // namespace
