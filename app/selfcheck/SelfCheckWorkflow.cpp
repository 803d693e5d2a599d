/*
 * Drives one invoice and one quote through their life and compares the window's texts and the
 * stored records after each step. The invoice is sent, paid, filed under a project with tags,
 * duplicated and credited; the quote is made for a client, sent, converted and accepted. The
 * stages build on one another: the tags set early are what the later filter and saved view look
 * for. Each pause lets the interface catch up, after which the window is tested again and records
 * are looked up afresh by uuid.
 */
#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/StatusAction.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Project.h"
#include "core/model/SavedView.h"
#include "core/store/Context.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Gives "-" for null, so a check can word its detail even when the record wasn't found.
QString statusOf(const Document *document)
{
    return document ? statusName(document->status()) : QStringLiteral("-");
}

// Titles in the document's line order, so comparing two lists also compares the order. A null
// document gives an empty list.
QStringList printedTitles(const Document *document)
{
    QStringList titles;
    if (document) {
        for (const LineItem *line : document->linesInOrder())
            titles.append(line->title());
    }
    return titles;
}

DocumentFilter invoiceFilter(DocumentFilter::Status status,
    DocumentFilter::Period period = DocumentFilter::Period::all, const QString &tag = {})
{
    DocumentFilter filter;
    filter.status = status;
    filter.period = period;
    filter.tag = tag;
    return filter;
}

// Null when no session is open. Ask again after each pause instead of keeping the pointer, since
// the session may have changed.
Document *openDocument(const DocumentsModel *documents)
{
    const DocumentSession *session = documents->session();
    return session ? session->document() : nullptr;
}

} // namespace

// Takes the clients from the shared environment, or null when there is none, and hands over to the
// overload that does the work.
QCoro::Task<> checkWorkflow(DocumentsModel *documents, QMainWindow *window)
{
    AppEnvironment *const environment = AppEnvironment::shared();
    co_await checkWorkflow(documents, window, environment ? environment->clients() : nullptr);
}

namespace {

// What the family records, in the order a passing run records it.
QStringList workflowChecks()
{
    return {
        QStringLiteral("the list shows each status"),
        QStringLiteral("and how many are shown"),
        QStringLiteral("Mark as Sent changes the status"),
        QStringLiteral("Open shows sent invoices"),
        QStringLiteral("Drafts shows none, and says so"),
        QStringLiteral("the editor's status menu marks it paid and saves"),
        QStringLiteral("and shows it"),
        QStringLiteral("the project and tags are saved"),
        QStringLiteral("a client's New Quote opens a quote for them"),
        QStringLiteral("Convert to Invoice opens an invoice from the quote"),
        QStringLiteral("the quote stays open until the invoice is saved"),
        QStringLiteral("the invoice links back to its quote"),
        QStringLiteral("saving the invoice accepts the quote"),
        QStringLiteral("with the quote's number"),
        QStringLiteral("Duplicate copies into a new draft"),
        QStringLiteral("Create Credit Note takes the invoice back"),
        QStringLiteral("the credit note links to its invoice"),
        QStringLiteral("credit notes are listed with invoices"),
        QStringLiteral("the paid invoice shows as paid"),
        QStringLiteral("a tag filter shows the tagged invoice"),
        QStringLiteral("and its credit note, which inherits the tags"),
        QStringLiteral("but not untagged invoices"),
        QStringLiteral("a period with nothing in it says so"),
        QStringLiteral("the view is saved"),
        QStringLiteral("choosing the saved view brings the filter back"),
        QStringLiteral("everything is saved"),
    };
}

} // namespace

// Counts on a single invoice that is still a draft, a client named "Café Zürich AG" billed in CHF
// who isn't that invoice's client, and no quote, credit note of this year or saved view. Leaves
// the first invoice paid and tagged, its credit note, an accepted quote with the invoice made from
// it, the "Retainers" view and a cleared invoice filter. When a stage can't go on, the remaining
// checks are not recorded.
QCoro::Task<> checkWorkflow(DocumentsModel *documents, QMainWindow *window, ClientsModel *clients)
{
    declare(workflowChecks());
    if (!documents || !window)
        co_return;
    // Turns null if the window is destroyed during a pause, which is why it is tested after each
    // one before its texts are read.
    const QPointer<QMainWindow> main = window;
    Navigator *const navigator = documents->navigator();
    const QString year = QString::number(QDate::currentDate().year());
    // The first credit note of the current year, such as CN-2031-001 in 2031. An earlier one in
    // the same year would take the number and fail the check below.
    const QString creditNoteNumber = QStringLiteral("CN-") + year + QStringLiteral("-001");
    const QString customer = QStringLiteral("Café Zürich AG");
    const DocumentKind invoices = DocumentKind::invoice;
    if (navigator)
        navigator->setSection(SidebarSection::invoices);
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    // Records are held by uuid across the pauses and looked up again in the main context.
    const QList<Document *> atStart = documents->documents({invoices});
    if (atStart.isEmpty()) {
        // Recorded only on failure, so the name isn't among the declared ones; the missing client
        // further down is handled the same way.
        check(QStringLiteral("there's an invoice to work with"), false, QString());
        co_return;
    }
    const QUuid invoiceID = atStart.first()->uuid();
    const QString invoiceNumber = atStart.first()->number();
    // Looks the invoice up anew on each call and may give null, so callers test the result. The
    // uuid is captured by reference, which holds across pauses because it lives as long as this
    // coroutine.
    const auto invoice = [documents, &invoiceID] {
        return documents->document(invoiceID);
    };

    expectContains(Accessibility::tableTexts(main), QStringLiteral("Draft"),
        QStringLiteral("the list shows each status"));
    expectContains(Accessibility::texts(main), QStringLiteral("1 invoice"),
        QStringLiteral("and how many are shown"));
    documents->apply(StatusAction::markSent, {invoiceID});
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    expectContains(Accessibility::tableTexts(main), QStringLiteral("Sent"),
        QStringLiteral("Mark as Sent changes the status"));
    // Open must come after the invoice is marked as sent, and Drafts after that: the only invoice
    // has then left the drafts, so the list is empty and shows its message.
    documents->setFilter(invoiceFilter(DocumentFilter::Status::open), invoices);
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    expectContains(
        Accessibility::tableTexts(main), invoiceNumber, QStringLiteral("Open shows sent invoices"));
    documents->setFilter(invoiceFilter(DocumentFilter::Status::drafts), invoices);
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    expectContains(Accessibility::texts(main), QStringLiteral("No Matching Invoices"),
        QStringLiteral("Drafts shows none, and says so"));
    // Clears the Drafts filter, which would otherwise still hide the invoice when the list is read
    // again later.
    documents->setFilter(DocumentFilter(), invoices);
    if (const Document *toOpen = invoice())
        documents->open(*toOpen);
    co_await sleep(milliseconds(600));
    if (!main)
        co_return;
    // Acts on the document in the editor, unlike `apply`, which is given uuids. Nothing here calls
    // `save()` before the check, so a session without changes shows that the action saved by
    // itself.
    documents->applyToOpenDocument(StatusAction::markPaid);
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    {
        const Document *paid = invoice();
        const DocumentSession *session = documents->session();
        check(QStringLiteral("the editor's status menu marks it paid and saves"),
            paid && paid->status() == DocumentStatus::paid && paid->paidAt() && session
                && !session->hasChanges(),
            statusOf(paid));
    }
    expectContains(
        Accessibility::texts(main), QStringLiteral("Paid"), QStringLiteral("and shows it"));

    // The edits go through the session and are saved before it closes; the check then reads them
    // from the record looked up again. Without a session nothing is filed, and that check fails.
    if (DocumentSession *session = documents->session()) {
        session->createProject(QStringLiteral("Relaunch"));
        session->setTags({QStringLiteral("retainer"), QStringLiteral("print")});
        documents->save();
        documents->close();
    }
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    {
        const Document *filed = invoice();
        const Project *project = filed ? filed->project() : nullptr;
        // The tags must come back in the order they were set: "print, retainer" would fail.
        check(QStringLiteral("the project and tags are saved"),
            project && project->name() == QStringLiteral("Relaunch")
                && filed->tagList()
                    == QStringList {QStringLiteral("retainer"), QStringLiteral("print")},
            (project ? project->name() : QStringLiteral("-")) + u' '
                + (filed ? filed->tags() : QString()));
    }

    Client *const client = firstNamed(clients, customer);
    if (!client) {
        check(QStringLiteral("there's a client for a quote"), false, QString());
        co_return;
    }
    // The callback may be unset. Then no quote opens, and the check after the pause reports it
    // with the section that is showing.
    if (const ClientsModel::StartDocument &start = clients->startDocument())
        start(DocumentKind::quote, client);
    co_await sleep(milliseconds(800));
    if (!main)
        co_return;

    {
        const Document *quote = openDocument(documents);
        // Tested apart from the check below, because with no quote open the rest of the family has
        // nothing to work on and must stop.
        if (!quote || quote->kind() != DocumentKind::quote) {
            check(QStringLiteral("a client's New Quote opens a quote for them"), false,
                navigator ? rawValue(navigator->section()) : QString());
            co_return;
        }
        const Client *quoteClient = quote->client();
        check(QStringLiteral("a client's New Quote opens a quote for them"),
            navigator && navigator->section() == SidebarSection::quotes && quoteClient
                && quoteClient->name() == customer
                && quote->currencyCode() == QStringLiteral("CHF"),
            (quoteClient ? quoteClient->name() : QStringLiteral("-")) + u' '
                + quote->currencyCode());
    }

    // The line's title is what the converted invoice is recognised by, so it differs from the
    // quote's own title. The price is in minor units: 400000 is CHF 4,000.00.
    if (Document *quote = openDocument(documents)) {
        quote->setTitle(QStringLiteral("Café website"));
        const QList<LineItem *> lines = quote->sortedItems();
        if (!lines.isEmpty()) {
            lines.first()->setTitle(QStringLiteral("Website"));
            lines.first()->setUnitPriceMinorUnits(400000);
        }
    }
    // The edits are saved before the status changes. Sent is the state the quote must still have
    // after the conversion, until the invoice is saved.
    documents->save();
    documents->applyToOpenDocument(StatusAction::markSent);

    const Document *stillOpen = openDocument(documents);
    // A document without a context is no longer a live record, so the editor is closed and the
    // family ends.
    if (!stillOpen || !stillOpen->managedObjectContext()) {
        documents->close();
        co_return;
    }
    // Takes the first quote listed, so the one just made must be the only one or come first. The
    // number is copied now because it is looked for later in the invoice's texts.
    const QList<Document *> quotes = documents->documents({DocumentKind::quote});
    const QUuid quoteID = quotes.isEmpty() ? QUuid() : quotes.first()->uuid();
    const QString quoteNumber = quotes.isEmpty() ? QString() : quotes.first()->number();
    documents->close();
    if (quoteID.isNull())
        co_return;
    const auto quote = [documents, &quoteID] {
        return documents->document(quoteID);
    };
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    if (const Document *toConvert = quote())
        documents->convertToInvoice(*toConvert);
    co_await sleep(milliseconds(800));
    if (!main)
        co_return;

    if (!documents->session())
        co_return;
    {
        const Document *made = openDocument(documents);
        const QStringList titles = printedTitles(made);
        // The titles must equal this one-item list, so the quote has to have exactly one line,
        // carried over with its title.
        check(QStringLiteral("Convert to Invoice opens an invoice from the quote"),
            navigator && navigator->section() == SidebarSection::invoices && made
                && made->kind() == DocumentKind::invoice
                && titles == QStringList {QStringLiteral("Website")}
                && made->currencyCode() == QStringLiteral("CHF"),
            titles.join(QStringLiteral(", ")));
    }
    // Has to be read before the `save()` below, which is what turns the quote from sent to
    // accepted.
    check(QStringLiteral("the quote stays open until the invoice is saved"),
        quote() && quote()->status() == DocumentStatus::sent, statusOf(quote()));
    expectContains(Accessibility::texts(main), QStringLiteral("Made from quote"),
        QStringLiteral("the invoice links back to its quote"));
    documents->save();
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    check(QStringLiteral("saving the invoice accepts the quote"),
        quote() && quote()->status() == DocumentStatus::accepted, statusOf(quote()));
    expectContains(
        Accessibility::texts(main), quoteNumber, QStringLiteral("with the quote's number"));
    // Taken while the editor still shows the invoice, so before it is closed.
    snapshot(main, QStringLiteral("invoice-from-quote"));
    documents->close();
    // Copies the paid invoice from the start, not the one made from the quote, which is why the
    // check compares with `invoiceNumber` and that invoice's lines. The copy must be a draft
    // although its original is paid.
    if (const Document *original = invoice())
        documents->duplicate(*original);
    co_await sleep(milliseconds(600));
    if (!main)
        co_return;

    {
        const Document *copy = openDocument(documents);
        check(QStringLiteral("Duplicate copies into a new draft"),
            copy && copy->status() == DocumentStatus::draft && copy->number() != invoiceNumber
                && printedTitles(copy) == printedTitles(invoice()),
            copy ? copy->number() + u' ' + QString::number(copy->statusRaw())
                 : QStringLiteral("- -1"));
    }
    // The copy was only needed for the check, so its session is discarded instead of saved before
    // the credit note is made.
    if (DocumentSession *session = documents->session())
        session->discard();
    documents->close();
    if (const Document *original = invoice())
        documents->createCreditNote(*original);
    co_await sleep(milliseconds(600));
    if (!main)
        co_return;

    const DocumentSession *creditSession = documents->session();
    if (!creditSession || !creditSession->document())
        co_return;
    {
        const Document *credit = creditSession->document();
        const qint64 total = creditSession->totals().total;
        const qint64 invoiced = invoice() ? invoice()->cachedTotalMinorUnits() : 0;
        // The credit note's total must be the invoice's with the sign turned: 119000 invoiced
        // gives -119000. The invoice is tested too, or a missing one would count as 0 and match a
        // total of 0.
        check(QStringLiteral("Create Credit Note takes the invoice back"),
            credit->kind() == DocumentKind::creditNote && credit->number() == creditNoteNumber
                && invoice() && total == -invoiced,
            credit->number() + u' ' + QString::number(total));
    }
    expectContains(Accessibility::texts(main), QStringLiteral("Corrects invoice"),
        QStringLiteral("the credit note links to its invoice"));
    // Saved before closing, so that the list read next has the credit note in it.
    documents->save();
    documents->close();
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    {
        const QStringList rows = Accessibility::tableTexts(main);
        expectContains(rows, QStringLiteral("Credit note"),
            QStringLiteral("credit notes are listed with invoices"));
        expectContains(
            rows, QStringLiteral("Paid"), QStringLiteral("the paid invoice shows as paid"));
    }
    // Two documents should carry "retainer": the tagged invoice and its credit note. The invoice
    // made from the quote has no tags, so its client's name must be gone from the rows.
    documents->setFilter(invoiceFilter(DocumentFilter::Status::all, DocumentFilter::Period::all,
                             QStringLiteral("retainer")),
        invoices);
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    {
        const QStringList rows = Accessibility::tableTexts(main);
        expectContains(
            rows, invoiceNumber, QStringLiteral("a tag filter shows the tagged invoice"));
        expectContains(
            rows, creditNoteNumber, QStringLiteral("and its credit note, which inherits the tags"));
        expectLacks(rows, customer, QStringLiteral("but not untagged invoices"));
    }
    // The view has to be saved while the tag filter is set, as the next call replaces that filter.
    // Last year is expected to be empty, so no invoice may be dated then.
    documents->saveView(QStringLiteral("Retainers"), invoices);
    documents->setFilter(
        invoiceFilter(DocumentFilter::Status::all, DocumentFilter::Period::lastYear), invoices);
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    expectContains(Accessibility::texts(main), QStringLiteral("No Matching Invoices"),
        QStringLiteral("a period with nothing in it says so"));
    {
        const QList<SavedView *> views = SavedView::all(invoices, documents->context());
        QStringList names;
        for (const SavedView *view : views)
            names.append(view->name());
        // The name comparison comes first and holds only for exactly one view, so `first()` is
        // never reached on an empty list.
        check(QStringLiteral("the view is saved"),
            names == QStringList {QStringLiteral("Retainers")}
                && DocumentFilter::reading(*views.first()).tag == QStringLiteral("retainer"),
            names.join(QStringLiteral(", ")));
        // Sets the filter as read back from the stored view, not one built here, so the invoice
        // reappearing shows that the view itself kept it.
        if (!views.isEmpty())
            documents->setFilter(DocumentFilter::reading(*views.first()), invoices);
    }
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    expectContains(Accessibility::tableTexts(main), invoiceNumber,
        QStringLiteral("choosing the saved view brings the filter back"));
    // Without the tag filter the snapshot shows all the invoices and the credit note.
    documents->setFilter(DocumentFilter(), invoices);
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;
    snapshot(main, QStringLiteral("invoice-list-statuses"));

    Context *const context = documents->context();
    // Waits instead of testing once, so a save still under way has time to finish.
    const bool saved = co_await waitUntil([context] { return !context->hasChanges(); });
    check(QStringLiteral("everything is saved"), saved, QStringLiteral("unsaved changes"));
}

} // namespace SelfCheck
