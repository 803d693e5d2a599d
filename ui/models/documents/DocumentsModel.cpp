/*
 * Stands between the store's main context and the views: it holds the one document open for
 * editing, the lists' selection, search, sort order and filters, and the questions, failures and
 * notices waiting for the user. The open document is edited in a session with a context of its
 * own, and save() brings those edits to the main context; other documents are changed in the main
 * context directly. Steps that would leave the open document go through requestClose(), which runs
 * them at once or keeps them until the user has answered. Such delayed steps remember ids and look
 * the records up again, since these may be gone by then. Edits still being typed are taken in by
 * commitPendingEdit() before the open document is saved, closed or sent.
 */
#include "ui/models/documents/DocumentsModel.h"

#include "ui/models/documents/DocumentExporting.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/documents/PreviewPresenting.h"

#include "ui/models/commands/CommandTargets.h"
#include "ui/models/navigation/Navigator.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentSessionError.h"
#include "core/documents/LateFees.h"
#include "core/documents/NumberingError.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Client.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/model/QuietFetch.h"
#include "core/model/SavedView.h"
#include "core/model/SearchText.h"
#include "core/model/TimeEntry.h"
#include "core/model/TextPreset.h"
#include "core/store/Context.h"
#include "core/store/DelayTimer.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/LocalizedSort.h"
#include "core/values/PlainText.h"
#include "core/values/TextTrim.h"

#include <QCollator>
#include <QLocale>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace {

// Runs `work` and gives the message of the failure the user should read, if it failed.
template<class Work>
std::optional<QString> failureOf(Work &&work)
{
    // Exceptions of other types pass through to the caller. What `work` did before it threw isn't
    // undone here.
    try {
        work();
    } catch (const StoreError &error) {
        return error.message();
    } catch (const DocumentSessionError &error) {
        return error.message();
    } catch (const NumberingError &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

DocumentsModel::DocumentsModel(Context *context, Business *business, Navigator *navigator,
    Clock clock, DayCalendar calendar, std::unique_ptr<DelayTimer> timer, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_navigator(navigator)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
    , m_timer(std::move(timer))
    , m_sortOrder(DocumentSort::defaultOrder())
{
    // The navigator is missing from this check on purpose of use: it may be null, and
    // showSection() then does nothing.
    Q_ASSERT(m_context && m_business && m_clock && m_timer);
    connect(m_context, &Context::objectsDidChange, this, &DocumentsModel::dropVanishedDeletion);
    connect(m_context, &Context::objectsDidChange, this, &DocumentsModel::followDeletions);
    connect(m_context, &Context::objectsDidChange, this, &DocumentsModel::followClient);
    // What the damaged library refused went in after all, once a repair let saves through.
    connect(m_context, &Context::didSave, this, [this] {
        // A later save clears just a failure that came from damage. Other failures stay until they
        // are cleared or replaced by the next one.
        if (m_saveFailureIsDamage)
            setSaveFailure(std::nullopt);
        // Edits a held-back save left in the main context are saved now.
        updateUnsavedChanges();
    });
}

Business *DocumentsModel::business() const
{
    // Asks again on each call and remembers the answer, so the record can differ from one call to
    // the next. The export lookups call this when they need the business instead of holding a
    // pointer.
    m_business = Business::following(m_business, m_context);
    return m_business;
}

DocumentsModel::~DocumentsModel()
{
    // A search still waiting for its delay is dropped first, since its callback uses this model.
    m_timer->cancel();
}

Navigator *DocumentsModel::navigator() const
{
    return m_navigator;
}

// ---------------------------------------------------------------- the open document

bool DocumentsModel::hasUnsavedChanges() const
{
    return m_session && m_session->hasChanges();
}

void DocumentsModel::setSession(std::unique_ptr<DocumentSession> session)
{
    // The old session lives to the end of this method, while m_session is already the new one.
    // Listeners of sessionChanged can so let go of objects of the old session before these are
    // destroyed.
    std::unique_ptr<DocumentSession> old = std::exchange(m_session, std::move(session));
    if (m_session) {
        // What making the session did counts as the start, not as an edit.
        m_session->context()->processPendingChanges();
        // The mark isUntouchedNew() compares with: a new document whose revision is still the same
        // when it closes was not edited.
        m_openedRevision = m_session->revision();
        connect(m_session.get(), &DocumentSession::changed, this,
            &DocumentsModel::sessionChangedItsState);
    }
    emit sessionChanged();
    updateUnsavedChanges();
}

void DocumentsModel::sessionChangedItsState()
{
    updateUnsavedChanges();
}

void DocumentsModel::updateUnsavedChanges()
{
    const bool unsaved = hasUnsavedChanges();
    // The remembered value lets the signal go out just when the answer flips: ten edits in a row
    // after a save emit it once.
    if (unsaved == m_hadUnsavedChanges)
        return;
    m_hadUnsavedChanges = unsaved;
    emit hasUnsavedChangesChanged();
}

// Replaces the session without asking about unsaved edits, so settle the old one first, as
// requestClose() and reopen() do.
void DocumentsModel::open(const Document &document)
{
    setSession(DocumentSession::openingDocument(document));
    setSelection({document.uuid()});
}

// Returns null, with the save failure set, when the session can't be made; the session before then
// stays as it was. The session returned belongs to the model and lives until the next
// setSession(). Like open(), this asks nothing about edits in the old one.
DocumentSession *DocumentsModel::newDocument(DocumentKind kind, const Client *client)
{
    std::unique_ptr<DocumentSession> made;
    if (std::optional<QString> failure = failureOf([&] {
            made = DocumentSession::newDocument(kind, client, m_context, m_clock());
        })) {
        setSaveFailure(std::move(failure));
        return nullptr;
    }
    // Known before the session shows, so that the editor that comes puts the focus there
    // straight, not first on its first control.
    const QList<LineItem *> lines = made->document()->sortedItems();
    LineItem *first = lines.isEmpty() ? nullptr : lines.first();
    setFocusTarget(first ? std::optional<QUuid>(first->uuid()) : std::nullopt);
    setSession(std::move(made));
    // A search left over could keep the new document out of its list.
    setSearchText(QString());
    // Sets the same target once more, but also counts the request up, which setFocusTarget() alone
    // doesn't do.
    focus(first);
    return m_session.get();
}

// Throws unsaved edits away without a question; requestClose() is the way that asks. Without a
// session it still emits sessionChanged.
void DocumentsModel::close()
{
    if (m_session)
        m_session->discard();
    setSession(nullptr);
    // The remembered line belonged to the document just closed.
    if (m_focusedLine) {
        m_focusedLine.reset();
        emit focusedLineChanged();
    }
}

// True means the open document is saved, or there is none. False covers two cases: a failure,
// which is shown, and a save the store held back, which shows nothing. Callers stop on both, so a
// held-back save also keeps the document open.
bool DocumentsModel::save()
{
    if (!m_session)
        return true;
    commitPendingEdit();
    bool heldBack = false;
    std::optional<QString> failure = failureOf([this, &heldBack] {
        // The inner catch sorts out a held-back save before failureOf() sees it. Any other store
        // error is thrown on and becomes the failure's message.
        try {
            m_session->save();
        } catch (const StoreError &error) {
            // The edits wait in the main context for the autosaver, which makes the save once
            // the library's check lets go of the file: nothing failed.
            const Store *const store = m_context->store();
            if (!store || !store->heldBack(error))
                throw;
            heldBack = true;
        }
    });
    if (failure || heldBack) {
        if (failure)
            setSaveFailure(std::move(failure));
        // An unsuccessful save can still have moved edits out of the session, so the state is
        // worked out again here too.
        updateUnsavedChanges();
        return false;
    }
    // The selection follows the document once the main context has it, so a document just saved
    // for the first time becomes the selected one.
    const QUuid id = m_session->document()->uuid();
    if (document(id))
        setSelection({id});
    // A saved template may already be due, so its invoices are made now and not at some later run.
    if (m_session->document()->kind() == DocumentKind::recurring) {
        if (!runRecurring(m_clock()).isEmpty()) {
            // The run may have moved this template's next date on in the main context.
            m_session->context()->refresh(m_session->document(), true);
            m_session->context()->processPendingChanges();
        }
    }
    updateUnsavedChanges();
    return true;
}

// A new document can count as changed from the moment it is made. Comparing revisions tells
// whether anything was edited since, so closing one nobody touched asks nothing.
bool DocumentsModel::isUntouchedNew() const
{
    return m_session && m_session->isNew() && m_session->revision() == m_openedRevision;
}

// Runs `then` after the open document has closed: at once when there is nothing to lose, else when
// resolvePendingLeave() is called. cancelPendingLeave() drops it, and so does a second request,
// whose action takes its place. What `then` captures must therefore bear a long wait, which is why
// the callers here hold ids and a QPointer.
void DocumentsModel::requestClose(Action then)
{
    commitPendingEdit();
    // What was typed last counts as an edit before the revision is compared.
    if (m_session)
        m_session->context()->processPendingChanges();
    if (hasUnsavedChanges() && !isUntouchedNew()) {
        // The kept action closes before it goes on, so `then` finds the same state as on the
        // direct path below: no session and no focused line.
        setPendingLeave([model = QPointer<DocumentsModel>(this), then = std::move(then)] {
            if (model)
                model->close();
            if (then)
                then();
        });
        return;
    }
    close();
    if (then)
        then();
}

void DocumentsModel::resolvePendingLeave(bool save)
{
    if (save) {
        if (!this->save()) {
            // The save failed or was held back: the step is given up and the document stays open
            // with its edits.
            setPendingLeave({});
            return;
        }
    } else if (m_session) {
        m_session->discard();
    }
    // Taken out before it runs, because the action may itself ask for a close and set a new
    // pending leave, which clearing afterwards would wipe out.
    const Action action = std::exchange(m_pendingLeave, {});
    emit pendingLeaveChanged();
    if (action)
        action();
}

void DocumentsModel::cancelPendingLeave()
{
    setPendingLeave({});
}

void DocumentsModel::setPendingLeave(Action action)
{
    m_pendingLeave = std::move(action);
    emit pendingLeaveChanged();
}

// Applies `body` to the copy that counts. For the open document that is the session's copy, and
// the save that follows takes the user's other unsaved edits along. For others it is the record
// given, changed in the main context with no save made here. `body` must work on the document it
// is handed, which need not be the one the caller passed in.
void DocumentsModel::change(Document &document, const std::function<void(Document &)> &body)
{
    if (m_session && m_session->document()->uuid() == document.uuid()) {
        commitPendingEdit();
        body(*m_session->document());
        // Makes the change count as an edit before save() looks at the session.
        m_session->context()->processPendingChanges();
        save();
        return;
    }
    body(document);
}

void DocumentsModel::setSaveFailure(std::optional<QString> failure)
{
    // A store that met damage refuses every save from then on: that is what the failure is.
    m_saveFailureIsDamage
        = failure && m_context && m_context->store() && m_context->store()->refusesWrites();
    // Moved last, as the flag above is worked out from it. Passing no failure clears the flag as
    // well.
    m_saveFailure = std::move(failure);
    emit saveFailureChanged();
}

void DocumentsModel::savePreset(TextPresetKind kind, const QString &text)
{
    // A failed save leaves the preset inserted, for the autosaver to write.
    if (std::optional<QString> failure
        = failureOf([&] { TextPreset::saveNew(kind, text, m_context); }))
        setSaveFailure(std::move(failure));
}

void DocumentsModel::clearSaveFailure()
{
    setSaveFailure(std::nullopt);
}

// Returns whether the edit went through; a failure is shown as a save failure. Used for edits that
// can throw in the middle of a longer step, so the caller can stop there.
bool DocumentsModel::tryEdit(const std::function<void()> &edit)
{
    std::optional<QString> failure = failureOf(edit);
    if (!failure)
        return true;
    setSaveFailure(std::move(failure));
    return false;
}

// ---------------------------------------------------------------- new and derived documents

void DocumentsModel::showSection(DocumentKind kind)
{
    if (m_navigator)
        m_navigator->setSection(CommandTargets::section(kind));
}

// Asks about the open document first, then starts the invoice. When the time lines can't be added,
// the new invoice stays open without the focus being moved again.
void DocumentsModel::newInvoice(const Client &client, const QList<TimeInvoicing::Line> &timeLines)
{
    // The client may be deleted while the question is up, so its id is kept and the record fetched
    // again when the answer comes.
    const ObjectID clientID = client.objectID();
    requestClose([model = QPointer<DocumentsModel>(this), clientID, timeLines] {
        if (!model)
            return;
        Client *found = nullptr;
        try {
            found = dynamic_cast<Client *>(model->m_context->existingObject(clientID));
        } catch (const StoreError &) {
            // Unreadable counts as gone: nothing starts.
        }
        if (!found || found->isDeleted())
            return;
        model->showSection(DocumentKind::invoice);
        DocumentSession *session = model->newDocument(DocumentKind::invoice, found);
        // Without time lines the work ends here, as newDocument() has already put the focus on the
        // first line.
        if (!session || timeLines.isEmpty()
            || !model->tryEdit([&] { session->addTimeLines(timeLines, nullptr); }))
            return;
        // The blank line that had the focus may have made way for the time lines.
        const QList<LineItem *> lines = session->document()->sortedItems();
        model->focus(lines.isEmpty() ? nullptr : lines.first());
    });
}

// The shared way of the three makers below. The source is read from the main context after the
// open document has been settled: if the source is the one being edited, the copy has the edits
// when the user chose to save them and lacks them when they were discarded.
void DocumentsModel::derive(const QUuid &id, Maker maker)
{
    requestClose([model = QPointer<DocumentsModel>(this), id, maker = std::move(maker)] {
        if (!model)
            return;
        const Document *source = model->document(id);
        if (!source)
            return;
        std::unique_ptr<DocumentSession> made;
        if (std::optional<QString> failure
            = failureOf([&] { made = maker(*source, model->m_clock()); })) {
            // By now the document that was open has closed, so a failure leaves the editor empty
            // and shows the message.
            model->setSaveFailure(std::move(failure));
            return;
        }
        // The section follows the document made, not its source: a quote turned into an invoice
        // leads to the invoices.
        model->showSection(made->document()->kind());
        model->setSession(std::move(made));
        model->setSearchText(QString());
    });
}

void DocumentsModel::duplicate(const Document &document)
{
    derive(document.uuid(), &DocumentSession::duplicateOf);
}

void DocumentsModel::convertToInvoice(const Document &quote)
{
    derive(quote.uuid(), &DocumentSession::invoiceFrom);
}

void DocumentsModel::createCreditNote(const Document &invoice)
{
    derive(invoice.uuid(), &DocumentSession::creditNoteFor);
}

void DocumentsModel::openRelated(const Document &document)
{
    // Nothing opens when the document has vanished by the time the question is answered. The old
    // document is closed by then.
    requestClose([model = QPointer<DocumentsModel>(this), id = document.uuid()] {
        if (!model)
            return;
        Document *found = model->document(id);
        if (!found)
            return;
        model->showSection(found->kind());
        model->open(*found);
    });
}

// ---------------------------------------------------------------- deletion

void DocumentsModel::requestDelete(const QSet<QUuid> &ids)
{
    QList<Document *> found;
    for (const QUuid &id : ids) {
        if (Document *document = this->document(id))
            found.append(document);
    }
    // A set has no order of its own, so the documents are put in the order of their numbers as the
    // locale sorts them.
    const QCollator collator = LocalizedSort::standardCollator(QLocale());
    std::stable_sort(found.begin(), found.end(), [&collator](const Document *a, const Document *b) {
        return collator.compare(a->number(), b->number()) < 0;
    });
    QList<QUuid> pending;
    for (const Document *document : std::as_const(found))
        pending.append(document->uuid());
    setPendingDeletion(std::move(pending));
}

void DocumentsModel::confirmDelete()
{
    // The user deleted the open document themselves: it closes without a notice.
    if (m_session && !m_session->isNew()
        && m_pendingDeletion.contains(m_session->document()->uuid()))
        close();
    // Worked on as a copy, so the selection changes once, after the deletions, however many
    // documents go.
    QSet<QUuid> selection = m_selection;
    for (const QUuid &id : std::as_const(m_pendingDeletion)) {
        // A document whose billed time can't be read stays, rather than leave that time
        // billed to nothing.
        if (std::optional<QString> failure = failureOf([&] { TimeEntry::unbill(id, m_context); })) {
            setSaveFailure(std::move(failure));
            // The document stays selected too, because its id is left in the copy.
            continue;
        }
        // Done whether or not the document still exists, so ids deleted elsewhere leave the
        // selection as well.
        selection.remove(id);
        if (Document *document = this->document(id))
            m_context->deleteObject(document);
    }
    // The lists let the rows go now, not a turn later: the focus coming back to a list from the
    // question would take them first, and a reader would hear a gone row.
    m_context->processPendingChanges();
    if (selection != m_selection)
        setSelection(selection);
    // The question goes away even when some documents had to stay; the save failure tells about
    // those.
    setPendingDeletion({});
}

void DocumentsModel::cancelDelete()
{
    setPendingDeletion({});
}

void DocumentsModel::dropVanishedDeletion(const ObjectChanges &changes)
{
    // Looking the documents up costs fetches, so it is done just for changes that can make one
    // disappear.
    if (m_pendingDeletion.isEmpty() || (changes.deleted.isEmpty() && changes.refreshed.isEmpty()))
        return;
    // Deleted elsewhere (another window's list, an assistant, sync) before the question
    // showed: nothing is left to ask about, and an undo must not bring the question back.
    const bool anyLeft = std::any_of(m_pendingDeletion.cbegin(), m_pendingDeletion.cend(),
        [this](const QUuid &id) { return document(id) != nullptr; });
    // With one document of three left the question stays as it was, its list still naming three.
    // confirmDelete() passes over the two that are gone.
    if (!anyLeft)
        setPendingDeletion({});
}

// Handles deletions announced by the main context while a document is open. If the open document
// itself is gone, it closes with a notice; if its client or project is gone, the link is cut and
// the session stays open with the user's edits.
void DocumentsModel::followDeletions(const ObjectChanges &changes)
{
    if (!m_session || changes.deleted.isEmpty())
        return;
    // Compared by id, as the session has objects of its own for the same records.
    QSet<ObjectID> deleted;
    for (const Record *record : changes.deleted)
        deleted.insert(record->objectID());
    Document &open = *m_session->document();
    // The name, like the two flags below, is read before close(), which destroys the session and
    // the document `open` refers to.
    const QString name = nameOf(open);
    // A new document has no saved record that could be deleted.
    if (!m_session->isNew() && deleted.contains(open.objectID())) {
        const bool edited = m_session->hasChanges();
        const bool sample = m_removingSamples.contains(open.uuid());
        close();
        if (sample) {
            setRemoteNotice(tr("%1 Was Removed").arg(name),
                edited ? tr("It was removed with the sample data, so your unsaved changes to it "
                            "couldn't be kept.")
                       : tr("It was removed with the sample data."));
            return;
        }
        setRemoteNotice(tr("%1 Was Deleted").arg(name),
            edited ? tr("It was deleted elsewhere, so your unsaved changes to it couldn't be kept.")
                   : tr("It was deleted elsewhere."));
        return;
    }
    // Saved with the link, the document would point at nothing.
    const bool clientGone = deleted.contains(open.toOneID(u"client"));
    const bool projectGone = deleted.contains(open.toOneID(u"project"));
    // Cut through the session, so it becomes an edit the user can save.
    if (clientGone)
        m_session->setClient(nullptr);
    if (projectGone)
        m_session->setProject(nullptr);
    // There is room for one notice. When client and project went together, both links are cut but
    // the notice speaks of the client, the one that needs a choice before saving.
    if (clientGone) {
        setRemoteNotice(tr("The Client Was Deleted"),
            tr("The client of %1 was deleted elsewhere. Choose a client before you save.")
                .arg(name));
    } else if (projectGone) {
        setRemoteNotice(tr("The Project Was Deleted"),
            tr("The project of %1 was deleted elsewhere, so it has no project now.").arg(name));
    }
}

// Brings changes of the open document's client into the session, which would otherwise go on
// showing the name or address it read first.
void DocumentsModel::followClient(const ObjectChanges &changes)
{
    if (!m_session)
        return;
    Client *client = m_session->document()->client();
    if (!client)
        return;
    // By uuid: the session may still know a client saved meanwhile by its temporary ID.
    const QUuid id = client->uuid();
    auto isClient = [&id](const Record *record) {
        const auto *changed = dynamic_cast<const Client *>(record);
        return changed && changed->uuid() == id;
    };
    if (std::none_of(changes.updated.cbegin(), changes.updated.cend(), isClient)
        && std::none_of(changes.refreshed.cbegin(), changes.refreshed.cend(), isClient))
        return;
    // The session's own edits win; an untouched new document stays untouched.
    const bool untouched = isUntouchedNew();
    if (std::optional<QString> failure
        = failureOf([&] { m_session->context()->refresh(client, true); })) {
        setSaveFailure(std::move(failure));
        return;
    }
    // Processed before the revision is read below; otherwise the refresh would be counted later,
    // as an edit.
    m_session->context()->processPendingChanges();
    // Moves the mark along. If the new document opened at revision 3 and the refresh made it 4,
    // the mark becomes 4 and closing still asks nothing.
    if (untouched)
        m_openedRevision = m_session->revision();
}

void DocumentsModel::setRemovingSampleData(const QList<QUuid> &documents)
{
    // Must be set before the deletions are announced: followDeletions() looks here to say that the
    // open document went with the sample data and not that it was deleted elsewhere.
    m_removingSamples = QSet<QUuid>(documents.cbegin(), documents.cend());
}

void DocumentsModel::setPendingDeletion(QList<QUuid> ids)
{
    // The same list again emits nothing, so clearing an empty question is silent.
    if (m_pendingDeletion == ids)
        return;
    m_pendingDeletion = std::move(ids);
    emit pendingDeletionChanged();
}

// ---------------------------------------------------------------- status changes

Document *DocumentsModel::openCopy(const QUuid &id) const
{
    if (!m_session || m_session->document()->uuid() != id)
        return nullptr;
    return m_session->document();
}

// Commits, applies and saves in one go, so other unsaved edits are saved with the status. Marking
// a document with payments unpaid stops at a question first, and confirmUnpaid() finishes it.
void DocumentsModel::applyToOpenDocument(StatusAction action)
{
    commitPendingEdit();
    if (action == StatusAction::markUnpaid && m_session) {
        const Document &open = *m_session->document();
        if (const qsizetype payments = open.sortedPayments().size(); payments > 0) {
            // Names the document and counts its payments, and the flag sends the confirmation back
            // to the session instead of the main context.
            setPendingUnpaid(UnpaidConfirmation {{open.uuid()}, true, int64_t(payments)});
            return;
        }
    }
    if (m_session)
        m_session->apply(action, m_clock());
    save();
}

// Changes several documents at once, passing over those that are gone or don't offer the action.
// Nothing is saved here, as the changes stay in the main context.
void DocumentsModel::apply(StatusAction action, const QSet<QUuid> &ids)
{
    QList<Document *> allowed;
    int64_t payments = 0;
    for (const QUuid &id : ids) {
        Document *found = document(id);
        if (!found || !statusActions(*found).contains(action))
            continue;
        allowed.append(found);
        // Added up over the documents: three invoices with 2, 0 and 1 payments make one question
        // about 3 payments.
        payments += found->sortedPayments().size();
    }
    // The question holds back the whole batch, including the documents without payments, so none
    // is changed before the answer.
    if (action == StatusAction::markUnpaid && payments > 0) {
        UnpaidConfirmation pending {{}, false, payments};
        for (const Document *found : std::as_const(allowed))
            pending.ids.insert(found->uuid());
        setPendingUnpaid(std::move(pending));
        return;
    }
    // Read once, so the documents of one batch get the same time.
    const QDateTime now = m_clock();
    for (Document *found : std::as_const(allowed))
        ::apply(*found, action, now);
}

void DocumentsModel::confirmUnpaid()
{
    if (!m_pendingUnpaid)
        return;
    // A copy, because the next line clears the member before the work starts.
    const UnpaidConfirmation pending = *m_pendingUnpaid;
    setPendingUnpaid(std::nullopt);
    const QDateTime now = m_clock();
    if (!pending.openDocument) {
        for (const QUuid &id : pending.ids) {
            Document *found = document(id);
            // Checked again, since the document may have been deleted or changed its status while
            // the question was up.
            if (found && statusActions(*found).contains(StatusAction::markUnpaid))
                ::apply(*found, StatusAction::markUnpaid, now);
        }
        return;
    }
    // Another document opened meanwhile keeps its payments.
    if (!m_session || !pending.ids.contains(m_session->document()->uuid()))
        return;
    m_session->apply(StatusAction::markUnpaid, now);
    save();
}

void DocumentsModel::cancelUnpaid()
{
    setPendingUnpaid(std::nullopt);
}

void DocumentsModel::setPendingUnpaid(std::optional<UnpaidConfirmation> pending)
{
    if (m_pendingUnpaid == pending)
        return;
    m_pendingUnpaid = std::move(pending);
    emit pendingUnpaidChanged();
}

// ---------------------------------------------------------------- payments

void DocumentsModel::recordPayment(const QUuid &id, const QDateTime &today)
{
    Document *target = openCopy(id);
    if (target && m_session->isNew())
        return; // its payment would have no saved document to go to
    if (!target)
        target = document(id);
    if (!target || !target->acceptsPayments())
        return;
    setPaymentDraft(std::make_unique<PaymentDraft>(*target, m_calendar.startOfDay(today)));
}

void DocumentsModel::recordPaymentForOpenDocument()
{
    // An amount typed last has to be in the document before the draft is made from it.
    commitPendingEdit();
    if (m_session)
        recordPayment(m_session->document()->uuid(), m_clock());
}

// Returns false and keeps the draft when the amount is zero or negative, or when the document is
// gone. The payment goes through change(), so for the open document it lands in the session and is
// saved at once.
bool DocumentsModel::confirmPayment()
{
    if (!m_paymentDraft || m_paymentDraft->amount() < 1)
        return false;
    Document *found = document(m_paymentDraft->documentID());
    if (!found)
        return false;
    const PaymentDraft &draft = *m_paymentDraft;
    change(*found, [&draft](Document &paid) {
        Payments::recordPayment(paid, draft.amount(), draft.date(), draft.method(), draft.note());
    });
    // Not before this point: the body above reads the draft by reference.
    setPaymentDraft(nullptr);
    return true;
}

void DocumentsModel::cancelPayment()
{
    setPaymentDraft(nullptr);
}

void DocumentsModel::setPaymentDraft(std::unique_ptr<PaymentDraft> draft)
{
    // Clearing when there is no draft emits nothing.
    if (!draft && !m_paymentDraft)
        return;
    std::unique_ptr<PaymentDraft> old = std::exchange(m_paymentDraft, std::move(draft));
    emit paymentDraftChanged();
    // A sheet may still be closing over the old draft.
    if (old)
        old.release()->deleteLater();
}

void DocumentsModel::deletePayment(Payment *payment)
{
    // Objects are compared, not ids: a payment read through the main context belongs to another
    // object of the same document and is ignored. Pass one from the open session.
    if (!payment || !m_session || payment->document() != m_session->document())
        return;
    Payments::deletePayment(*m_session->document(), payment);
    save();
}

void DocumentsModel::deleteReminder(Reminder *reminder)
{
    // The same rule as for payments: the reminder must come from the open session.
    if (!reminder || !m_session || reminder->document() != m_session->document())
        return;
    Payments::deleteReminder(*m_session->document(), reminder);
    save();
}

// ---------------------------------------------------------------- recurring templates

Document *DocumentsModel::createInvoiceNow(const QUuid &templateID, const QDateTime &today)
{
    commitPendingEdit();
    // The invoice is made from the main context's record, so edits to the open template have to
    // reach it first. If they can't, making one from the older state is avoided.
    if (openCopy(templateID) && m_session->hasChanges() && !save())
        return nullptr;
    Document *recurring = document(templateID);
    if (!recurring || recurring->kind() != DocumentKind::recurring
        || RecurringTemplate::schedule(*recurring).recurringState(m_calendar)
            == RecurringState::ended)
        return nullptr;
    Document *invoice = nullptr;
    if (std::optional<QString> failure = failureOf([&] {
            invoice = RecurringInvoices::makeInvoice(
                *recurring, m_calendar.startOfDay(today), m_calendar);
        })) {
        setRecurringFailure(std::move(failure));
        return nullptr;
    }
    // The invoice exists already. If the user cancels the question about the open document, it is
    // merely not opened, and it is still returned.
    requestClose([model = QPointer<DocumentsModel>(this), id = invoice->uuid()] {
        if (!model)
            return;
        Document *found = model->document(id);
        if (!found)
            return;
        model->showSection(DocumentKind::invoice);
        model->open(*found);
    });
    return invoice;
}

void DocumentsModel::togglePause(const QUuid &templateID)
{
    Document *found = document(templateID);
    if (!found || found->kind() != DocumentKind::recurring)
        return;
    // The state is read from the record handed to the body, not from `found`, because the open
    // copy may hold an unsaved pause that differs from the main context's.
    change(*found, [](Document &recurring) { recurring.setIsPaused(!recurring.isPaused()); });
}

// ---------------------------------------------------------------- editor focus and requests

LineItem *DocumentsModel::focusedLine() const
{
    if (!m_session || !m_focusedLine)
        return nullptr;
    const QList<LineItem *> lines = m_session->document()->linesInOrder();
    const auto found = std::find_if(lines.begin(), lines.end(), [this](const LineItem *line) {
        return !line->isDeleted() && line->uuid() == *m_focusedLine;
    });
    return found == lines.end() ? nullptr : *found;
}

void DocumentsModel::setFocusedLine(const LineItem *line)
{
    m_focusedLine = line ? std::optional<QUuid>(line->uuid()) : std::nullopt;
    emit focusedLineChanged();
}

void DocumentsModel::setFocusTarget(std::optional<QUuid> target)
{
    m_focusTarget = std::move(target);
    emit focusTargetChanged();
}

void DocumentsModel::focus(const LineItem *line)
{
    setFocusTarget(line ? std::optional<QUuid>(line->uuid()) : std::nullopt);
    // The count makes a repeated request visible: asking twice for the same line leaves the target
    // unchanged, but the number goes from 4 to 5.
    ++m_focusRequest;
    emit focusRequestChanged();
}

// There is one pending edit at a time: a new owner replaces the last one along with its commit.
// With a null owner or an empty commit, commitPendingEdit() does nothing.
void DocumentsModel::setPendingEditCommit(QObject *owner, Action commit)
{
    m_pendingEditOwner = owner;
    m_commitPendingEdit = std::move(commit);
}

void DocumentsModel::commitPendingEdit()
{
    // A commit that saves must not commit again.
    if (!m_session || !m_pendingEditOwner || !m_commitPendingEdit || m_committingPendingEdit)
        return;
    // Goes back to its old value on leaving, also by an exception. If the commit calls save(), the
    // commitPendingEdit() in there returns at once instead of calling the editor again.
    const QScopedValueRollback committing(m_committingPendingEdit, true);
    m_commitPendingEdit();
}

void DocumentsModel::addItem()
{
    if (!m_session)
        return;
    LineItem *after = focusedLine();
    // With a nested line focused, its parent is handed on as the line to add after. Without a
    // focused line `after` is null.
    if (after && after->parent())
        after = after->parent();
    LineItem *added = nullptr;
    if (tryEdit([&] { added = m_session->addLine(after, nullptr); }))
        focus(added);
}

void DocumentsModel::requestCatalog()
{
    // Counted up like the focus request, so asking again is noticed too.
    ++m_catalogRequest;
    emit catalogRequestChanged();
}

void DocumentsModel::setShowsPreview(bool shows)
{
    // The preview shows what is typed.
    if (shows)
        commitPendingEdit();
    m_showsPreview = shows;
    emit showsPreviewChanged();
}

// ---------------------------------------------------------------- lists

void DocumentsModel::setSelection(const QSet<QUuid> &selection)
{
    m_selection = selection;
    emit selectionChanged();
}

// Keeps two texts: the typed one changes at once, the applied one, which the rows are searched
// with, follows after a pause. Typing "abc" quickly restarts the delay with each letter and
// searches once, for "abc". Clearing the field applies without waiting.
void DocumentsModel::setSearchText(const QString &text)
{
    m_searchText = text;
    emit searchTextChanged();
    m_timer->cancel();
    if (text.isEmpty()) {
        setAppliedSearchText(QString());
        return;
    }
    // The timer belongs to the model, so it never calls into a model that is gone.
    m_timer->start(searchDelay, [this, text] { setAppliedSearchText(text); });
}

void DocumentsModel::setAppliedSearchText(const QString &text)
{
    m_appliedSearchText = text;
    // Split once here and not once per row. The words must be ready before the signal, since a
    // listener may search the rows straight away.
    m_searchWords = SearchText::Words(text);
    emit appliedSearchTextChanged();
}

void DocumentsModel::setSortOrder(const QList<DocumentSort> &order)
{
    m_sortOrder = order;
    emit sortOrderChanged();
}

// There are two filters: quotes have their own, and every other kind shares the invoice list's.
const DocumentFilter &DocumentsModel::filter(DocumentKind listKind) const
{
    return listKind == DocumentKind::quote ? m_quoteFilter : m_invoiceFilter;
}

void DocumentsModel::setFilter(const DocumentFilter &filter, DocumentKind listKind)
{
    if (listKind == DocumentKind::quote) {
        m_quoteFilter = filter;
        emit quoteFilterChanged();
    } else {
        m_invoiceFilter = filter;
        emit invoiceFilterChanged();
    }
}

// Reads the main context, so edits in the open session don't show here and a new document that was
// not saved isn't found. Use openCopy() for the one being edited.
Document *DocumentsModel::document(const QUuid &id) const
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), id);
    return QuietFetch::first<Document>(m_context, request);
}

QList<Document *> DocumentsModel::documents(const QList<DocumentKind> &kinds) const
{
    QVariantList raws;
    for (const DocumentKind kind : kinds)
        raws.append(int(rawValue(kind)));
    FetchRequest request;
    request.predicate = Predicate::in(QStringLiteral("kindRaw"), raws);
    return QuietFetch::all<Document>(m_context, request);
}

void DocumentsModel::prepareRows(const QList<DocumentKind> &kinds, BackgroundRead::Opener open,
    std::function<void()> read, PreparedRows::Form form)
{
    // Kept as a copy for readRowsAhead(), which needs the same opener later; the parameter itself
    // is moved on below.
    m_rowReader = open;
    // Dropping rows still being read would wait for them here.
    std::erase_if(m_preparedRows, [&kinds](const auto &prepared) {
        // Rows of the same kinds are replaced even while they are being read, which then waits for
        // the read. readRowsAhead() avoids that by not coming here in that case.
        return prepared->kinds() == kinds || (prepared->isStale() && !prepared->isReading());
    });
    m_preparedRows.push_back(std::make_unique<PreparedRows>(
        m_context, kinds, std::move(open), std::move(read), form));
}

// Starts reading the rows of these kinds in the background for a later rows() call to take.
// Returns whether rows worth waiting for are on their way.
bool DocumentsModel::readRowsAhead(const QList<DocumentKind> &kinds, std::function<void()> read)
{
    // Rows read before are out of date; replacing rows still being read would wait for them here.
    const bool reading = std::ranges::any_of(m_preparedRows, [&kinds](const auto &prepared) {
        return prepared->kinds() == kinds && prepared->isReading();
    });
    // Nothing starts before prepareRows() has supplied an opener, while the context has unsaved
    // changes, or while the same kinds are still being read.
    if (!m_rowReader || m_context->hasChanges() || reading)
        return false;
    prepareRows(kinds, m_rowReader, std::move(read));
    // The new reader can be out of date as soon as it is made; waiting for it would then gain
    // nothing.
    return !m_preparedRows.back()->isStale();
}

// Takes rows read ahead when there are some for exactly these kinds, else fetches them now. A
// store error gives an empty list.
QList<DocumentRow> DocumentsModel::rows(const QList<DocumentKind> &kinds) const
{
    try {
        quint32 mask = 0;
        // One bit per kind makes a key that doesn't depend on their order: raw values 0 and 2 give
        // 1 + 4 = 5. The & 31 keeps the shift within the 32 bits.
        for (const DocumentKind kind : kinds)
            mask |= 1U << (quint32(rawValue(kind)) & 31U);
        std::optional<QList<DocumentRow>> prepared;
        for (const std::unique_ptr<PreparedRows> &ahead : m_preparedRows) {
            if (ahead->kinds() == kinds)
                prepared = ahead->take(kinds);
        }
        // Those taken go, and those out of date unless still being read (going would wait).
        std::erase_if(m_preparedRows,
            [](const auto &ahead) { return ahead->isStale() && !ahead->isReading(); });
        if (prepared) {
            // The size is remembered for rows read ahead as well, so the next direct fetch can use
            // it.
            m_lastRowCounts.insert(mask, prepared->size());
            return *std::move(prepared);
        }
        // The last size is passed on as the expected number of rows. On the first fetch of these
        // kinds there is none.
        const auto last = m_lastRowCounts.constFind(mask);
        QList<DocumentRow> rows = DocumentRow::fetch(m_context, kinds,
            LocalizedSort::standardCollator(QLocale()), std::nullopt,
            last == m_lastRowCounts.constEnd() ? std::nullopt : std::optional(*last));
        m_lastRowCounts.insert(mask, rows.size());
        return rows;
    } catch (const StoreError &) {
        return {};
    }
}

std::optional<QList<DocumentRow>> DocumentsModel::rows(
    const QList<DocumentKind> &kinds, const DocumentRow::Some &only) const
{
    try {
        // About one row per changed uuid: no need to count them first.
        return DocumentRow::fetch(m_context, kinds, LocalizedSort::standardCollator(QLocale()),
            only, only.uuids.size());
    } catch (const StoreError &) {
        // Unlike the full read above, a failure differs from an empty result here, so a caller can
        // keep the rows it has instead of taking them for deleted.
        return std::nullopt;
    }
}

std::vector<qsizetype> DocumentsModel::visiblePositions(
    const QList<DocumentRow> &rows, DocumentKind listKind, const QDateTime &today) const
{
    return sortedPositions(rows, listKind, today, true);
}

// Leaves the search out, so the result can be kept while the user types and narrowed with
// searchedPositions().
std::vector<qsizetype> DocumentsModel::filteredPositions(
    const QList<DocumentRow> &rows, DocumentKind listKind, const QDateTime &today) const
{
    return sortedPositions(rows, listKind, today, false);
}

// Gives indexes into `rows` and copies no row. If rows 1 and 3 of four pass the filter and 3 sorts
// first, the result is {3, 1}. The indexes hold as long as `rows` stays unchanged.
std::vector<qsizetype> DocumentsModel::sortedPositions(const QList<DocumentRow> &rows,
    DocumentKind listKind, const QDateTime &today, bool searched) const
{
    // The filter is bound to the day once, before the loop, so the rows are judged by the same
    // day.
    const DocumentFilter::OnDay listFilter(filter(listKind), today, m_calendar);
    std::vector<qsizetype> shown;
    shown.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DocumentRow &row = rows.at(i);
        if (listFilter.matches(row)
            && (!searched || m_searchWords.allOccurInFolded(row.foldedSearchText)))
            shown.push_back(i);
    }
    // Sorted after filtering, so rows that don't show cost no comparisons.
    DocumentSort::sortPositions(rows, shown, m_sortOrder);
    return shown;
}

// `positions` must come from filteredPositions() for the same rows. From {3, 1, 4} a search that
// matches rows 1 and 4 leaves {1, 4}, what visiblePositions() would give without its filtering and
// sorting.
std::vector<qsizetype> DocumentsModel::searchedPositions(
    const QList<DocumentRow> &rows, const std::vector<qsizetype> &positions) const
{
    // The sort is stable: picking from the sorted positions gives the order sorting the
    // picked ones would.
    std::vector<qsizetype> shown;
    shown.reserve(positions.size());
    for (const qsizetype i : positions) {
        if (m_searchWords.allOccurInFolded(rows.at(i).foldedSearchText))
            shown.push_back(i);
    }
    return shown;
}

// Copies the visible rows out; visiblePositions() gives the same order without copies.
QList<DocumentRow> DocumentsModel::visible(
    const QList<DocumentRow> &rows, DocumentKind listKind, const QDateTime &today) const
{
    const std::vector<qsizetype> shown = visiblePositions(rows, listKind, today);
    QList<DocumentRow> result;
    result.reserve(qsizetype(shown.size()));
    for (const qsizetype i : shown)
        result.append(rows.at(i));
    return result;
}

SavedView *DocumentsModel::saveView(const QString &name, DocumentKind listKind)
{
    const QList<SavedView *> others = SavedView::all(listKind, m_context);
    int32_t sortIndex = 0;
    // Puts the new view after the others: with indexes 0, 1 and 4 it gets 5, and the first view of
    // a list gets 0. Gaps left by deleted views are not filled.
    for (const SavedView *other : others)
        sortIndex = std::max(sortIndex, other->sortIndex() + 1);
    SavedView *view = m_context->insertNew<SavedView>();
    view->setName(TextTrim::whiteSpaceAndLineBreaks(name));
    view->setListKindRaw(rawValue(listKind));
    // Stores the filter set for this list now; later changes to the filter don't reach the view.
    filter(listKind).store(*view);
    view->setSortIndex(sortIndex);
    return view;
}

void DocumentsModel::deleteView(SavedView *view)
{
    if (view)
        m_context->deleteObject(view);
}

// ---------------------------------------------------------------- recurring invoices

QList<Document *> DocumentsModel::runRecurring(const QDateTime &today)
{
    QList<Document *> made;
    if (std::optional<QString> failure = failureOf([&] {
            made = RecurringInvoices::makeDue(m_context, today, recurringLimit, m_calendar);
        })) {
        setRecurringFailure(std::move(failure));
        return {};
    }
    if (made.isEmpty())
        return made;
    // Added to those of earlier runs, so the list grows until setMadeByRecurring() replaces it.
    for (const Document *invoice : std::as_const(made))
        m_madeByRecurring.append(invoice->uuid());
    emit madeByRecurringChanged();
    return made;
}

void DocumentsModel::setMadeByRecurring(const QList<QUuid> &ids)
{
    m_madeByRecurring = ids;
    emit madeByRecurringChanged();
}

void DocumentsModel::setRecurringFailure(std::optional<QString> failure)
{
    m_recurringFailure = std::move(failure);
    emit recurringFailureChanged();
}

void DocumentsModel::clearRecurringFailure()
{
    setRecurringFailure(std::nullopt);
}

// ---------------------------------------------------------------- changes from elsewhere

QString DocumentsModel::nameOf(const Document &document)
{
    const QString kind = title(document.kind());
    const QString number = TextTrim::spacesAndTabs(document.number());
    return number.isEmpty() ? kind : kind + u' ' + PlainText::isolated(number);
}

// Opens the document afresh from the main context and drops the session's edits. Callers who want
// to tell the user must note the name and whether there were edits beforehand.
void DocumentsModel::reopen(const ObjectID &id)
{
    if (m_session)
        m_session->discard();
    Document *found = nullptr;
    try {
        found = dynamic_cast<Document *>(m_context->existingObject(id));
    } catch (const StoreError &) {
        // Unreadable counts as gone: the editor closes.
    }
    if (found && !found->isDeleted())
        open(*found);
    else
        close();
}

// Decides what changes from another computer mean for the open document. Its own deletion closes
// it, a deleted line, discount or fee reopens it without the user's edits, and new or changed
// parts are merged into the session. Changes to other documents leave it alone.
void DocumentsModel::applyRemoteChanges(const RemoteChanges::Batch &batch)
{
    if (!m_session)
        return;
    // Comes before the check for a new document, which may show a client or catalog item changed
    // elsewhere just as well.
    readReferencesAgain(batch.updated);
    if (m_session->isNew())
        return;
    const Document &open = *m_session->document();
    const ObjectID id = open.objectID();
    // Name and edit state are read now, because close() and reopen() below destroy the session
    // they come from.
    const QString name = nameOf(open);
    const bool edited = m_session->hasChanges();
    if (batch.deleted.contains(id)) {
        close();
        setRemoteNotice(tr("%1 Was Deleted").arg(name),
            edited ? tr("It was deleted on another computer, so your unsaved changes to it "
                        "couldn't be kept.")
                   : tr("It was deleted on another computer."));
        return;
    }
    // Payments and reminders are no parts here: changes to them elsewhere leave the open
    // document alone; only new ones count, below.
    QSet<ObjectID> parts = m_session->partIDs();
    parts.removeIf([](const ObjectID &part) {
        return part.entity()->name == u"Payment" || part.entity()->name == u"Reminder";
    });
    bool partDeleted = parts.intersects(batch.deleted);
    // A line the editor has read is registered in the session even when the document's lines,
    // read again now, no longer list it.
    for (const ObjectID &gone : batch.deleted) {
        const QString &entity = gone.entity()->name;
        if ((entity == u"LineItem" || entity == u"Discount" || entity == u"Fee")
            && m_session->context()->registeredObject(gone))
            partDeleted = true;
    }
    const bool partUpdated = parts.intersects(batch.updated);
    // The open document's parts of each kind, asked of the store by link: reading each new
    // part instead would make every one here, all of them after an import of a whole library.
    bool childInserted = false;
    for (const QString &entity : {QStringLiteral("LineItem"), QStringLiteral("Discount"),
             QStringLiteral("Fee"), QStringLiteral("Payment"), QStringLiteral("Reminder")}) {
        const QSet<ObjectID> inserted = batch.inserted.value(entity);
        if (inserted.isEmpty() || childInserted)
            continue;
        FetchRequest request;
        request.entityName = entity;
        request.predicate = Predicate::equal(QStringLiteral("document"), &open);
        try {
            // Asks for ids alone: after an import of 5000 lines, a document with 12 lines gets 12
            // ids to compare.
            const QList<ObjectID> own = m_context->fetchObjectIDs(request);
            childInserted = std::any_of(own.cbegin(), own.cend(),
                [&inserted](const ObjectID &part) { return inserted.contains(part); });
        } catch (const StoreError &) {
            // Unreadable: not counted.
        }
    }
    // Checked before the merge, so a batch that both removes and adds lines reopens the document
    // and merges nothing.
    if (partDeleted) {
        reopen(id);
        if (edited) {
            setRemoteNotice(tr("%1 Changed on Another Computer").arg(name),
                tr("Lines were removed from it on another computer while you were editing, so "
                   "your unsaved changes couldn't be kept."));
        }
        return;
    }
    if (!childInserted && !partUpdated)
        return;
    // Taken into the open session, edited or not: reopening made the whole editor again, which
    // held the window for seconds on a long document an assistant adds lines to.
    m_session->mergeChangesFromParent();
}

// The session's context takes in no merges by itself: a client or catalog item it read once
// would keep the name it had, in the choosers and on the page.
void DocumentsModel::readReferencesAgain(const QSet<ObjectID> &updated)
{
    // These kinds make up documents and are dealt with in applyRemoteChanges(); refreshing them
    // here would get ahead of its choice between merging and reopening.
    static const QSet<QString> owned {QStringLiteral("Document"), QStringLiteral("LineItem"),
        QStringLiteral("Discount"), QStringLiteral("Fee"), QStringLiteral("Payment"),
        QStringLiteral("Reminder")};
    Context *const own = m_session->context();
    try {
        for (const ObjectID &id : updated) {
            if (!id.entity() || owned.contains(id.entity()->name))
                continue;
            // Records the session hasn't read are passed over, as they have no old values to
            // replace.
            if (Record *record = own->registeredObject(id))
                own->refresh(record, true);
        }
    } catch (const StoreError &) {
        // Unreadable now: the editor keeps what it read.
    }
}

void DocumentsModel::applyCleanup(const Deduplicator::Report &report)
{
    if (!m_session || m_session->isNew())
        return;
    // Maps the id of a removed copy to the one kept. A document that isn't in it was not merged
    // away and stays open as it is.
    const auto kept = report.replaced.constFind(m_session->document()->objectID());
    if (kept == report.replaced.constEnd())
        return;
    const bool edited = m_session->hasChanges();
    const QString name = nameOf(*m_session->document());
    reopen(*kept);
    if (edited) {
        setRemoteNotice(tr("%1 Was Merged").arg(name),
            tr("It was also made on another computer, and the two copies were combined into one. "
               "Your unsaved changes couldn't be kept."));
    }
}

// Holds one notice; a new one replaces the last, read or not.
void DocumentsModel::setRemoteNotice(const QString &title, const QString &text)
{
    m_remoteNotice = Notice {title, text};
    emit remoteNoticeChanged();
}

// ---------------------------------------------------------------- e-mail and reminders

void DocumentsModel::setEmailComposing(EmailComposing::Factory factory)
{
    m_emailComposing = std::move(factory);
}

void DocumentsModel::startEmail(Document &document, std::optional<ReminderDetails> reminder)
{
    if (!m_emailComposing)
        return;
    std::shared_ptr<EmailComposing> made
        = m_emailComposing(document, *business(), std::move(reminder));
    if (!made)
        return;
    // Set before the attachments are prepared, so the composition can show while they are still
    // being made.
    setComposition(made);
    // The task holds the composition, so one replaced or cancelled meanwhile finishes on its
    // own object.
    [](std::shared_ptr<EmailComposing> composition) -> QCoro::Task<> {
        // `composition` is a parameter and not a capture: a coroutine keeps its parameters in its
        // own frame, while captures would go with the lambda object at the end of this statement.
        co_await composition->prepareAttachments();
    }(std::move(made));
}

void DocumentsModel::email(const QUuid &id)
{
    if (Document *found = document(id))
        startEmail(*found, std::nullopt);
}

void DocumentsModel::emailOpenDocument()
{
    commitPendingEdit();
    if (!m_session || m_session->document()->kind() == DocumentKind::recurring || !canEmail())
        return;
    // The e-mail is made from the main context's record, so edits are saved first. When that
    // fails, nothing is composed, rather than sending an older state.
    if (m_session->hasChanges() && !save())
        return;
    email(m_session->document()->uuid());
}

void DocumentsModel::remind(const QUuid &id, const QDateTime &today)
{
    Document *found = document(id);
    if (!found || !Payments::canSendReminder(*found) || !canEmail())
        return;
    ReminderDetails details;
    details.level = found->nextReminderLevel();
    // The fee is worked out from what is due now and for the level about to be sent, not the last
    // one.
    details.fee = LateFees::lateFee(
        *business(), details.level, Payments::amountDueMinorUnits(*found), found->currencyCode());
    const QDateTime start = m_calendar.startOfDay(today);
    // At least one day: a setting of 0 gives tomorrow, and 14 on 3 March gives 17 March. If the
    // calendar can't work the day out, the date falls back to today.
    const int64_t days = std::max<int64_t>(business()->reminderPaymentDays(), 1);
    details.payBy = m_calendar.addingDays(days, start).value_or(start);
    startEmail(*found, details);
}

void DocumentsModel::remindOpenDocument()
{
    commitPendingEdit();
    if (!m_session || !canEmail())
        return;
    // remind() reads the main context as well, so the amount due there must include the edits.
    if (m_session->hasChanges() && !save())
        return;
    remind(m_session->document()->uuid(), m_clock());
}

QCoro::Task<bool> DocumentsModel::sendEmail()
{
    // Held here for the whole wait, since the member may be cleared or replaced by another
    // composition while the e-mail is handed off.
    const std::shared_ptr<EmailComposing> composition = m_composition;
    if (!composition || !composition->canSend())
        co_return false;
    const QPointer<DocumentsModel> self(this);
    try {
        co_await composition->handOff();
    } catch (const EmailComposing::Failure &failure) {
        // The failure goes to the composition, which stays open so that the user can try again.
        // Nothing is recorded as sent.
        composition->setFailure(failure.message());
        co_return false;
    }
    // Gone with the app: what the e-mail sent can no longer be recorded.
    if (!self)
        co_return false;
    self->recordSent(*composition);
    // Closes just the composition that was sent; one opened meanwhile stays.
    if (self->m_composition == composition)
        self->setComposition(nullptr);
    co_return true;
}

// Runs after the hand-off succeeded. A reminder is added to the document with its level, fee and
// date; other e-mails mark it as sent when the composition asks for that and the status still
// allows it.
void DocumentsModel::recordSent(const EmailComposing &composition)
{
    Document *found = document(composition.documentID());
    if (!found)
        return;
    const QDateTime now = m_clock();
    if (const std::optional<ReminderDetails> reminder = composition.reminder()) {
        // Through change(), so the open document gets the reminder in its session. The body runs
        // before change() returns, which makes the captures by reference valid.
        change(*found, [&reminder, &now](Document &reminded) {
            Payments::addReminder(reminded, reminder->level, reminder->fee, now, reminder->payBy);
        });
        return;
    }
    if (!composition.canMarkAsSent() || !composition.markAsSent()
        || !statusActions(*found).contains(StatusAction::markSent))
        return;
    // An open document is marked through its session and saved, so the editor shows the new
    // status. Others are changed in the main context.
    if (openCopy(found->uuid()))
        applyToOpenDocument(StatusAction::markSent);
    else
        ::apply(*found, StatusAction::markSent, now);
}

void DocumentsModel::cancelEmail()
{
    setComposition(nullptr);
}

void DocumentsModel::setComposition(std::shared_ptr<EmailComposing> composition)
{
    if (m_composition == composition)
        return;
    m_composition = std::move(composition);
    emit compositionChanged();
}

// ---------------------------------------------------------------- PDF export and preview

void DocumentsModel::setExporting(DocumentExporting *exporting)
{
    m_exporting = exporting;
}

void DocumentsModel::setPreviewPresenting(PreviewPresenting *presenting)
{
    m_previewPresenting = presenting;
}

void DocumentsModel::exportDocuments(const QSet<QUuid> &ids)
{
    if (!m_exporting)
        return;
    QList<const Document *> found;
    for (const QUuid &id : ids) {
        if (const Document *document = this->document(id))
            found.append(document);
    }
    if (found.isEmpty())
        return;
    // The set has no order, so the files are made in the order of the document numbers.
    const QCollator collator = LocalizedSort::standardCollator(QLocale());
    std::stable_sort(found.begin(), found.end(), [&collator](const Document *a, const Document *b) {
        return collator.compare(a->number(), b->number()) < 0;
    });
    QList<QUuid> order;
    for (const Document *document : std::as_const(found))
        order.append(document->uuid());
    // The lookups run while the export is under way: a document deleted by then gives null, and so
    // does the model once it is gone.
    const QPointer<DocumentsModel> model(this);
    exporting(this, m_exporting, std::move(order),
        {[model](
             const QUuid &id) -> const Document * { return model ? model->document(id) : nullptr; },
            [model]() -> const Business * {
                return model ? model->business() : nullptr;
            }});
}

void DocumentsModel::exportOpenDocument()
{
    commitPendingEdit();
    if (!m_exporting || !m_session || m_session->document()->kind() == DocumentKind::recurring)
        return;
    // Only the editor's copy will do, unsaved edits and all: once its session has closed,
    // what the user asked to export is gone. The business is the app's own, where the
    // file-name pattern and template settings are saved, as the preview's: refreshing the
    // session's copy counted as a change of the document, which the editor answered row by
    // row and the preview with another render.
    const QPointer<DocumentsModel> model(this);
    exporting(this, m_exporting, {m_session->document()->uuid()},
        {[model](const QUuid &id) -> const Document * {
             // Null once another document is open, so the export can't pick up the wrong one.
             return model ? model->openCopy(id) : nullptr;
         },
            [model]() -> const Business * {
                return model && model->m_session ? model->business() : nullptr;
            }});
}

// Parameters are taken by value, as the coroutine goes on after its caller has returned. `model`
// may become null during the wait, and a failure then has nobody to show it to.
QCoro::Task<> DocumentsModel::exporting(QPointer<DocumentsModel> model,
    DocumentExporting *exporter, QList<QUuid> ids, DocumentExporting::Lookup lookup)
{
    try {
        if (ids.size() == 1)
            co_await exporter->exportOne(ids.first(), std::move(lookup));
        else
            co_await exporter->exportMany(std::move(ids), std::move(lookup));
    } catch (const DocumentExporting::Failure &failure) {
        if (model)
            model->setExportFailure(failure.message());
    }
}

void DocumentsModel::quickLook(const QUuid &id)
{
    const Document *found = document(id);
    if (!found || !m_exporting || !m_previewPresenting)
        return;
    // Taken before any work, so that a later request wins over this one.
    const int64_t ticket = m_previewPresenting->request();
    previewing(this, m_exporting, found, business(), ticket);
}

// Makes the PDF and shows it. `ticket` was drawn in quickLook() and goes along to show(), which
// can so tell this request from a later one.
QCoro::Task<> DocumentsModel::previewing(QPointer<DocumentsModel> model,
    DocumentExporting *exporter, const Document *document, const Business *business,
    int64_t ticket)
{
    QString path;
    try {
        path = co_await exporter->temporaryFile(*document, *business);
    } catch (const DocumentExporting::Failure &failure) {
        if (model)
            model->setExportFailure(failure.message());
        co_return;
    }
    // The model may have gone while the file was being made, and nothing of it may be touched
    // then.
    if (!model)
        co_return;
    model->setQuickLookPath(path);
    // Looked at again after the wait, not relied on from the check in quickLook().
    if (model->m_previewPresenting)
        model->m_previewPresenting->show(path, ticket);
}

void DocumentsModel::setQuickLookPath(const QString &path)
{
    m_quickLookPath = path;
    emit quickLookPathChanged();
}

// ---------------------------------------------------------------- failures and notices

void DocumentsModel::setExportFailure(std::optional<QString> failure)
{
    m_exportFailure = std::move(failure);
    emit exportFailureChanged();
}

void DocumentsModel::clearExportFailure()
{
    setExportFailure(std::nullopt);
}

void DocumentsModel::clearRemoteNotice()
{
    m_remoteNotice.reset();
    emit remoteNoticeChanged();
}

#include "moc_DocumentsModel.cpp"
