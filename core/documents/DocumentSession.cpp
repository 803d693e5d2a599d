/*
 * Edits one document in a child context of its own, so that nothing reaches the parent context,
 * and through it the file, before save(). A session starts from a new document, an opened one or a
 * copy of another. Its editing methods change the records of that context and finish with bump(),
 * which raises the revision and emits a single change signal. save() settles the number, cached
 * figures and billed time first, then pushes the edits to the parent and has the parent write
 * them. Because that second step can fail after the first has succeeded, m_unsavedInParent and
 * m_pushed remember what lies in the parent, for a later save() or discard().
 */
#include "core/documents/DocumentSession.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFigures.h"
#include "core/documents/DocumentTotals.h"
#include "core/documents/NumberedKind.h"
#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/documents/Payments.h"
#include "core/documents/Recurrence.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/RecurringText.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/CustomUnit.h"
#include "core/model/DeliveryKind.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/model/SortedParts.h"
#include "core/model/TaxRate.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/StoreError.h"
#include "core/values/DocumentLanguage.h"

#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>

namespace {

bool isDocumentLanguage(const QString &code)
{
    return documentLanguageFromRawValue(code).has_value();
}

// An unknown or unset code falls back to English, so the document ends up with a language that
// documentLanguageFromRawValue() can read.
QString documentLanguageOrEnglish(const QString &code)
{
    return isDocumentLanguage(code) ? code : QStringLiteral("en");
}

// Writes positions 0, 1, 2 … only where they differ, so an unchanged order
// leaves no changes behind.
void renumber(const QList<LineItem *> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i]->sortIndex() != i)
            lines[i]->setSortIndex(static_cast<qint32>(i));
    }
}

// The parent is asked first because an indented line has its document set as well; asking the
// document first would give the top-level lines instead of its real siblings. A line with neither
// has no siblings.
QList<LineItem *> siblingsOf(const LineItem &line)
{
    if (LineItem *parent = line.parent())
        return parent->sortedChildren();
    if (Document *document = line.document())
        return document->sortedItems();
    return {};
}

// Flips the sign for credit notes: 1500 becomes -1500 with `negate` and stays 1500 without.
// Negating the minimum would overflow, which is undefined for signed integers.
int64_t negated(int64_t value, bool negate)
{
    if (!negate)
        return value;
    // The one value without a negative counterpart saturates.
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                        : -value;
}

} // namespace

DocumentSession::DocumentSession(Context *parent)
    : m_context(std::make_unique<Context>(parent))
{
    Q_ASSERT(parent);
    m_context->setName(QStringLiteral("document"));
    // The parent's changes come in only on request, through mergeChangesFromParent() or a refresh,
    // so the records being edited do not shift under the user.
    m_context->setAutomaticallyMergesChangesFromParent(false);
    // Whoever saves the parent (the autosaver, another save) saves what a failed save of
    // ours left there: a new document is in the file from then on.
    connect(parent, &Context::didSave, this, [this](const ChangeSet &) {
        // Once the parent has written, there is nothing left in it that discard() could take back,
        // so the record of pushed changes starts afresh.
        m_pushed = {};
        if (!m_unsavedInParent)
            return;
        m_unsavedInParent = false;
        Fields fields;
        if (m_isNew)
            fields |= Field::isNew;
        m_isNew = false;
        increment(fields);
    });
    // What each save moves into the parent, so that discarding can take it back out while
    // the parent has not written it.
    connect(m_context.get(), &Context::didSave, this, [this](const ChangeSet &changes) {
        // Added up rather than replaced: after a failed parent save, the next save may push more
        // while the earlier changes still wait there.
        m_pushed.inserted += changes.inserted;
        m_pushed.updated += changes.updated;
        m_pushed.deleted += changes.deleted;
    });
}

DocumentSession::~DocumentSession() = default;

// Gives this context's own object for a record that may belong to another context, matched by its
// ID. Records of two contexts must not be linked to each other, so what callers pass in goes
// through here first. Null stays null, which is how setClient() and setProject() clear a link.
template<class T>
T *DocumentSession::local(const T *record) const
{
    if (!record)
        return nullptr;
    return static_cast<T *>(m_context->existingObject(record->objectID()));
}

void DocumentSession::fetchBusiness()
{
    // Business::current throws StoreError when the store cannot answer, so a
    // failing store never gets a second business record.
    m_business = Business::current(m_context.get(), QLocale());
}

void DocumentSession::startObserving()
{
    QPointer<DocumentSession> self(this);
    connect(m_context.get(), &Context::objectsDidChange, this, [self](const ObjectChanges &) {
        // While m_quiet is set the change is left to the caller, which reports it once through
        // increment().
        if (self && !self->m_quiet)
            self->increment();
    });
}

std::unique_ptr<DocumentSession> DocumentSession::newDocument(
    DocumentKind kind, const Client *client, Context *parent, const QDateTime &now)
{
    std::unique_ptr<DocumentSession> session(new DocumentSession(parent));
    session->startNew(kind, client, now);
    return session;
}

// The order matters: the business's defaults come first, then the client, whose language, terms
// and currency replace them, and only then the number, since its pattern may use the client.
// Observing starts last, so the setup is not reported as edits.
void DocumentSession::startNew(DocumentKind kind, const Client *client, const QDateTime &now)
{
    fetchBusiness();
    const DayCalendar calendar = DayCalendar::system();

    m_document = m_context->insertNew<Document>();
    m_isNew = true;
    m_document->setKind(kind);
    const QDateTime issueDate = calendar.startOfDay(now);
    m_document->setIssueDate(issueDate);

    m_document->setCurrencyCode(m_business->currencyCode());
    m_document->setLanguageCode(documentLanguageOrEnglish(m_business->languageCode()));
    // Negative terms would put the due date before the issue date, so they count as 0 days.
    m_document->setPaymentTermsDays(std::max<qint16>(m_business->paymentTermsDays(), 0));
    m_document->setTaxExempt(m_business->taxExempt());
    m_document->setTaxExemptNote(m_business->taxExemptNote());

    switch (kind) {
    case DocumentKind::quote:
        m_document->setIntroText(m_business->quoteIntroText());
        m_document->setOutroText(m_business->quoteOutroText());
        // A quote issued on 1 March is valid until 31 March.
        m_document->setValidUntil(calendar.addingDays(30, issueDate));
        break;
    case DocumentKind::recurring: {
        m_document->setIntroText(m_business->invoiceIntroText());
        m_document->setOutroText(m_business->invoiceOutroText());
        // The first of next month: one monthly step anchored on the 1st.
        const QDateTime next = Recurrence(RecurrenceUnit::month, 1, 1).date(1, now, calendar);
        RecurringTemplate::setNextIssueDate(*m_document, next, calendar);
        break;
    }
    case DocumentKind::invoice:
    case DocumentKind::creditNote:
        m_document->setIntroText(m_business->invoiceIntroText());
        m_document->setOutroText(m_business->invoiceOutroText());
        break;
    }
    // Covers a document without a client; with one, applyClient() works the due date out again
    // from the client's terms.
    applyDueDate();

    if (Client *localClient = local(client)) {
        m_document->setClient(localClient);
        applyClient(localClient);
    }

    // A recurring template takes no number; the invoices made from it get theirs in their own
    // sessions.
    if (kind != DocumentKind::recurring) {
        // Here a failing store does not stop the new document, whereas the same failure during
        // save() does, because there a number might be written twice.
        try {
            m_reservedNumber = reserveNumber();
        } catch (const StoreError &error) {
            // Nothing reserved: the user fills the number in, told why it is empty.
            m_numberingFailure = error.message();
        }
        // After a failure m_reservedNumber is still empty, and so is the document's number.
        m_document->setNumber(m_reservedNumber);
        m_reservation = Numbering::Reservation(m_reservedNumber, numbered(kind), *m_context);
    }

    // A new document opens with one blank line. copyContent() deletes it, and addTimeLines()
    // removes it if it is still untouched.
    addLine(nullptr, nullptr);
    startObserving();
}

// No number is reserved for a document that already exists, so m_reservedNumber stays empty, and
// renewTakenNumber() and releaseUnusedNumber() leave its number alone.
std::unique_ptr<DocumentSession> DocumentSession::openingDocument(const Document &document)
{
    Context *parent = document.managedObjectContext();
    Q_ASSERT(parent);
    std::unique_ptr<DocumentSession> session(new DocumentSession(parent));
    session->m_document = session->local(&document);
    session->fetchBusiness();
    session->m_isNew = false;
    session->startObserving();
    return session;
}

// A new document counts as changed even when untouched, since it is in no file yet. Edits that
// left this context but failed to be written count too, as long as the parent still has changes.
bool DocumentSession::hasChanges() const
{
    if (m_isNew || m_context->hasChanges())
        return true;
    const Context *parent = m_context->parentContext();
    return m_unsavedInParent && parent && parent->hasChanges();
}

Totals::Result DocumentSession::totals() const
{
    return DocumentTotals::calculate(*m_document);
}

QSet<ObjectID> DocumentSession::partIDs() const
{
    QSet<ObjectID> result;
    // Temporary IDs are left out: they belong to records that have not been saved yet, and would
    // not identify them afterwards.
    const auto add = [&result](const Record *record) {
        if (record && !record->objectID().isTemporaryID())
            result.insert(record->objectID());
    };
    add(m_document);
    for (const LineItem *line : m_document->items())
        add(line);
    for (const Discount *discount : m_document->discounts())
        add(discount);
    for (const Fee *fee : m_document->fees())
        add(fee);
    for (const Payment *payment : m_document->sortedPayments())
        add(payment);
    for (const Reminder *reminder : m_document->sortedReminders())
        add(reminder);
    return result;
}

// Entries taken up by lines of this session but not yet marked as billed; that happens in
// billTime() during save(). addTimeLines() uses them to refuse an entry a second time.
QList<QUuid> DocumentSession::pendingTimeEntryIDs() const
{
    QList<QUuid> result;
    for (const QList<QUuid> &ids : m_timeOnSave)
        result.append(ids);
    return result;
}

UnitLibrary DocumentSession::units() const
{
    return CustomUnit::library(m_context.get(), *m_business);
}

// Without a default rate, or on a tax-exempt document, new lines and fees start at 0. The store is
// not asked at all in the exempt case.
int32_t DocumentSession::defaultTaxBasisPoints() const
{
    if (m_document->taxExempt())
        return 0;
    const TaxRate *rate = TaxRate::defaultRate(m_context.get());
    return rate ? rate->basisPoints() : 0;
}

void DocumentSession::increment(Fields extra)
{
    ++m_revision;
    emit changed(Change {extra | Field::revision});
}

// Flushes the context's pending changes with m_quiet set, so that the observer from
// startObserving() stays silent, then reports them together with `extra`. The rollback restores
// m_quiet at the end of the block, before increment(), also if processing throws.
void DocumentSession::bump(Fields extra)
{
    // Told once, here: every telling refreshes the whole editor.
    {
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        m_context->processPendingChanges();
    }
    increment(extra);
}

void DocumentSession::setSuggestedCurrency(std::optional<QString> code)
{
    m_suggestedCurrency = std::move(code);
}

void DocumentSession::mergeChangesFromParent()
{
    for (Record *record : m_context->registeredObjects()) {
        // Inserted records have no counterpart in the parent to merge from, and deleted ones are
        // on their way out.
        if (!record->isInserted() && !record->isDeleted())
            m_context->refresh(record, true);
    }
    bump();
}

void DocumentSession::attachUndoManager(UndoManager *undoManager)
{
    // What was changed before is processed first, so that it is not handed to the new undo manager
    // as an edit of the user.
    m_context->processPendingChanges();
    m_context->setUndoManager(undoManager);
}

// Returns an empty string, with the reason in m_numberingFailure, when the pattern is unusable or
// no number is free; throws StoreError when the store fails. The reservation itself is made by the
// callers.
QString DocumentSession::reserveNumber()
{
    const QDateTime issueDate = m_document->issueDate().value_or(QDateTime::currentDateTimeUtc());
    try {
        QString number = Numbering::assign(numbered(m_document->kind()), issueDate,
            m_document->client(), *m_business, Numbering::calendar());
        // Kept because the issue date can change later, while releasing the number needs the date
        // it was made for.
        m_reservedDate = issueDate;
        m_numberingFailure.clear();
        return number;
    } catch (const NumberingError &error) {
        // A number that could not be checked might be taken: that fails loudly.
        if (error.kind() == NumberingError::Kind::storeFailure)
            throw StoreError(error.storeMessage());
        // An unusable pattern or no free number leaves the number for the user.
        m_numberingFailure = error.message();
        return QString();
    }
}

// Returns true only when the number was replaced, which save() then reports as a changed number.
// It acts only while the document still carries the number this session reserved.
bool DocumentSession::renewTakenNumber()
{
    // A number typed by hand is the user's; the editor warns when it is shared.
    const QString number = m_document->number();
    if (m_reservedNumber.isEmpty() || number != m_reservedNumber)
        return false;
    Context *parent = m_context->parentContext();
    try {
        // The parent is asked, not this context, where the document itself already holds the
        // number and would make it look taken.
        if (!parent || !Numbering::isTaken(number, numbered(m_document->kind()), parent))
            return false;
    } catch (const NumberingError &error) {
        throw StoreError(error.storeMessage());
    }
    // Another session saved the same reservation first.
    m_reservedNumber = reserveNumber();
    m_document->setNumber(m_reservedNumber);
    m_reservation
        = Numbering::Reservation(m_reservedNumber, numbered(m_document->kind()), *m_context);
    return true;
}

// Gives the reserved number back when the document ends up with another one, say because the user
// typed their own. save() calls this after renewTakenNumber(), so a renewed number already matches
// and is kept.
void DocumentSession::releaseUnusedNumber()
{
    if (m_reservedNumber.isEmpty() || m_document->number() == m_reservedNumber)
        return;
    // Client numbers in the pattern are read from the document's client now: with another
    // client the number renders differently and stays taken, which skips it but never
    // hands it out twice.
    Numbering::releaseIfNewest(m_reservedNumber, numbered(m_document->kind()), m_reservedDate,
        m_document->client(), *m_business, Numbering::calendar());
    m_reservedNumber.clear();
    m_reservation = {};
}

// Everything that adjusts records happens before m_context->save(), so that it reaches the parent
// in the same push. An exception up to that point leaves the edits in this context, and the
// document unsaved.
void DocumentSession::save()
{
    const bool numberRenewed = renewTakenNumber();
    releaseUnusedNumber();
    if (m_acceptOnSave) {
        Document *source = m_document->sourceDocument();
        // The quote is accepted only if the document still names it as its source. It changes in
        // the same save as the invoice, so neither is written without the other.
        if (source && source->uuid() == *m_acceptOnSave) {
            if (source->status() != DocumentStatus::accepted)
                ::apply(*source, StatusAction::markAccepted, QDateTime::currentDateTimeUtc());
            m_acceptOnSave.reset();
        }
    }
    // Lists show these stored amounts instead of calculating them, so they have to be renewed with
    // each save.
    DocumentFigures::updateCachedTotals(*m_document);
    Payments::refreshPayments(*m_document);
    billTime();

    // Starts from the earlier state: if a first save failed in the parent and a second finds
    // nothing new here, the old edits are still waiting, and a second failure must leave the
    // session unsaved.
    bool pushed = m_unsavedInParent;
    if (m_context->hasChanges()) {
        m_context->save();
        pushed = true;
    }
    // The number is in the parent now, as this document's.
    m_reservedNumber.clear();
    m_reservation = {};
    Context *parent = m_context->parentContext();
    // Cleared before the parent saves, so that the handler of its didSave signal returns early and
    // the change is reported once, at the end of this method.
    m_unsavedInParent = false;
    if (parent && parent->hasChanges()) {
        try {
            parent->save();
        } catch (...) {
            // The edits have left this context but reached no file: the session stays
            // unsaved, and the next save tries the parent again. Views learn that nothing
            // is left here to revert.
            m_unsavedInParent = pushed;
            increment();
            throw;
        }
    }

    // Read before m_isNew is cleared, so that views hear that the document stopped being new.
    Fields fields;
    if (m_isNew)
        fields |= Field::isNew;
    if (numberRenewed)
        fields |= Field::number;
    m_isNew = false;
    increment(fields);
}

// Marks the tracked time behind the document's lines as billed by this document. It checks the
// entries in one loop and marks them in another, so one that was billed elsewhere stops the save
// before any entry is marked.
void DocumentSession::billTime()
{
    if (m_timeOnSave.isEmpty() || m_document->uuid().isNull())
        return;
    QVariantList ids;
    // Going through the lines still on the document leaves out the entries of a line that was
    // deleted before saving. Lines without tracked time add nothing.
    for (const LineItem *line : m_document->linesInOrder()) {
        for (const QUuid &id : m_timeOnSave.value(line->uuid()))
            ids.append(id);
    }
    QList<TimeEntry *> entries;
    if (!ids.isEmpty()) {
        FetchRequest request;
        request.predicate = Predicate::in(QStringLiteral("uuid"), ids);
        // A failing fetch fails the save: the lines stay and their entries would stay
        // unbilled, ready to be billed a second time.
        entries = m_context->fetchAs<TimeEntry>(request);
    }
    const QUuid invoice = m_document->uuid();
    for (TimeEntry *entry : entries) {
        // Another invoice may have billed the entry since it became a line here;
        // look at what the parent holds now, not at what this context saw then.
        if (!entry->isInserted())
            m_context->refresh(entry, true);
        // An entry that already carries this document's ID is no conflict.
        if (entry->invoiceID() != invoice && !entry->isBillableNow()) {
            throw DocumentSessionError(DocumentSessionError::Kind::timeAlreadyBilled,
                tr("Tracked time on this document was billed elsewhere in the meantime. Remove "
                   "its line and save again."));
        }
    }
    for (TimeEntry *entry : entries)
        entry->setInvoiceID(invoice);
    m_timeOnSave.clear();
}

void DocumentSession::discard()
{
    m_timeOnSave.clear();
    m_context->rollback();
    m_reservation = {};
    // Edits that a failed save left in the parent are this session's too: "Don't Save" must
    // not let the parent's next save write them.
    if (m_unsavedInParent) {
        // Only what this session pushed is taken back; other pending changes in the parent stay.
        if (Context *parent = m_context->parentContext())
            parent->rollback(m_pushed);
        m_unsavedInParent = false;
    }
    m_pushed = {};
    // It was made for a client choice that is undone now.
    setSuggestedCurrency(std::nullopt);
    increment(Field::suggestedCurrency);
}

// Only an invoice with an issue date is due: issued on 10 March with 14 days, it is due on 24
// March. Other kinds lose a due date they may have had. Call it after changing the issue date, the
// terms or the client.
void DocumentSession::applyDueDate()
{
    const std::optional<QDateTime> issueDate = m_document->issueDate();
    if (m_document->kind() == DocumentKind::invoice && issueDate) {
        m_document->setDueDate(
            DayCalendar::system().addingDays(m_document->paymentTermsDays(), *issueDate));
    } else {
        m_document->setDueDate(std::nullopt);
    }
}

void DocumentSession::applyClient(Client *client)
{
    if (isDocumentLanguage(client->languageCode()))
        m_document->setLanguageCode(client->languageCode());
    else
        m_document->setLanguageCode(documentLanguageOrEnglish(m_business->languageCode()));
    // Negative terms on the client mean that it has none of its own: -1 takes the business's
    // terms, while 0 is a real choice and is kept.
    const qint16 terms = client->paymentTermsDays() >= 0 ? client->paymentTermsDays()
                                                         : m_business->paymentTermsDays();
    m_document->setPaymentTermsDays(std::max<qint16>(terms, 0));
    applyDueDate();

    const QString code = client->effectiveCurrencyCode(*m_business);
    if (code == m_document->currencyCode())
        return;
    const QList<LineItem *> lines = m_document->linesInOrder();
    // Amounts are plain minor units, and changing the code does not convert them: 5000 would turn
    // from 50.00 in one currency into 50.00 in another. So once a line has a price or there is a
    // fee, the client's currency is only suggested, and the user decides.
    const bool priced = std::any_of(lines.cbegin(), lines.cend(),
        [](const LineItem *line) { return line->unitPriceMinorUnits() != 0; });
    if (!priced && m_document->fees().isEmpty())
        m_document->setCurrencyCode(code);
    else
        setSuggestedCurrency(code);
}

void DocumentSession::setClient(const Client *client)
{
    Client *localClient = local(client);
    m_document->setClient(localClient);
    // The old suggestion goes before applyClient(), which may make a new one. Without a client the
    // language, terms and currency stay as they are.
    setSuggestedCurrency(std::nullopt);
    if (localClient)
        applyClient(localClient);
    bump(Field::suggestedCurrency);
}

void DocumentSession::setIssueDate(const QDateTime &date)
{
    m_document->setIssueDate(DayCalendar::system().startOfDay(date));
    applyDueDate();
    bump();
}

void DocumentSession::setPaymentTerms(int16_t days)
{
    m_document->setPaymentTermsDays(std::max<int16_t>(days, 0));
    applyDueDate();
    bump();
}

void DocumentSession::setTaxExempt(bool exempt)
{
    // Everything read first, so that a failing store leaves the document as it was.
    int32_t rate = 0;
    if (!exempt) {
        const TaxRate *found = TaxRate::defaultRate(m_context.get());
        rate = found ? found->basisPoints() : 0;
    }
    const QList<LineItem *> lines = m_document->linesInOrder();
    const QList<Fee *> fees = m_document->sortedFees();

    // The standard note is filled in only at the switch to exempt and only where there is none, so
    // a note the user wrote survives.
    const bool switchingOn = exempt && !m_document->taxExempt();
    m_document->setTaxExempt(exempt);
    if (switchingOn && m_document->taxExemptNote().isEmpty())
        m_document->setTaxExemptNote(m_business->taxExemptNote());
    // Rates set on single lines are overwritten: exempt sets them to 0, and switching back gives
    // the default rate, not the earlier ones.
    for (LineItem *line : lines)
        line->setVatBasisPoints(rate);
    for (Fee *fee : fees)
        fee->setVatBasisPoints(rate);
    bump();
}

void DocumentSession::setProject(const Project *project)
{
    m_document->setProject(local(project));
    bump();
}

// The project is inserted into this context, so it reaches the parent only when the document is
// saved, and discard() drops it.
Project *DocumentSession::createProject(const QString &name)
{
    Project *project = m_context->insertNew<Project>();
    project->setName(name.trimmed());
    m_document->setProject(project);
    bump();
    return project;
}

void DocumentSession::setTags(const QStringList &tags)
{
    m_document->setTags(Document::cleanTags(tags).join(QStringLiteral(", ")));
    bump();
}

void DocumentSession::acceptSuggestedCurrency()
{
    // Only the code changes; prices keep their numbers, so 5000 minor units stay 5000.
    if (m_suggestedCurrency)
        m_document->setCurrencyCode(*m_suggestedCurrency);
    setSuggestedCurrency(std::nullopt);
    bump(Field::suggestedCurrency);
}

// Places the line behind `after` among the children of `under`, or at the top level if `under` is
// null. With A, B, C and `after` A, the order becomes A, line, B, C. If `after` is null or not one
// of these siblings, the line goes to the end.
void DocumentSession::insert(LineItem *line, LineItem *after, LineItem *under)
{
    line->setDocument(m_document);
    line->setParent(under);
    QList<LineItem *> siblings = under ? under->sortedChildren() : m_document->sortedItems();
    // The line was linked just above and may already be listed, at the place its old index gives
    // it.
    siblings.removeAll(line);
    const qsizetype found = after ? siblings.indexOf(after) : -1;
    siblings.insert(found >= 0 ? found + 1 : siblings.size(), line);
    renumber(siblings);
}

// An indented line takes its parent's rate, a top-level one the default. It starts with a quantity
// of 1, stored as 1000 thousandths.
LineItem *DocumentSession::addLine(LineItem *after, LineItem *under)
{
    // The rate before the line: a failing store then leaves nothing behind.
    const int32_t rate = under ? under->vatBasisPoints() : defaultTaxBasisPoints();
    LineItem *line = m_context->insertNew<LineItem>();
    line->setQuantityThousandths(1000);
    line->setVatBasisPoints(rate);
    insert(line, after, under);
    bump();
    return line;
}

// Adds the blank lines with one renumbering and one change signal, where calling addLine() in a
// loop would do both for each line. Returns just the new lines.
QList<LineItem *> DocumentSession::appendLines(qsizetype count)
{
    const int32_t rate = defaultTaxBasisPoints();
    QList<LineItem *> lines = m_document->sortedItems();
    const qsizetype first = lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        LineItem *line = m_context->insertNew<LineItem>();
        line->setQuantityThousandths(1000);
        line->setVatBasisPoints(rate);
        line->setDocument(m_document);
        lines.append(line);
    }
    renumber(lines);
    bump();
    return lines.mid(first);
}

// Null means that the line keeps the rate it has: on an exempt document, or when neither the item
// nor the store gives one.
const TaxRate *DocumentSession::catalogRate(const CatalogItem &item) const
{
    if (m_document->taxExempt())
        return nullptr;
    const TaxRate *rate = item.chosenTaxRate();
    return rate ? rate : TaxRate::defaultRate(m_context.get());
}

void DocumentSession::write(
    const CatalogItem &item, LineItem *line, const UnitLibrary &library, const TaxRate *rate)
{
    line->setTitle(item.name());
    line->setDetails(item.details());
    line->setUnitPriceMinorUnits(item.unitPriceMinorUnits());
    line->setUnit(item.unit(), library);
    line->setCatalogItemID(item.uuid());
    if (rate)
        line->setVatBasisPoints(rate->basisPoints());
    bump();
}

void DocumentSession::fillFrom(const CatalogItem &item, LineItem *line)
{
    // What the store gives comes first, so that a failure changes nothing.
    const UnitLibrary library = units();
    write(item, line, library, catalogRate(item));
}

LineItem *DocumentSession::addLineFrom(const CatalogItem &item, LineItem *after, LineItem *under)
{
    // What the store gives comes first, so that a failure adds no line.
    const UnitLibrary library = units();
    const TaxRate *rate = catalogRate(item);
    LineItem *line = addLine(after, under);
    write(item, line, library, rate);
    return line;
}

QList<LineItem *> DocumentSession::addTimeLines(
    const QList<TimeInvoicing::Line> &lines, LineItem *after)
{
    const QUuid invoice = m_document->uuid();
    QList<QUuid> pending = pendingTimeEntryIDs();
    // A line is taken whole or not at all: if one of its three entries is missing, billed or
    // already pending here, the line is left out. A line without entries has nothing to check.
    const auto billable = [&](const TimeInvoicing::Line &timeLine) {
        if (timeLine.entryIDs.isEmpty())
            return true;
        QVariantList ids;
        for (const QUuid &id : timeLine.entryIDs)
            ids.append(id);
        FetchRequest request;
        request.predicate = Predicate::in(QStringLiteral("uuid"), ids);
        const QList<TimeEntry *> entries = m_context->fetchAs<TimeEntry>(request);
        // Fewer records than IDs means that an entry no longer exists.
        if (entries.size() != timeLine.entryIDs.size())
            return false;
        return std::all_of(entries.cbegin(), entries.cend(), [&](const TimeEntry *entry) {
            return entry->isBillableNow() && !pending.contains(entry->uuid())
                && entry->invoiceID() != invoice;
        });
    };

    // Every check before the first line, so that a failing store adds none; an entry taken
    // by one line is pending for the next.
    QList<const TimeInvoicing::Line *> adding;
    for (const TimeInvoicing::Line &timeLine : lines) {
        if (billable(timeLine)) {
            adding.append(&timeLine);
            pending.append(timeLine.entryIDs);
        }
    }
    QList<LineItem *> made;
    // Each new line goes behind the one before, which keeps the given order; inserting them all
    // behind `after` would reverse it.
    LineItem *previous = after;
    for (const TimeInvoicing::Line *timeLine : adding) {
        LineItem *line = addLine(previous, nullptr);
        line->setTitle(timeLine->title);
        line->setDetails(timeLine->details);
        line->setQuantityThousandths(timeLine->quantityThousandths);
        line->setUnitPriceMinorUnits(timeLine->unitPriceMinorUnits);
        // A built-in unit: no custom words to copy.
        line->setUnit(QStringLiteral("hour"));
        line->setUnitSingular(QString());
        line->setUnitPlural(QString());
        // The entries are only noted here, under the line's UUID; billTime() marks them when the
        // document is saved.
        if (!line->uuid().isNull())
            m_timeOnSave.insert(line->uuid(), timeLine->entryIDs);
        made.append(line);
        previous = line;
    }

    // Clears away the blank line a new document starts with. A first line that has a title, a
    // price or children, or was just added, stays.
    const QList<LineItem *> top = m_document->sortedItems();
    if (!made.isEmpty() && !top.isEmpty()) {
        LineItem *first = top.first();
        if (first->title().isEmpty() && first->unitPriceMinorUnits() == 0
            && first->children().isEmpty() && !made.contains(first)) {
            deleteLine(first);
        }
    }
    bump();
    return made;
}

void DocumentSession::deleteLine(LineItem *line)
{
    // Read before the deletion, which may clear the link.
    LineItem *parent = line->parent();
    m_context->deleteObject(line);
    {
        // The deletion has to be processed before the siblings are read again, or the deleted line
        // could still be numbered among them. Done quietly, since bump() reports it below.
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        m_context->processPendingChanges();
    }
    renumber(parent ? parent->sortedChildren() : m_document->sortedItems());
    bump();
}

// `position` counts among the siblings without the line itself: in A, B, C, D, moving A to 2 gives
// B, C, A, D. Values out of range are clamped to the nearest end.
void DocumentSession::move(LineItem *line, int position)
{
    QList<LineItem *> siblings = siblingsOf(*line);
    if (!siblings.removeOne(line))
        return;
    const qsizetype at = std::clamp<qsizetype>(position, 0, siblings.size());
    siblings.insert(at, line);
    renumber(siblings);
    bump();
}

// An indented line moves out to the top level, right behind its former parent. A top-level line
// becomes the last child of the line above it.
void DocumentSession::toggleIndent(LineItem *line)
{
    if (LineItem *parent = line->parent()) {
        QList<LineItem *> former = parent->sortedChildren();
        former.removeAll(line);
        renumber(former);
        insert(line, parent, nullptr);
        bump();
        return;
    }
    QList<LineItem *> top = m_document->sortedItems();
    const qsizetype index = top.indexOf(line);
    // The first line has none above it to go under, and a line with children of its own stays put,
    // as indenting it would nest them a level deeper.
    if (index <= 0 || !line->children().isEmpty())
        return;
    LineItem *above = top[index - 1];
    const QList<LineItem *> children = above->sortedChildren();
    insert(line, children.isEmpty() ? nullptr : children.last(), above);
    // This list was read before the line moved and still holds it. With A, B, C and B indented, A
    // and C remain, and C's index drops from 2 to 1.
    top.removeAt(index);
    renumber(top);
    bump();
}

Discount *DocumentSession::addDiscount(Totals::DiscountKind kind)
{
    // Worked out before the new discount exists, so that it does not count itself.
    const qint32 sortIndex = SortedParts::indexAfterAll(m_document->sortedDiscounts());
    Discount *discount = m_context->insertNew<Discount>();
    DocumentFigures::setDiscountKind(*discount, kind);
    discount->setSortIndex(sortIndex);
    discount->setDocument(m_document);
    bump();
    return discount;
}

Fee *DocumentSession::addFee()
{
    const qint32 sortIndex = SortedParts::indexAfterAll(m_document->sortedFees());
    // Read before the insertion, so that a failing store leaves no half-made fee behind.
    const int32_t rate = defaultTaxBasisPoints();
    Fee *fee = m_context->insertNew<Fee>();
    fee->setTitle(QString());
    fee->setVatBasisPoints(rate);
    fee->setSortIndex(sortIndex);
    fee->setDocument(m_document);
    bump();
    return fee;
}

void DocumentSession::deleteDiscount(Discount *discount)
{
    // The remaining discounts are not renumbered: a gap in their indexes does not change their
    // order.
    m_context->deleteObject(discount);
    bump();
}

void DocumentSession::deleteFee(Fee *fee)
{
    m_context->deleteObject(fee);
    bump();
}

void DocumentSession::apply(StatusAction action, const QDateTime &at)
{
    ::apply(*m_document, action, at);
    bump();
}

// Replaces the document's lines with copies of the source's and adds copies of its discounts and
// fees. Currency, language and tax settings follow the source, overriding what startNew() took
// from the client. Title, texts, terms and dates are left to the callers.
void DocumentSession::copyContent(const Document &sourceRecord, bool negate)
{
    const Document *source = local(&sourceRecord);
    for (LineItem *line : m_document->linesInOrder())
        m_context->deleteObject(line);
    m_context->processPendingChanges();

    m_document->setCurrencyCode(source->currencyCode());
    m_document->setLanguageCode(documentLanguageOrEnglish(source->languageCode()));
    m_document->setTaxExempt(source->taxExempt());
    m_document->setTaxExemptNote(source->taxExemptNote());
    m_document->setProject(source->project());
    m_document->setTags(source->tags());

    // Copies a line and then its children under the copy. A lambda cannot call itself by name, so
    // it is passed to itself as `self`.
    const auto copyLine = [&](const auto &self, const LineItem *from, LineItem *parent) -> void {
        LineItem *line = m_context->insertNew<LineItem>();
        line->setTitle(from->title());
        line->setDetails(from->details());
        line->setUnitPriceMinorUnits(from->unitPriceMinorUnits());
        line->setVatBasisPoints(from->vatBasisPoints());
        line->setUnit(from->unit());
        line->setUnitSingular(from->unitSingular());
        line->setUnitPlural(from->unitPlural());
        line->setCatalogItemID(from->catalogItemID());
        line->setSortIndex(from->sortIndex());
        // Only the quantity changes sign: 2 × 50.00 becomes -2 × 50.00. Negating the price as well
        // would make the product positive again.
        line->setQuantityThousandths(negated(from->quantityThousandths(), negate));
        line->setDocument(m_document);
        line->setParent(parent);
        for (const LineItem *child : from->sortedChildren())
            self(self, child, line);
    };
    for (const LineItem *line : source->sortedItems())
        copyLine(copyLine, line, nullptr);

    for (const Discount *from : source->sortedDiscounts()) {
        Discount *discount = m_context->insertNew<Discount>();
        discount->setTitle(from->title());
        DocumentFigures::setDiscountKind(*discount, DocumentFigures::discountKind(*from));
        // A percentage keeps its sign, because it is taken of amounts that are already negative;
        // only a fixed amount is negated below.
        discount->setBasisPoints(from->basisPoints());
        discount->setSortIndex(from->sortIndex());
        discount->setAmountMinorUnits(negated(from->amountMinorUnits(), negate));
        discount->setDocument(m_document);
    }
    for (const Fee *from : source->sortedFees()) {
        Fee *fee = m_context->insertNew<Fee>();
        fee->setTitle(from->title());
        fee->setVatBasisPoints(from->vatBasisPoints());
        fee->setSortIndex(from->sortIndex());
        fee->setAmountMinorUnits(negated(from->amountMinorUnits(), negate));
        fee->setDocument(m_document);
    }
}

std::unique_ptr<DocumentSession> DocumentSession::copying(
    const Document &source, DocumentKind kind, const QDateTime &now, bool negate)
{
    Context *parent = source.managedObjectContext();
    Q_ASSERT(parent);
    std::unique_ptr<DocumentSession> session(new DocumentSession(parent));
    session->startNew(kind, source.client(), now);
    session->copyContent(source, negate);
    return session;
}

// The quote itself stays untouched until the invoice is saved; save() then marks it accepted,
// finding it through the source ID set here.
std::unique_ptr<DocumentSession> DocumentSession::invoiceFrom(
    const Document &quote, const QDateTime &now)
{
    std::unique_ptr<DocumentSession> session = copying(quote, DocumentKind::invoice, now, false);
    Document *document = session->m_document;
    // Copied as the typed kind, so that an unknown stored code arrives as none.
    document->setDeliveryKind(quote.deliveryKind());
    document->setDeliveryStart(quote.deliveryStart());
    document->setDeliveryEnd(quote.deliveryEnd());
    document->setSourceDocumentID(quote.uuid());
    session->m_acceptOnSave = quote.uuid();
    session->bump();
    return session;
}

std::unique_ptr<DocumentSession> DocumentSession::duplicateOf(
    const Document &source, const QDateTime &now)
{
    std::unique_ptr<DocumentSession> session = copying(source, source.kind(), now, false);
    Document *document = session->m_document;
    // startNew() used the client's present terms; the source's replace them, so the due date has
    // to be worked out again.
    document->setPaymentTermsDays(source.paymentTermsDays());
    session->applyDueDate();
    document->setTitle(source.title());
    document->setIntroText(source.introText());
    document->setOutroText(source.outroText());
    // The delivery dates are not copied, nor is a link to a source document.
    document->setDeliveryKind(source.deliveryKind());
    session->bump();
    return session;
}

std::unique_ptr<DocumentSession> DocumentSession::creditNoteFor(
    const Document &invoice, const QDateTime &now)
{
    std::unique_ptr<DocumentSession> session
        = copying(invoice, DocumentKind::creditNote, now, true);
    Document *document = session->m_document;
    // startNew() filled in the business's invoice texts, which do not belong on a credit note.
    document->setIntroText(QString());
    document->setOutroText(QString());
    document->setSourceDocumentID(invoice.uuid());
    session->bump();
    return session;
}

// `issueDate` stands in for the present moment, so the invoice is dated and numbered for the day
// it was planned, even if it is made later.
std::unique_ptr<DocumentSession> DocumentSession::invoiceFromRecurring(
    const Document &recurring, const QDateTime &issueDate, const std::optional<DatePeriod> &period)
{
    std::unique_ptr<DocumentSession> session
        = copying(recurring, DocumentKind::invoice, issueDate, false);
    Document *document = session->m_document;
    document->setPaymentTermsDays(recurring.paymentTermsDays());
    session->applyDueDate();

    // Taken from the new document, which has the template's language by now, so the filled-in
    // texts match the rest of it.
    const DocumentLanguage language = document->language();
    const QLocale locale = formattingLocale(language, session->m_business->countryCode());
    const QDateTime date = document->issueDate().value_or(issueDate);
    const auto fill = [&](const QString &text) {
        return RecurringText::fill(text, date, period, language, locale);
    };
    document->setIntroText(fill(recurring.introText()));
    document->setOutroText(fill(recurring.outroText()));
    // Only the copies are filled in; the template keeps its own text for the next invoice.
    for (LineItem *line : document->linesInOrder()) {
        line->setTitle(fill(line->title()));
        line->setDetails(fill(line->details()));
    }
    for (Discount *discount : document->sortedDiscounts())
        discount->setTitle(fill(discount->title()));
    for (Fee *fee : document->sortedFees())
        fee->setTitle(fill(fee->title()));

    // Without a period the delivery details stay unset.
    if (period) {
        document->setDeliveryKind(DeliveryKind::servicePeriod);
        document->setDeliveryStart(period->start);
        document->setDeliveryEnd(period->end);
    }
    document->setSourceDocumentID(recurring.uuid());
    // Marked as sent on the invoice's own date, not at the current time. Nothing is stored until
    // the session is saved.
    if (recurring.recurringCreatesSent())
        ::apply(*document, StatusAction::markSent, date);
    session->bump();
    return session;
}

#include "moc_DocumentSession.cpp"
