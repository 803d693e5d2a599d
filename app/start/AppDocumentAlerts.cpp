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

#include <utility>

namespace {

AppDocumentAlerts::PaymentSheet &installedPaymentSheet()
{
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
    Q_ASSERT(documents);
    // The session counts too: the questions name the open document.
    for (const auto signal : {&DocumentsModel::pendingLeaveChanged,
             &DocumentsModel::saveFailureChanged, &DocumentsModel::recurringFailureChanged,
             &DocumentsModel::sessionChanged, &DocumentsModel::pendingUnpaidChanged,
             &DocumentsModel::pendingDeletionChanged,
             &DocumentsModel::paymentDraftChanged, &DocumentsModel::compositionChanged,
             &DocumentsModel::exportFailureChanged, &DocumentsModel::remoteNoticeChanged,
             &DocumentsModel::pendingDeletionChanged}) {
        connect(documents, signal, this, &AppDocumentAlerts::changed);
    }
}

QList<AppDocumentAlerts::Trigger> AppDocumentAlerts::alerts()
{
    const QPointer<AppDocumentAlerts> self(this);
    return {
        [self] { return self ? self->unsavedChanges() : std::nullopt; },
        [self] { return self ? self->quitQuestion() : std::nullopt; },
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
        const std::shared_ptr<EmailComposing> composition
            = documents ? documents->sharedComposition() : nullptr;
        if (!composition || !hasEmailSheet())
            return std::nullopt;
        const std::weak_ptr<EmailComposing> shown = composition;
        return DialogPresenter::PendingSheet {
            composition->id().toString(),
            [documents, shown](QWidget *parent) -> QDialog * {
                const std::shared_ptr<EmailComposing> held = shown.lock();
                if (!documents || !held)
                    return nullptr;
                return installedEmailSheet()(parent, held, documents);
            },
            // Only this sheet's own composition: a newer one keeps its sheet.
            [documents, shown] {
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
        if (document)
            pending.append(document);
    }
    const QPointer<DocumentsModel> documents = m_documents;
    const auto clear = [documents] {
        if (documents)
            documents->cancelDelete();
    };
    if (pending.isEmpty())
        return std::nullopt;
    // The list that asks: quotes have theirs, credit notes are listed with the invoices.
    DocumentKind listKind = pending.first()->kind();
    if (listKind == DocumentKind::creditNote)
        listKind = DocumentKind::invoice;
    using Role = PendingAlert::Button::Role;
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

void AppDocumentAlerts::askToQuit(QuitAnswer answer)
{
    if (m_documents)
        m_documents->commitPendingEdit();
    // Changes made since the disk lost part of the library are lost even when none is pending.
    if (!m_documents
        || (!savesLost(*m_documents) && !m_documents->hasUnsavedChanges() && saveLibrary())) {
        answer(true);
        return;
    }
    // A second request while the question is up replaces the first, which stays.
    if (m_quitAnswer)
        m_quitAnswer(false);
    m_quitAnswer = std::move(answer);
    emit changed();
}

void AppDocumentAlerts::answerQuit(bool mayQuit)
{
    if (const QuitAnswer answer = std::exchange(m_quitAnswer, {})) {
        emit changed();
        answer(mayQuit);
    }
}

bool AppDocumentAlerts::saveLibrary()
{
    m_libraryFailure.reset();
    Context *context = m_documents->context();
    if (!context->hasChanges())
        return true;
    try {
        context->save();
    } catch (const StoreError &error) {
        m_libraryFailure = error.message();
        return false;
    }
    return true;
}

std::optional<PendingAlert> AppDocumentAlerts::quitQuestion()
{
    if (!m_quitAnswer || !m_documents)
        return std::nullopt;
    const QPointer<AppDocumentAlerts> self(this);
    const auto quit = [self] {
        if (self)
            self->answerQuit(true);
    };
    const auto stay = [self] {
        if (self)
            self->answerQuit(false);
    };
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
            // A failed save keeps the app running and shows "Couldn't save".
            if (self)
                self->answerQuit(self->m_documents && self->m_documents->save());
        },
        [self] {
            if (!self)
                return;
            if (self->m_documents)
                self->m_documents->close();
            // What else is unsaved is asked about next, once this question has gone (its
            // dismissal must not answer for the next one).
            if (self->m_documents && !self->saveLibrary()) {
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
