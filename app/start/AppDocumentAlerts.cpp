/*
 * Turns the documents model's pending state into alerts and sheets, and settles whether the app
 * may quit. The triggers from alerts(), emailSheet() and paymentSheet() read the model when they
 * are called and answer nothing while nothing is pending; changed() is the cue to call them again.
 * A quit is held in m_quitAnswer from askToQuit() until answerQuit() takes it. While the store's
 * check holds a save back, m_checkEnded marks the wait and hides the quit question. The sheet
 * factories are shared by the whole process, and a sheet without one isn't offered.
 */
#include "app/start/AppDocumentAlerts.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "ui/models/commands/DocumentAlerts.h"
#include "ui/models/documents/DocumentMenu.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/documents/PaymentDraft.h"
#include "ui/models/documents/RecurringListModel.h"

#include <QTimer>

#include <chrono>
#include <utility>

namespace {

// A wait for the library's check shorter than this goes unsaid.
constexpr std::chrono::milliseconds checkWaitShownAfter {400};

AppDocumentAlerts::PaymentSheet &installedPaymentSheet()
{
    // Made empty on first use, so installing works whatever the order of static initialisation; it
    // stays empty, and hasPaymentSheet() false, until a factory is installed.
    static AppDocumentAlerts::PaymentSheet make;
    return make;
}

AppDocumentAlerts::EmailSheet &installedEmailSheet()
{
    static AppDocumentAlerts::EmailSheet make;
    return make;
}

// Whether the disk lost part of the library, so that nothing is saved until it is opened again.
bool savesLost(const DocumentsModel &documents)
{
    // A context without a store counts as not lost.
    const Store *store = documents.context()->store();
    return store && store->logState() == LogSync::State::lost;
}

std::optional<DocumentAlerts::OpenDocument> openDocument(const DocumentsModel &documents)
{
    const DocumentSession *session = documents.session();
    if (!session)
        return std::nullopt;
    return DocumentAlerts::OpenDocument {session->document()->kind(), session->document()->number()};
}

} // namespace

AppDocumentAlerts::AppDocumentAlerts(DocumentsModel *documents, QObject *parent)
    : QObject(parent)
    , m_documents(documents)
{
    // `documents` must not be null here; the methods below still check m_documents before they use
    // it.
    Q_ASSERT(documents);
    // The session counts too: the questions name the open document.
    for (const auto signal : {&DocumentsModel::pendingLeaveChanged,
             &DocumentsModel::saveFailureChanged, &DocumentsModel::recurringFailureChanged,
             &DocumentsModel::sessionChanged, &DocumentsModel::pendingUnpaidChanged,
             &DocumentsModel::pendingDeletionChanged,
             &DocumentsModel::paymentDraftChanged, &DocumentsModel::compositionChanged,
             &DocumentsModel::exportFailureChanged, &DocumentsModel::remoteNoticeChanged,
             &DocumentsModel::pendingDeletionChanged}) {
        // Signal to signal: changed() doesn't say what changed, so a listener has to ask every
        // trigger again.
        connect(documents, signal, this, &AppDocumentAlerts::changed);
    }
}

QList<AppDocumentAlerts::Trigger> AppDocumentAlerts::alerts()
{
    // The triggers may be called after this object is gone; they then answer that nothing is
    // pending.
    const QPointer<AppDocumentAlerts> self(this);
    return {
        [self] { return self ? self->unsavedChanges() : std::nullopt; },
        [self] { return self ? self->quitQuestion() : std::nullopt; },
        [self] { return self ? self->checkWait() : std::nullopt; },
        [self] { return self ? self->saveFailure() : std::nullopt; },
        [self] { return self ? self->unpaidQuestion() : std::nullopt; },
        [self] { return self ? self->recurringDeletion() : std::nullopt; },
        [self] { return self ? self->deleteQuestion() : std::nullopt; },
        [self] { return self ? self->recurringFailure() : std::nullopt; },
        [self] { return self ? self->exportFailure() : std::nullopt; },
        [self] { return self ? self->remoteNotice() : std::nullopt; },
    };
}

std::optional<PendingAlert> AppDocumentAlerts::exportFailure() const
{
    if (!m_documents || !m_documents->exportFailure())
        return std::nullopt;
    // The handler runs later, when the user has answered, so it holds a guarded pointer and does
    // nothing once the model is gone.
    const QPointer<DocumentsModel> documents = m_documents;
    return DocumentAlerts::exportFailure(*m_documents->exportFailure(), [documents] {
        if (documents)
            documents->clearExportFailure();
    });
}

std::optional<PendingAlert> AppDocumentAlerts::remoteNotice() const
{
    if (!m_documents || !m_documents->remoteNotice())
        return std::nullopt;
    const QPointer<DocumentsModel> documents = m_documents;
    const DocumentsModel::Notice &notice = *m_documents->remoteNotice();
    return DocumentAlerts::remoteNotice(notice.title, notice.text, [documents] {
        if (documents)
            documents->clearRemoteNotice();
    });
}

void AppDocumentAlerts::installEmailSheet(EmailSheet make)
{
    installedEmailSheet() = std::move(make);
}

bool AppDocumentAlerts::hasEmailSheet()
{
    return bool(installedEmailSheet());
}

DialogPresenter::SheetTrigger AppDocumentAlerts::emailSheet()
{
    return [documents = m_documents]() -> std::optional<DialogPresenter::PendingSheet> {
        // Held strongly only for this call; the closures below get a weak pointer, so an open
        // sheet's trigger doesn't keep a finished composition alive.
        const std::shared_ptr<EmailComposing> composition
            = documents ? documents->sharedComposition() : nullptr;
        if (!composition || !hasEmailSheet())
            return std::nullopt;
        const std::weak_ptr<EmailComposing> shown = composition;
        return DialogPresenter::PendingSheet {
            composition->id().toString(),
            [documents, shown](QWidget *parent) -> QDialog * {
                // Locked again because the composition can end between the trigger's answer and
                // the making of the sheet; null then means there is no dialog to show.
                const std::shared_ptr<EmailComposing> held = shown.lock();
                if (!documents || !held)
                    return nullptr;
                return installedEmailSheet()(parent, held, documents);
            },
            // Only this sheet's own composition: a newer one keeps its sheet.
            [documents, shown] {
                // The expired() test is needed: a composition that is gone and a model without one
                // would otherwise compare equal, as two null pointers.
                if (documents && !shown.expired()
                    && documents->sharedComposition() == shown.lock())
                    documents->cancelEmail();
            },
        };
    };
}

void AppDocumentAlerts::installPaymentSheet(PaymentSheet make)
{
    installedPaymentSheet() = std::move(make);
}

bool AppDocumentAlerts::hasPaymentSheet()
{
    return bool(installedPaymentSheet());
}

DialogPresenter::SheetTrigger AppDocumentAlerts::paymentSheet()
{
    return [documents = m_documents]() -> std::optional<DialogPresenter::PendingSheet> {
        PaymentDraft *draft = documents ? documents->paymentDraft() : nullptr;
        if (!draft || !hasPaymentSheet())
            return std::nullopt;
        // The closures keep the draft in two ways: guarded for making the sheet, which needs the
        // draft itself, and by ID for cancelling, which must still be able to compare when the
        // draft is gone.
        return DialogPresenter::PendingSheet {
            draft->id().toString(),
            [documents, draft = QPointer<PaymentDraft>(draft)](QWidget *parent) -> QDialog * {
                if (!documents || !draft)
                    return nullptr;
                return installedPaymentSheet()(parent, draft, documents);
            },
            // Only this sheet's own draft: a newer one keeps its sheet.
            [documents, id = draft->id()] {
                if (documents && documents->paymentDraft() && documents->paymentDraft()->id() == id)
                    documents->cancelPayment();
            },
        };
    };
}

std::optional<PendingAlert> AppDocumentAlerts::unpaidQuestion() const
{
    if (!m_documents || !m_documents->pendingUnpaid())
        return std::nullopt;
    const UnpaidConfirmation &pending = *m_documents->pendingUnpaid();
    const QPointer<DocumentsModel> documents = m_documents;
    // Passes two counts: three documents with five payments between them give markUnpaid(3, 5).
    return DocumentAlerts::markUnpaid(
        int(pending.ids.size()), int(pending.payments),
        [documents] {
            if (documents)
                documents->confirmUnpaid();
        },
        [documents] {
            if (documents)
                documents->cancelUnpaid();
        });
}

// Asks about invoices, quotes and credit notes. A single recurring template among the pending IDs
// makes it answer nothing; recurringDeletion() does the reverse, so the two never ask at the same
// time.
std::optional<PendingAlert> AppDocumentAlerts::deleteQuestion() const
{
    if (!m_documents || m_documents->pendingDeletion().isEmpty())
        return std::nullopt;
    QList<const Document *> pending;
    for (const QUuid &id : m_documents->pendingDeletion()) {
        const Document *document = m_documents->document(id);
        // Templates are the recurring list's to ask about.
        if (document && document->kind() == DocumentKind::recurring)
            return std::nullopt;
        // An ID that no longer names a document is left out, so the title and the button's count
        // cover only what is still there.
        if (document)
            pending.append(document);
    }
    const QPointer<DocumentsModel> documents = m_documents;
    const auto clear = [documents] {
        if (documents)
            documents->cancelDelete();
    };
    // Must come before first() below, which needs a non-empty list: every pending document may
    // have gone meanwhile.
    if (pending.isEmpty())
        return std::nullopt;
    // The list that asks: quotes have theirs, credit notes are listed with the invoices.
    DocumentKind listKind = pending.first()->kind();
    // The first document decides: a credit note followed by an invoice gives the invoice list's
    // wording.
    if (listKind == DocumentKind::creditNote)
        listKind = DocumentKind::invoice;
    using Role = PendingAlert::Button::Role;
    // Built from all pending IDs, not from the documents found, so the alert keeps its ID when one
    // of them disappears; two documents A and B give "pendingDeletion:A,B".
    QStringList ids;
    for (const QUuid &id : m_documents->pendingDeletion())
        ids.append(id.toString(QUuid::WithoutBraces));
    return PendingAlert {
        QStringLiteral("pendingDeletion:") + ids.join(u','),
        DocumentMenu::deleteTitle(pending, listKind),
        DocumentMenu::deleteMessage(),
        {
            {DocumentMenu::deleteButton(pending.size()), Role::destructive,
                [documents] {
                    if (documents)
                        documents->confirmDelete();
                }},
            {tr("Cancel"), Role::cancel, clear},
        },
        clear,
    };
}

std::optional<PendingAlert> AppDocumentAlerts::unsavedChanges() const
{
    if (!m_documents || !m_documents->hasPendingLeave())
        return std::nullopt;
    const QPointer<DocumentsModel> documents = m_documents;
    return DocumentAlerts::unsavedChanges(
        openDocument(*m_documents),
        [documents](bool save) {
            if (documents)
                documents->resolvePendingLeave(save);
        },
        [documents] {
            if (documents)
                documents->cancelPendingLeave();
        });
}

// Answers true at once when nothing is left unsaved; otherwise keeps `answer` and either waits for
// the store's check or lets quitQuestion() ask. The answer may therefore come much later, and
// comes as false if another request replaces this one.
void AppDocumentAlerts::askToQuit(QuitAnswer answer)
{
    // First, so that an edit still in a field counts in hasUnsavedChanges() below.
    if (m_documents)
        m_documents->commitPendingEdit();
    // Changes made since the disk lost part of the library are lost even when none is pending.
    const bool lost = m_documents && savesLost(*m_documents);
    // The library is saved here only when the open document has no unsaved changes of its own;
    // with some, the user is asked before anything is written. A missing model also yields
    // `failed`, but the next test lets that quit through.
    const Saved saved = !m_documents || lost || m_documents->hasUnsavedChanges() ? Saved::failed
                                                                                 : saveLibrary();
    if (!m_documents || saved == Saved::yes) {
        answer(true);
        return;
    }
    // A second request while the question is up replaces the first, which stays.
    if (m_quitAnswer)
        m_quitAnswer(false);
    // A wait begun for the earlier request would otherwise run its continuation against the new
    // answer.
    stopWaiting();
    m_quitAnswer = std::move(answer);
    if (saved == Saved::heldBack) {
        // Saved once the check lets go, then asked again: nothing unsaved quits at once.
        const QPointer<AppDocumentAlerts> self(this);
        // The answer is taken out of m_quitAnswer before the call, or askToQuit() would take it
        // for an earlier request and refuse it.
        afterCheck([self] {
            if (self && self->m_quitAnswer)
                self->askToQuit(std::exchange(self->m_quitAnswer, {}));
        });
        return;
    }
    emit changed();
}

// Tells a save that only has to wait from one that failed: the store is still checking and the
// model has recorded no save failure. Meant to be asked right after a save returned false.
bool AppDocumentAlerts::isHeldBack() const
{
    const Store *store = m_documents ? m_documents->context()->store() : nullptr;
    return store && store->isChecking() && !m_documents->saveFailure();
}

// Runs `then` once the store's check ends, or at once, before returning, when no check is running.
// There is one wait at a time: a second call drops the first one's continuation.
void AppDocumentAlerts::afterCheck(std::function<void()> then)
{
    Store *const store = m_documents ? m_documents->context()->store() : nullptr;
    if (!store || !store->isChecking()) {
        then();
        return;
    }
    disconnect(m_checkEnded);
    // After the autosaver's own answer to the same signal: the changes it holds are saved first.
    m_checkEnded = connect(store, &Store::checkEnded, this, [this, then = std::move(then)] {
        // Before `then`, which may start a new wait or need the quit question, and that stays
        // hidden while m_checkEnded is set.
        stopWaiting();
        then();
    });
    const QPointer<AppDocumentAlerts> self(this);
    // A check that ends after 250 ms has cleared m_checkEnded by the time this fires at 400 ms, so
    // no waiting message flashes up.
    QTimer::singleShot(checkWaitShownAfter, this, [self] {
        if (!self || !self->m_checkEnded)
            return;
        self->m_waitShown = true;
        emit self->changed();
    });
    // Takes the quit question down, since quitQuestion() answers nothing from now on.
    emit changed();
}

void AppDocumentAlerts::stopWaiting()
{
    // Returns without a signal when nothing was waiting, so callers may call it at any time.
    if (!m_checkEnded && !m_waitShown)
        return;
    disconnect(m_checkEnded);
    m_checkEnded = {};
    m_waitShown = false;
    emit changed();
}

std::optional<PendingAlert> AppDocumentAlerts::checkWait()
{
    if (!m_waitShown || !m_checkEnded)
        return std::nullopt;
    const QPointer<AppDocumentAlerts> self(this);
    return DocumentAlerts::quitAfterCheck([self] {
        // Once the check has ended, the quit is decided by the continuation, and the message's
        // going away must not refuse it.
        if (!self || !self->m_checkEnded)
            return;
        self->stopWaiting();
        // The changes are saved once the check ends all the same.
        self->answerQuit(false);
    });
}

void AppDocumentAlerts::answerQuit(bool mayQuit)
{
    // Emptied before anyone is told: the question is gone when changed() arrives, and a handler
    // that runs a second time finds no answer to give.
    if (const QuitAnswer answer = std::exchange(m_quitAnswer, {})) {
        emit changed();
        answer(mayQuit);
    }
}

// Saves what the context holds apart from the open document's own question. Needs m_documents.
// Only a real failure leaves its text in m_libraryFailure for quitQuestion(); a save held back by
// the check isn't one and is tried again later.
AppDocumentAlerts::Saved AppDocumentAlerts::saveLibrary()
{
    m_libraryFailure.reset();
    Context *context = m_documents->context();
    if (!context->hasChanges())
        return Saved::yes;
    try {
        context->save();
    } catch (const StoreError &error) {
        const Store *store = context->store();
        if (store && store->heldBack(error))
            return Saved::heldBack;
        m_libraryFailure = error.message();
        return Saved::failed;
    }
    return Saved::yes;
}

// Chooses the question from the state at each call, in this order: saves lost, only the library
// unsaved, the open document unsaved. The same pending quit can thus move from one question to the
// next.
std::optional<PendingAlert> AppDocumentAlerts::quitQuestion()
{
    if (!m_quitAnswer || !m_documents || m_checkEnded)
        return std::nullopt;
    const QPointer<AppDocumentAlerts> self(this);
    const auto quit = [self] {
        if (self)
            self->answerQuit(true);
    };
    const auto stay = [self] {
        // A quit that waits for the library's check was answered: the question's going away
        // doesn't take that back.
        if (self && !self->m_checkEnded)
            self->answerQuit(false);
    };
    // Comes first because no save can succeed in this state, so a question offering to save would
    // be pointless. The document is named only if it has changes itself.
    if (savesLost(*m_documents)) {
        return DocumentAlerts::quitWithUnsavableChanges(
            m_documents->hasUnsavedChanges() ? openDocument(*m_documents) : std::nullopt, quit,
            stay);
    }
    if (!m_documents->hasUnsavedChanges())
        return DocumentAlerts::quitWithUnsavedLibrary(
            m_libraryFailure.value_or(QString()), quit, stay);
    return DocumentAlerts::quitWithUnsavedChanges(
        openDocument(*m_documents),
        [self] {
            if (!self)
                return;
            // A failed save keeps the app running and shows "Couldn't save"; one the
            // library's check holds back is made once the check ends, and the quit goes on.
            const bool saved = self->m_documents && self->m_documents->save();
            if (!saved && self->isHeldBack()) {
                self->afterCheck([self] {
                    // Saves again, as the first attempt wrote nothing; this second result decides
                    // whether the app quits.
                    if (self)
                        self->answerQuit(self->m_documents && self->m_documents->save());
                });
                return;
            }
            self->answerQuit(saved);
        },
        [self] {
            if (!self)
                return;
            if (self->m_documents)
                self->m_documents->close();
            // What else is unsaved is asked about next, once this question has gone (its
            // dismissal must not answer for the next one); a save the library's check holds
            // back is made once it ends.
            const Saved saved = self->m_documents ? self->saveLibrary() : Saved::yes;
            if (saved == Saved::heldBack) {
                self->afterCheck([self] {
                    if (self && self->m_quitAnswer)
                        self->askToQuit(std::exchange(self->m_quitAnswer, {}));
                });
                return;
            }
            if (saved == Saved::failed) {
                // The answer travels with the timer, so m_quitAnswer is empty while this question
                // is dismissed and `stay` finds nothing to refuse. The next turn of the event loop
                // puts it back, and changed() brings up the next question.
                QTimer::singleShot(0, self,
                    [self, answer = std::exchange(self->m_quitAnswer, {})]() mutable {
                        if (!self)
                            return;
                        self->m_quitAnswer = std::move(answer);
                        emit self->changed();
                    });
                return;
            }
            self->answerQuit(true);
        },
        stay);
}

std::optional<PendingAlert> AppDocumentAlerts::saveFailure() const
{
    if (!m_documents || !m_documents->saveFailure())
        return std::nullopt;
    const QPointer<DocumentsModel> documents = m_documents;
    auto clear = [documents] {
        if (documents)
            documents->clearSaveFailure();
    };
    // Damage has its own alert, which doesn't carry the model's failure text.
    if (m_documents->saveFailureIsDamage())
        return DocumentAlerts::damagedSave(std::move(clear));
    return DocumentAlerts::saveFailure(*m_documents->saveFailure(), std::move(clear));
}

std::optional<PendingAlert> AppDocumentAlerts::recurringFailure() const
{
    if (!m_documents || !m_documents->recurringFailure())
        return std::nullopt;
    const QPointer<DocumentsModel> documents = m_documents;
    return DocumentAlerts::recurringFailure(*m_documents->recurringFailure(), [documents] {
        if (documents)
            documents->clearRecurringFailure();
    });
}

// The recurring list's counterpart of deleteQuestion(): it asks only when every pending document
// that still exists is a template.
std::optional<PendingAlert> AppDocumentAlerts::recurringDeletion() const
{
    if (!m_documents || m_documents->pendingDeletion().isEmpty())
        return std::nullopt;
    QList<Document *> templates;
    for (const QUuid &id : m_documents->pendingDeletion()) {
        Document *document = m_documents->document(id);
        // Gone elsewhere meanwhile: the question is about the others.
        if (!document)
            continue;
        if (document->kind() != DocumentKind::recurring)
            return std::nullopt;
        templates.append(document);
    }
    if (templates.isEmpty())
        return std::nullopt;
    const QPointer<DocumentsModel> documents = m_documents;
    return DocumentAlerts::deleteRecurring(
        RecurringListModel::deleteTitle(templates),
        [documents] {
            if (documents)
                documents->confirmDelete();
        },
        [documents] {
            if (documents)
                documents->cancelDelete();
        });
}

#include "moc_AppDocumentAlerts.cpp"
