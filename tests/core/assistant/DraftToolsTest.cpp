/*
 * Exercises the create_document and update_document tools end to end: a test puts objects into the
 * shared context, sends JSON arguments through call, then compares the answer's text with what the
 * context now holds. The shared actions object runs the calls and reports to a fake host, which
 * can block an update with a conflict and records the uuids of the documents that were changed.
 * Test data has to be saved before a call, because several tests check that a refusal leaves no
 * pending changes and no trace in the stored documents. The longest test calls the tool as a
 * coroutine, so that it can alter the data between the tool's work and its save.
 */
#include "core/assistant/DocumentReview.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentTotals.h"
#include "core/documents/Numbering.h"
#include "core/model/CatalogItem.h"
#include "core/model/Discount.h"
#include "core/model/TimeEntry.h"
#include "tests/core/assistant/ToolTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace {

// Adds to the base fixture what the document tools need: a fake host, a business with an hourly
// rate, and helpers that build drafts and time entries.
class DraftToolsTest : public ToolTest
{
protected:
    // The rate of 8000 minor units keeps the "No hourly rate" note out of answers until a test
    // sets it to 0. The save at the end leaves the context without pending changes, so that a
    // later hasChanges check speaks about the call under test.
    DraftToolsTest()
    {
        business->setHourlyRateMinorUnits(8000);
        actions.setHost(&host);
        context->save();
    }

    // A saved draft invoice with lines "A", "B", "C".
    Document *draft(const QString &number = QStringLiteral("2026-001"), Client *owner = nullptr)
    {
        Document *made = document(DocumentKind::invoice, number, owner);
        // The issue date lies in March, so an invoice a test dates to January counts as the
        // earlier one when lines are copied.
        made->setIssueDate(day(3, 2));
        for (const char *title : {"A", "B", "C"})
            line(made, QString::fromLatin1(title), 1000);
        // This save also stores whatever the test created in the context beforehand, such as a
        // catalog item or a time entry; some tests rely on that and don't save again.
        context->save();
        return made;
    }

    // The document is addressed by its current number, so a test that makes several drafts has to
    // give them different numbers. The pairs come by value, and appending to them leaves the
    // caller's list alone.
    ToolResult update(Document *target, QList<std::pair<QString, JSON>> pairs)
    {
        pairs.append({QStringLiteral("document"), JSON(target->number())});
        return call(QStringLiteral("update_document"), args(pairs));
    }

    // Flattens the lines into display order and marks a sub-line with two leading spaces, so that
    // one list comparison checks order and nesting together: a line "c1" below "C" gives "C", "
    // c1".
    static QStringList titles(const Document *target)
    {
        QStringList result;
        for (const LineItem *item : target->linesInOrder())
            result.append((item->parent() ? QStringLiteral("  ") : QString()) + item->title());
        return result;
    }

    QList<Document *> documents()
    {
        return context->fetchAs<Document>(FetchRequest());
    }

    // The entry is left unsaved, so the caller has to save before the tool runs. Billable, with a
    // client and no invoice yet, it is what add_unbilled_time looks for.
    TimeEntry *track(Client *owner, const QDateTime &start, qint64 seconds)
    {
        auto *entry = context->insertNew<TimeEntry>();
        entry->setStart(start);
        entry->setEnd(start.addSecs(seconds));
        entry->setIsBillable(true);
        entry->setClient(owner);
        return entry;
    }

    // Finds the document by the uuid in the answer, which proves that the answer names a stored
    // one. The check is an EXPECT because ASSERT macros need a function returning void. On failure
    // the result may be nullptr, so callers assert on it before using it.
    Document *created(const ToolResult &result)
    {
        EXPECT_FALSE(result.isError) << result.text.toStdString();
        FetchRequest request;
        request.predicate = Predicate::equal(QStringLiteral("uuid"), result.documentID.value_or(QUuid()));
        const QList<Document *> found = context->fetchAs<Document>(request);
        return found.isEmpty() ? nullptr : found.first();
    }

    // While conflict is set, updates are refused with its text. The list in changed grows over the
    // calls of a test, so a loop that compares it has to clear it first.
    FakeHost host;
};

TEST_F(DraftToolsTest, an_empty_call_makes_an_invoice_of_today_without_a_client)
{
    const ToolResult result = call(QStringLiteral("create_document"));
    Document *made = created(result);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind(), DocumentKind::invoice);
    EXPECT_EQ(made->status(), DocumentStatus::draft);
    // The fixture's clock stands at 10 March 2026. The date is read back with the tools' own
    // calendar, so the comparison doesn't depend on the time zone of the machine.
    EXPECT_EQ(actions.calendar().day(*made->issueDate()), QDate(2026, 3, 10));
    EXPECT_EQ(made->client(), nullptr);
    EXPECT_EQ(made->madeBy(), u"AI assistant");
    EXPECT_FALSE(made->number().isEmpty());
    EXPECT_EQ(result.summary, QStringLiteral("Made draft invoice ") + made->number());
    // Takes the text up to the first blank line, which holds the notes. The check below wants the
    // missing client as the last of them.
    const QString notes = result.text.section(QStringLiteral("\n\n"), 0, 0);
    EXPECT_TRUE(notes.endsWith(u"\nNo client yet.")) << notes.toStdString();
    EXPECT_EQ(host.changed, QList<QUuid>({made->uuid()}));
    // The call must have saved its own work; pending changes here would mean that the draft exists
    // in memory alone.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(DraftToolsTest, kinds_and_clients_of_a_new_draft)
{
    // The kind is matched with its case, so "Quote" is refused although "quote" works, and the
    // refusal must not leave a document behind.
    EXPECT_EQ(call(QStringLiteral("create_document"), args({{"kind", JSON("Quote")}})).text,
        u"kind is invoice or quote.");
    EXPECT_TRUE(documents().isEmpty());

    // A kind of nothing but spaces and a null client count as not given, so this is the same as an
    // empty call.
    Document *blank = created(call(QStringLiteral("create_document"),
        args({{"kind", JSON("  ")}, {"client", JSON()}})));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->kind(), DocumentKind::invoice);

    // A blank client is accepted when creating, unlike in an update, where it is an error. For a
    // quote the answer doesn't mention the missing client.
    const ToolResult quote = call(QStringLiteral("create_document"),
        args({{"kind", JSON("quote")}, {"client", JSON(" ")}, {"issue_date", JSON("2026-02-03")}}));
    Document *made = created(quote);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind(), DocumentKind::quote);
    EXPECT_EQ(actions.calendar().day(*made->issueDate()), QDate(2026, 2, 3));
    EXPECT_EQ(quote.summary, QStringLiteral("Made draft quote ") + made->number());
    EXPECT_FALSE(quote.text.contains(u"No client yet."));

    Client *acme = client(QStringLiteral("Acme"));
    context->save();
    // Client names are matched without regard to case: "acme" finds "Acme".
    Document *forAcme
        = created(call(QStringLiteral("create_document"), args({{"client", JSON("acme")}})));
    ASSERT_TRUE(forAcme);
    EXPECT_EQ(forAcme->client(), acme);
}

// Pairs a valid client and billable time with one bad value, so that a call which had already done
// part of its work would show: as a stored draft, a billed entry or a used-up number.
TEST_F(DraftToolsTest, a_late_refusal_keeps_no_draft_number_or_billed_time)
{
    Client *acme = client(QStringLiteral("Acme"));
    TimeEntry *entry = track(acme, day(3, 2), 3600);
    context->save();
    // Looks at the next number without taking it. The same look after the refusals must give the
    // same number.
    const QString next = Numbering::peek(
        NumberedKind::invoice, now(), nullptr, *business, Numbering::calendar())
                             .number;
    // Both values are well-formed JSON and fail on their meaning: "Euro" isn't a three-letter
    // code, and 100.01 is just over the highest percentage.
    for (const auto &[key, value] : QList<std::pair<QString, JSON>> {
             {QStringLiteral("currency"), JSON("Euro")},
             {QStringLiteral("discount_percent"), JSON(100.01)}}) {
        const ToolResult result = call(QStringLiteral("create_document"),
            args({{"client", JSON("Acme")}, {"add_unbilled_time", JSON(true)}, {key, value}}));
        EXPECT_TRUE(result.isError) << key.toStdString();
    }
    EXPECT_EQ(call(QStringLiteral("create_document"), args({{"currency", JSON("Euro")}})).text,
        QStringLiteral("\u201cEuro\u201d isn't a currency code, e.g. EUR."));
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_FALSE(entry->isBilled());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(Numbering::peek(NumberedKind::invoice, now(), nullptr, *business,
                  Numbering::calendar())
                  .number,
        next);
    EXPECT_TRUE(host.changed.isEmpty());
}

// The number a new document shows in the open editor is the user's: a draft made meanwhile
// takes the next one, and the user's save keeps it (no gap, no silent renumbering).
TEST_F(DraftToolsTest, a_draft_made_while_the_editor_shows_a_new_invoice_takes_the_next_number)
{
    // The session stays open and unsaved while the tool runs, so its number is so far only shown,
    // not stored with a saved document.
    const std::unique_ptr<DocumentSession> editor
        = DocumentSession::newDocument(DocumentKind::invoice, nullptr, context, actions.now());
    const QString shown = editor->document()->number();
    ASSERT_FALSE(shown.isEmpty());
    QList<DocumentSession::Change> changes;
    // Connected before the tool call and the save, so that both can be seen in the recorded
    // changes.
    QObject::connect(editor.get(), &DocumentSession::changed,
        [&changes](const DocumentSession::Change &change) { changes.append(change); });

    // The order matters: the draft has to be made before the editor saves, or there would be no
    // competition for the number.
    Document *made = created(call(QStringLiteral("create_document")));
    ASSERT_TRUE(made);
    const QString drafted = made->number();
    editor->save();

    EXPECT_NE(drafted, shown);
    EXPECT_EQ(editor->document()->number(), shown);
    // Guards the last() below, which needs a non-empty list. The final change must not carry the
    // number flag, or the save would have renumbered the invoice under the user.
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_FALSE(changes.last().fields.testFlag(DocumentSession::Field::number));
    // The next new one, with the editor saved, follows both.
    const std::unique_ptr<DocumentSession> next
        = DocumentSession::newDocument(DocumentKind::invoice, nullptr, context, actions.now());
    EXPECT_NE(next->document()->number(), shown);
    EXPECT_NE(next->document()->number(), drafted);
}

TEST_F(DraftToolsTest, only_drafts_the_editor_isnt_changing_are_updated)
{
    Document *overdue = draft(QStringLiteral("2026-009"));
    // The stored status is sent, yet the refusal has to say overdue: the due date of 1 March lies
    // before the fixture's today, 10 March.
    overdue->setStatus(DocumentStatus::sent);
    overdue->setDueDate(day(3, 1));
    overdue->setCachedTotalMinorUnits(3000);
    context->save();
    const ToolResult refused = update(overdue, {{"title", JSON("New")}});
    EXPECT_TRUE(refused.isError);
    EXPECT_TRUE(refused.text.endsWith(u"so it can't be changed (it's overdue).")) << refused.text.toStdString();

    Document *open = draft();
    // With a conflict set, the answer is the host's text word for word and the title stays empty.
    // Once it is reset, the same call goes through, which shows that the conflict was the sole
    // obstacle.
    host.conflict = QStringLiteral("Save or discard the open invoice first.");
    EXPECT_EQ(update(open, {{"title", JSON("New")}}).text, *host.conflict);
    EXPECT_EQ(open->title(), QString());
    host.conflict.reset();
    const ToolResult done = update(open, {{"title", JSON("New")}});
    EXPECT_FALSE(done.isError) << done.text.toStdString();
    EXPECT_EQ(open->title(), u"New");
    EXPECT_EQ(done.summary, u"Updated Invoice 2026-001");
    // Exactly one entry: neither the overdue invoice nor the blocked attempt was reported as a
    // change.
    EXPECT_EQ(host.changed, QList<QUuid>({open->uuid()}));
}

// The window has a turn between an update's work and its save: nothing of the call is seen
// before the save, and whatever the window or another writer did meanwhile is checked again.
TEST_F(DraftToolsTest, an_update_is_saved_after_a_turn_only_if_its_draft_is_still_free)
{
    // One thing that can happen while the call is suspended, and the answer expected afterwards.
    // The function gets the draft being updated and the client the call is about to set.
    struct Case
    {
        const char *name;
        std::function<void(Document *, Client *)> meanwhile;
        QString refusal; // empty: saved
    };
    const QString editing = QStringLiteral("Save or discard the open invoice first.");
    // The refusals contain document numbers made from a row's position, so the second row expects
    // 2026-002 and the third 2026-003. Moving or inserting rows above them means changing these
    // texts too.
    const Case cases[] = {
        {"nothing", [](Document *, Client *) {}, {}},
        {"deleted", [&](Document *target, Client *) {
             context->deleteObject(target);
             context->save();
         }, QStringLiteral("Invoice 2026-002 was deleted meanwhile, so it wasn't changed.")},
        {"sent", [&](Document *target, Client *) {
             target->setStatus(DocumentStatus::sent);
             context->save();
         }, QStringLiteral("Invoice 2026-003 isn't a draft any more, so it can't be changed (it's sent).")},
        {"edited", [&](Document *, Client *) { host.conflict = editing; }, editing},
        // Another call or the window saved the same draft: the work is done again from what
        // they saved, so that its line goes after theirs and the total counts both.
        {"line added", [&](Document *target, Client *) {
             line(target, QStringLiteral("Meanwhile"), 700);
             context->save();
         }, {}},
        {"other document", [&](Document *, Client *) {
             // Saves in the same context but leaves the target alone, so the update must still go
             // through.
             Document *other = draft(QStringLiteral("2026-099"));
             line(other, QStringLiteral("Elsewhere"), 100);
             context->save();
         }, {}},
        {"client deleted", [&](Document *, Client *chosen) {
             // The target is still a free draft here; what fails is the save itself, because the
             // update would link the document to a client that no longer exists.
             context->deleteObject(chosen);
             context->save();
         }, QStringLiteral("That didn't work: These changes can't be saved: they link to something "
                           "that was deleted meanwhile.")},
    };
    int number = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The "edited" row leaves its conflict set, which would make the rows after it fail, and a
        // successful row leaves its uuid in changed.
        host.conflict.reset();
        host.changed.clear();
        ++number;
        Document *target = draft(QStringLiteral("2026-00%1").arg(number));
        Client *chosen = client(QStringLiteral("Client %1").arg(number));
        context->save();
        // The title is unique to the row, so counting lines by it finds just what this call added
        // and nothing from earlier rows.
        const QString added = QStringLiteral("Added %1").arg(number);
        const JSON arguments = args({{"document", JSON(target->number())},
            {"client", JSON(chosen->name())},
            {"add_lines",
                JSON(JSON::Array {JSON::fromPairs({{"title", JSON(added)}, {"unit_price", JSON(5)}})})}});
        const auto seen = [&] {
            FetchRequest request;
            request.predicate = Predicate::equal(QStringLiteral("title"), added);
            return context->fetchAs<LineItem>(request).size();
        };

        std::optional<ToolResult> result;
        // A coroutine lambda without captures: its parameters are copied into the coroutine's
        // frame, while captures would stay in the lambda object. The pointer still refers to the
        // local result, which therefore has to outlive the call.
        const auto run = [](AssistantActions *runner, JSON given,
                             std::optional<ToolResult> *into) -> QCoro::Task<> {
            *into = co_await runner->call(QStringLiteral("update_document"), std::move(given));
        };
        (void)run(&actions, arguments, &result);
        // If the call had already answered, the change below would come after the save, and the
        // row would no longer test what it is meant to.
        ASSERT_FALSE(result) << "answered without giving the window a turn";
        EXPECT_EQ(seen(), 0) << "seen before the save";
        test.meanwhile(target, chosen);
        // The suspended call is resumed from the event loop, so events have to be processed here
        // for it to finish. After ten seconds the loop gives up, and the assertion below reports
        // it instead of the test hanging.
        for (QDeadlineTimer limit(10000); !result && !limit.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(result) << "no answer";

        if (test.refusal.isEmpty()) {
            EXPECT_FALSE(result->isError) << result->text.toStdString();
            EXPECT_EQ(seen(), 1);
            EXPECT_EQ(host.changed, QList<QUuid>({target->uuid()}));
            // Every line a place of its own, the call's after whatever was saved meanwhile.
            QList<qint32> places;
            QList<qint32> expected;
            for (const LineItem *item : target->linesInOrder()) {
                // The list size before the append is the index the line ought to have. In the
                // "line added" row, A, B, C, Meanwhile and the added line must have 0 to 4; a call
                // that kept its earlier place would give 3 twice.
                expected.append(qint32(places.size()));
                places.append(item->sortIndex());
            }
            EXPECT_EQ(places, expected);
            EXPECT_EQ(titles(target).last(), added);
            // Compares the stored total with a fresh calculation, which catches a total worked out
            // before the other writer's line came in.
            EXPECT_EQ(target->cachedTotalMinorUnits(), DocumentTotals::calculate(*target).total);
            continue;
        }
        // From here on target isn't used, since one of the rows has deleted it.
        EXPECT_TRUE(result->isError);
        EXPECT_EQ(result->text, test.refusal);
        EXPECT_EQ(seen(), 0) << "kept after the refusal";
        EXPECT_TRUE(host.changed.isEmpty());
    }
}

TEST_F(DraftToolsTest, the_client_of_an_update)
{
    Client *acme = client(QStringLiteral("Acme"));
    Client *beta = client(QStringLiteral("Beta"));
    // Beta's own language differs from the one given with it below, so the test can tell which of
    // the two wins.
    beta->setLanguageCode(QStringLiteral("de"));
    Document *target = draft(QStringLiteral("2026-001"), acme);
    // A null client means that the field wasn't given, so the document keeps its client. A blank
    // string is an error instead, and also leaves the client as it was.
    EXPECT_FALSE(update(target, {{"client", JSON()}}).isError);
    EXPECT_EQ(target->client(), acme);
    const ToolResult blank = update(target, {{"client", JSON(" ")}});
    EXPECT_TRUE(blank.isError);
    EXPECT_EQ(target->client(), acme);
    // The language named in the call wins over the "de" of the client chosen in the same call.
    EXPECT_FALSE(update(target, {{"client", JSON("Beta")}, {"language", JSON("fr")}}).isError);
    EXPECT_EQ(target->client(), beta);
    EXPECT_EQ(target->languageCode(), u"fr");
}

TEST_F(DraftToolsTest, document_fields)
{
    Document *target = draft();
    struct Terms
    {
        JSON given;
        int expected;
    };
    // Out-of-range days are clamped to 0 to 365 rather than refused, and a number given as text is
    // read. The boolean is accepted without an error and expects 30, which the row before it has
    // already set.
    for (const Terms &row : {Terms {JSON(int64_t(-5)), 0}, Terms {JSON(int64_t(400)), 365},
             Terms {JSON("30"), 30}, Terms {JSON(true), 30}}) {
        EXPECT_FALSE(update(target, {{"payment_terms_days", row.given}}).isError);
        EXPECT_EQ(target->paymentTermsDays(), row.expected) << row.given.description().toStdString();
    }
    // The currency is stored in capitals and the title trimmed, but the intro keeps its spaces and
    // line break exactly as given.
    EXPECT_FALSE(update(target, {{"currency", JSON("eur")}, {"title", JSON("  Site\n")},
                                    {"intro", JSON(" Hello\n")}})
                     .isError);
    EXPECT_EQ(target->currencyCode(), u"EUR");
    EXPECT_EQ(target->title(), u"Site");
    EXPECT_EQ(target->introText(), u" Hello\n");

    target->setLanguageCode(QStringLiteral("de"));
    context->save();
    // Turning reverse charge off doesn't clear a note: it takes the one given here and keeps it
    // when the next call says false again.
    EXPECT_FALSE(update(target, {{"reverse_charge", JSON(false)}, {"tax_exempt_note", JSON("x")}}).isError);
    EXPECT_FALSE(target->taxExempt());
    EXPECT_EQ(target->taxExemptNote(), u"x");
    EXPECT_FALSE(update(target, {{"reverse_charge", JSON(false)}}).isError);
    EXPECT_EQ(target->taxExemptNote(), u"x");
    // Turning it on replaces the custom "x" with the standard note in the document's language,
    // here German.
    EXPECT_FALSE(update(target, {{"reverse_charge", JSON(true)}}).isError);
    EXPECT_TRUE(target->taxExempt());
    EXPECT_EQ(target->taxExemptNote(), DocumentReview::reverseChargeNote(DocumentLanguage::german));
    // The new language has to be applied before the note is chosen; otherwise the German text
    // would stay on a French document.
    EXPECT_FALSE(update(target, {{"reverse_charge", JSON(true)}, {"language", JSON("fr")}}).isError);
    EXPECT_EQ(target->taxExemptNote(), DocumentReview::reverseChargeNote(DocumentLanguage::french));
}

TEST_F(DraftToolsTest, one_discount_at_most)
{
    Document *target = draft();
    struct Row
    {
        QList<std::pair<QString, JSON>> given;
        QString expected;
    };
    // Writes a percentage as basis points with a percent sign and an amount as plain minor units,
    // so "1250%" stands for 12.5 percent and "5000" for an amount of 50. Joining with commas makes
    // a second discount visible.
    const auto discounts = [&] {
        QStringList result;
        for (const Discount *discount : target->discounts())
            result.append(discount->kindRaw() == 0 ? QString::number(discount->basisPoints()) + u'%'
                                                   : QString::number(discount->amountMinorUnits()));
        return result.join(u',');
    };
    // The rows build on one another, since they update the same document. The values 100.01 and
    // "much" expect the 10000 left by the 100 percent row, so a bad value must not remove the
    // discount. A 0 does remove it, and when both kinds are given the amount is the one kept.
    for (const Row &row : {
             Row {{{"discount_percent", JSON("12,5")}}, "1250%"},
             Row {{{"discount_percent", JSON(int64_t(100))}}, "10000%"},
             Row {{{"discount_percent", JSON(100.01)}}, "10000%"},
             Row {{{"discount_percent", JSON("much")}}, "10000%"},
             Row {{{"discount_percent", JSON(int64_t(0))}}, ""},
             Row {{{"discount_percent", JSON(int64_t(10))}, {"discount_amount", JSON(int64_t(50))}},
                 "5000"},
             Row {{{"discount_amount", JSON(int64_t(0))}}, ""},
         }) {
        const ToolResult result = update(target, row.given);
        EXPECT_EQ(discounts(), row.expected) << result.text.toStdString();
    }
    EXPECT_EQ(update(target, {{"discount_percent", JSON(100.01)}}).text,
        u"A discount can't be over 100%.");
}

TEST_F(DraftToolsTest, lines_whose_figures_cannot_be_added_up_are_refused_and_nothing_is_kept)
{
    // Hides the fixture's line helper inside this test and builds JSON arguments instead of a
    // stored line. The huge quantity is what drives the figures over the limit.
    const auto line = [](const char *title, const char *price) {
        return JSON::fromPairs({{"title", JSON(title)}, {"quantity", JSON(int64_t(999999999))},
            {"unit_price", JSON(price)}});
    };
    // The second row is the close one: 50000000 is 5,000,000,000 minor units, times 999,999,999
    // gives about 5.0e18, which fits a signed 64-bit integer (about 9.22e18), while two such lines
    // make about 1.0e19 and don't. The first row is far over with a single line.
    const struct
    {
        JSON lines;
        QString refusal;
    } rows[] = {
        {JSON(JSON::Array {line("A", "999999999999.99")}),
            QStringLiteral("Line “A” would come to more than Quillmoor can add up. Use a smaller "
                           "quantity or unit_price.")},
        // Each line fits; the two together don't.
        {JSON(JSON::Array {line("A", "50000000"), line("B", "50000000")}),
            QStringLiteral("With line “B”, the document's total would be more than Quillmoor can "
                           "add up. Use a smaller quantity or unit_price.")},
        // No figure given to blame: the catalog's prices take the whole over.
        {JSON(JSON::Array {JSON::fromPairs({{"catalog_item", JSON("Crane")}}),
             JSON::fromPairs({{"catalog_item", JSON("Crane")}})}),
            QStringLiteral("The document's total would be more than Quillmoor can add up. Use "
                           "smaller quantities or prices.")},
    };
    CatalogItem *crane = CatalogItem::create(context);
    crane->setName(QStringLiteral("Crane"));
    // One crane at 5e18 minor units still fits, two come to 1e19 and don't. As the price comes
    // from the catalog and not from the call, the refusal names no line.
    crane->setUnitPriceMinorUnits(5'000'000'000'000'000'000);
    context->save();
    for (const auto &row : rows) {
        const ToolResult result
            = call(QStringLiteral("create_document"), args({{"add_lines", row.lines}}));

        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.text, row.refusal);
        // No row may leave a document behind, so the check also holds for the rows after it.
        EXPECT_TRUE(documents().isEmpty());
    }
}

TEST_F(DraftToolsTest, lines_removed_and_changed_by_number)
{
    Document *target = draft();
    EXPECT_EQ(update(target, {{"remove_lines", JSON(JSON::Array {JSON(int64_t(5))})}}).text,
        u"There's no line 5.");
    EXPECT_EQ(titles(target), QStringList({"A", "B", "C"}));
    // Numbers mean the lines as they stood before the call, and a repeated one counts once: 2, 2,
    // 1 removes B and A and leaves C. Renumbering after each removal would take B, then C, then A,
    // and leave nothing.
    EXPECT_FALSE(update(target, {{"remove_lines",
                                     JSON(JSON::Array {JSON(int64_t(2)), JSON(int64_t(2)), JSON(int64_t(1))})}})
                     .isError);
    EXPECT_EQ(titles(target), QStringList({"C"}));

    Document *other = draft(QStringLiteral("2026-002"));
    const JSON change = JSON::fromPairs({{"line", JSON(int64_t(1))}, {"title", JSON("Changed")}});
    EXPECT_FALSE(update(other, {{"remove_lines", JSON(JSON::Array {JSON(int64_t(1))})},
                                   {"change_lines", JSON(JSON::Array {change})}})
                     .isError);
    EXPECT_EQ(titles(other), QStringList({"Changed", "C"}));
    // Numbering starts at 1, so 0 is refused. An entry that isn't an object has no number to show,
    // and the message puts a question mark in its place.
    EXPECT_EQ(update(other, {{"change_lines", JSON(JSON::Array {JSON::fromPairs({{"line", JSON(int64_t(0))}})})}}).text,
        u"change_lines: there's no line 0 (lines are numbered from 1).");
    EXPECT_EQ(update(other, {{"change_lines", JSON(JSON::Array {JSON("x")})}}).text,
        u"change_lines: there's no line ? (lines are numbered from 1).");
}

TEST_F(DraftToolsTest, lines_added_from_the_catalog_keep_the_given_price)
{
    CatalogItem *item = CatalogItem::create(context);
    item->setName(QStringLiteral("Hosting"));
    item->setUnitPriceMinorUnits(2000);
    // Making the draft also saves the catalog item created above, which the call then finds by
    // name.
    Document *target = draft();
    EXPECT_FALSE(update(target, {{"add_lines", JSON(JSON::Array {JSON::fromPairs({
                                                    {"catalog_item", JSON("Hosting")},
                                                    {"unit_price", JSON(int64_t(25))},
                                                })})}})
                     .isError);
    // The title comes from the catalog, but the given price wins over its 2000: 25 in the call is
    // 2500 minor units.
    const LineItem *added = target->linesInOrder().last();
    EXPECT_EQ(added->title(), u"Hosting");
    EXPECT_EQ(added->unitPriceMinorUnits(), 2500);
}

TEST_F(DraftToolsTest, added_lines_follow_the_last_line_and_its_sub_lines_in_order)
{
    CatalogItem *item = CatalogItem::create(context);
    item->setName(QStringLiteral("Hosting"));
    item->setUnitPriceMinorUnits(2000);
    Document *target = draft();
    const QList<LineItem *> old = target->sortedItems();
    // Makes "c1" a sub-line of C, so that the added lines have to go after it and not between C
    // and its sub-line.
    line(target, QStringLiteral("c1"), 500, 1000, old.last());
    // Places with gaps, as lines deleted elsewhere leave them.
    old.at(1)->setSortIndex(4);
    // The top lines now stand at 0, 4 and 9.
    old.at(2)->setSortIndex(9);
    context->save();

    // Mixes free lines with one from the catalog, so an order that grouped them by origin would
    // show.
    const ToolResult result = update(target, {{"add_lines", JSON(JSON::Array {
        JSON::fromPairs({{"title", JSON("X")}, {"unit_price", JSON(int64_t(5))}}),
        JSON::fromPairs({{"catalog_item", JSON("Hosting")}}),
        JSON::fromPairs({{"title", JSON("Z")}, {"unit_price", JSON(int64_t(7))}}),
    })}});

    ASSERT_FALSE(result.isError) << result.text.toStdString();
    EXPECT_EQ(titles(target), QStringList({"A", "B", "C", "  c1", "X", "Hosting", "Z"}));
    QList<qint32> places;
    // Walks the top lines, without "c1". The gaps must be closed, giving 0 to 5 for the three old
    // and three new lines.
    for (const LineItem *top : target->sortedItems())
        places.append(top->sortIndex());
    EXPECT_EQ(places, QList<qint32>({0, 1, 2, 3, 4, 5}));
    // Index 4 is Hosting, which came without a price and so takes the catalog's 2000.
    EXPECT_EQ(target->sortedItems().at(4)->unitPriceMinorUnits(), 2000);
}

TEST_F(DraftToolsTest, unbilled_time_becomes_lines_billed_once)
{
    Client *acme = client(QStringLiteral("Acme"));
    Document *target = draft(QStringLiteral("2026-001"), acme);
    EXPECT_TRUE(update(target, {{"add_unbilled_time", JSON(true)}})
                    .text.contains(u"Acme has no unbilled time."));

    // That is 2 hours, 5 minutes and 30 seconds; the answer shows 2:05, so the odd seconds are
    // dropped from the text and not rounded up.
    TimeEntry *first = track(acme, day(3, 2), 2 * 3600 + 5 * 60 + 30);
    context->save();
    const ToolResult added = update(target, {{"add_unbilled_time", JSON(true)}});
    EXPECT_TRUE(added.text.contains(
        u"Added 2:05 h of time; it's marked billed with this document."))
        << added.text.toStdString();
    EXPECT_FALSE(added.text.contains(u"No hourly rate"));
    EXPECT_EQ(first->invoiceID(), target->uuid());
    // Time from a single day gives the document a service date, set to the start of that day.
    EXPECT_EQ(target->deliveryKind(), DeliveryKind::serviceDate);
    EXPECT_EQ(target->deliveryStart(), actions.calendar().startOfDay(QDate(2026, 3, 2)));

    // Billed by the first draft: a second one finds nothing.
    Document *second = draft(QStringLiteral("2026-002"), acme);
    EXPECT_TRUE(update(second, {{"add_unbilled_time", JSON(true)}})
                    .text.contains(u"Acme has no unbilled time."));

    // Two different days make a service period instead, which ends on the later one, 5 March.
    track(acme, day(3, 3), 3600);
    track(acme, day(3, 5), 3600);
    context->save();
    EXPECT_FALSE(update(second, {{"add_unbilled_time", JSON(true)}}).isError);
    EXPECT_EQ(second->deliveryKind(), DeliveryKind::servicePeriod);
    EXPECT_EQ(second->deliveryEnd(), actions.calendar().startOfDay(QDate(2026, 3, 5)));

    Client *free = client(QStringLiteral("Free"));
    // From here on the business has no rate. The time is still added, at 0, and the answer has to
    // say so.
    business->setHourlyRateMinorUnits(0);
    track(free, day(3, 4), 600);
    Document *third = draft(QStringLiteral("2026-003"), free);
    // A delivery kind and date that are already set must survive: the entry of 4 March may not
    // replace the 5 January chosen here.
    third->setDeliveryKind(DeliveryKind::deliveryDate);
    third->setDeliveryStart(day(1, 5));
    context->save();
    const ToolResult atZero = update(third, {{"add_unbilled_time", JSON(true)}});
    EXPECT_TRUE(atZero.text.contains(u"No hourly rate is set, so the time is at 0: ask for the rate."));
    EXPECT_EQ(third->deliveryKind(), DeliveryKind::deliveryDate);
    EXPECT_EQ(third->deliveryStart(), day(1, 5));

    // Time entries are looked up by client, so a draft without one is refused.
    Document *without = draft(QStringLiteral("2026-004"));
    EXPECT_EQ(update(without, {{"add_unbilled_time", JSON(true)}}).text,
        u"Pick the client first: unbilled time is per client.");
}

TEST_F(DraftToolsTest, the_last_invoice_is_copied_with_its_sub_lines)
{
    Client *acme = client(QStringLiteral("Acme"));
    Document *old = document(DocumentKind::invoice, QStringLiteral("2025-090"), acme);
    // Dated before the target's 2 March, which makes it the earlier invoice to copy from.
    old->setIssueDate(day(1, 5));
    LineItem *design = line(old, QStringLiteral("Design"), 1000);
    line(old, QStringLiteral("Sketches"), 500, 1000, design);
    line(old, QStringLiteral("Pages"), 500, 1000, design);
    line(old, QStringLiteral("Hosting"), 200);
    Document *target = draft(QStringLiteral("2026-001"), acme);
    // The copied lines go after the draft's own A, B and C instead of replacing them, and the two
    // sub-lines must hang below the copied "Design" again.
    const ToolResult copied = update(target, {{"copy_last_invoice", JSON(true)}});
    EXPECT_TRUE(copied.text.contains(u"Copied the lines of 2025-090.")) << copied.text.toStdString();
    EXPECT_EQ(titles(target),
        QStringList({"A", "B", "C", "Design", "  Sketches", "  Pages", "Hosting"}));

    // Other invoices exist by now, but they belong to Acme. A draft without a client must not pick
    // one of them up.
    Document *lone = draft(QStringLiteral("2026-002"));
    EXPECT_EQ(update(lone, {{"copy_last_invoice", JSON(true)}}).text,
        u"There's no earlier invoice for this client to copy.");
}

} // namespace
