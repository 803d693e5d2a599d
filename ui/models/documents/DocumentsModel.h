#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentRow.h"
#include "core/documents/DocumentSort.h"
#include "core/documents/PreparedRows.h"
#include "core/documents/StatusAction.h"
#include "core/documents/TimeInvoicing.h"
#include "core/model/DocumentKind.h"
#include "core/model/SearchText.h"
#include "core/model/TextPresetKind.h"
#include "core/store/ObjectID.h"
#include "core/sync/Deduplicator.h"
#include "core/sync/RemoteChanges.h"
#include "ui/models/documents/DocumentExporting.h"
#include "ui/models/documents/EmailComposing.h"
#include "ui/models/documents/UnpaidConfirmation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class Business;
class Client;
class Context;
struct ObjectChanges;
class DelayTimer;
class Document;
class DocumentSession;
class LineItem;
class Navigator;
class Payment;
class PaymentDraft;
class PreviewPresenting;
class Reminder;
class SavedView;

// The one object through which the document lists, the editor, the menu commands and the
// app's other entry points reach documents. It keeps what the list screens and the editor
// show (selection, search, sort order, filters, pending questions, failures, focus requests)
// and owns the one open editing session. Every path that would replace or close the open
// document passes the unsaved-changes guard, requestClose().
//
// Failures of the store and refused saves never leave the model: they become the text of
// saveFailure or recurringFailure. Main thread only.
class DocumentsModel final : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("core/documents/DocumentSession.h")
    Q_MOC_INCLUDE("ui/models/documents/PaymentDraft.h")
    Q_PROPERTY(QSet<QUuid> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString appliedSearchText READ appliedSearchText NOTIFY appliedSearchTextChanged)
    Q_PROPERTY(QList<DocumentSort> sortOrder READ sortOrder WRITE setSortOrder NOTIFY
            sortOrderChanged)
    Q_PROPERTY(DocumentSession *session READ session NOTIFY sessionChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY hasUnsavedChangesChanged)
    Q_PROPERTY(bool hasPendingLeave READ hasPendingLeave NOTIFY pendingLeaveChanged)
    Q_PROPERTY(QString saveFailure READ saveFailureText NOTIFY saveFailureChanged)
    Q_PROPERTY(qint64 focusRequest READ focusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(QUuid focusTarget READ focusTargetID NOTIFY focusTargetChanged)
    Q_PROPERTY(DocumentFilter invoiceFilter READ invoiceFilter NOTIFY invoiceFilterChanged)
    Q_PROPERTY(DocumentFilter quoteFilter READ quoteFilter NOTIFY quoteFilterChanged)
    Q_PROPERTY(bool showsPreview READ showsPreview WRITE setShowsPreview NOTIFY showsPreviewChanged)
    Q_PROPERTY(QString exportFailure READ exportFailureText NOTIFY exportFailureChanged)
    Q_PROPERTY(QList<QUuid> madeByRecurring READ madeByRecurring WRITE setMadeByRecurring NOTIFY
            madeByRecurringChanged)
    Q_PROPERTY(QString recurringFailure READ recurringFailureText NOTIFY recurringFailureChanged)
    Q_PROPERTY(qint64 catalogRequest READ catalogRequest NOTIFY catalogRequestChanged)
    Q_PROPERTY(QString remoteNoticeTitle READ remoteNoticeTitle NOTIFY remoteNoticeChanged)
    Q_PROPERTY(QList<QUuid> pendingDeletion READ pendingDeletion NOTIFY pendingDeletionChanged)
    Q_PROPERTY(bool hasPendingUnpaid READ hasPendingUnpaid NOTIFY pendingUnpaidChanged)
    Q_PROPERTY(PaymentDraft *paymentDraft READ paymentDraft NOTIFY paymentDraftChanged)
    Q_PROPERTY(EmailComposing *composition READ composition NOTIFY compositionChanged)
    Q_PROPERTY(QString quickLookPath READ quickLookPath NOTIFY quickLookPathChanged)

public:
    using Clock = std::function<QDateTime()>;
    using Action = std::function<void()>;

    // A notice after a change from elsewhere touched the open document.
    struct Notice
    {
        QString title;
        QString text;

        bool operator==(const Notice &) const = default;
    };

    static constexpr std::chrono::milliseconds searchDelay {250};
    // Occurrences one recurring run makes at most; a longer backlog is caught up later.
    static constexpr int64_t recurringLimit = 60;

    // `context` (the store's main context) and `business` (a record of it) must outlive the
    // model, and the model's session lives in a child of `context`, so destroy the model
    // first. `navigator` may be null or go away. `clock` gives now, `calendar` cuts days and
    // `timer` waits out the search's quiet period. Nothing is fetched here.
    DocumentsModel(Context *context, Business *business, Navigator *navigator, Clock clock,
        DayCalendar calendar, std::unique_ptr<DelayTimer> timer, QObject *parent = nullptr);
    ~DocumentsModel() override;

    [[nodiscard]] Context *context() const { return m_context; }
    // The business of the context: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business() const;
    [[nodiscard]] Navigator *navigator() const;
    [[nodiscard]] const DayCalendar &calendar() const { return m_calendar; }
    [[nodiscard]] QDateTime now() const { return m_clock(); }

    // ---- The open document

    [[nodiscard]] DocumentSession *session() const { return m_session.get(); }
    // The open session's hasChanges(); false with nothing open. A new document that was
    // never saved always counts as changed.
    [[nodiscard]] bool hasUnsavedChanges() const;

    // Makes a session over `document` (a record of the main context) the open one and selects
    // it. Asks nothing: callers pass the guard first.
    void open(const Document &document);
    // A new document of `kind` for `client` (any context, or none) as the open one, the
    // list search cleared and its first line focused; the selection stays. Neither asks nor
    // switches the section: callers pass the guard and move first. When the store or the
    // numbering fails nothing opens, saveFailure says why and the result is null.
    DocumentSession *newDocument(DocumentKind kind, const Client *client = nullptr);
    // Discards the open document's unsaved changes and closes it; harmless with nothing open.
    void close();
    // Saves the open document (true with nothing open). A failure keeps the document open
    // with its changes, leaves the selection and sets saveFailure. Saving a recurring template
    // runs the due recurring invoices.
    bool save();

    // The unsaved-changes guard. With unsaved changes, parks "close, then `then`" until
    // resolvePendingLeave() (a later request replaces a parked one); otherwise closes and
    // runs `then` at once. A new document nobody changed since it opened is discarded
    // without a question, its reserved number with it.
    void requestClose(Action then = {});
    [[nodiscard]] bool hasPendingLeave() const { return bool(m_pendingLeave); }
    // The answer to the unsaved-changes question. A failed save drops the parked action.
    void resolvePendingLeave(bool save);
    // Cancel: drops the parked action.
    void cancelPendingLeave();

    // Runs `body` on the open session's copy of `document` and saves the session, or, when
    // the document isn't the open one, on `document` itself, leaving the writing to the
    // autosaver.
    void change(Document &document, const std::function<void(Document &)> &body);

    // Stores `text` as a new preset of `kind` in the main context and saves it at once, apart
    // from the open document. When the save fails, saveFailure says why and the preset stays
    // for the autosaver.
    void savePreset(TextPresetKind kind, const QString &text);

    [[nodiscard]] const std::optional<QString> &saveFailure() const { return m_saveFailure; }
    [[nodiscard]] QString saveFailureText() const { return m_saveFailure.value_or(QString()); }
    // Whether the save failed because the library is damaged (the store refuses saves).
    [[nodiscard]] bool saveFailureIsDamage() const { return m_saveFailureIsDamage; }
    void clearSaveFailure();
    // Runs `edit`, a change of the open document that the user asked for. When the store
    // fails underneath it, saveFailure says why and the result is false; the session's edits
    // read the store before they change anything, so the document stays as it was.
    bool tryEdit(const std::function<void()> &edit);

    // ---- New and derived documents
    //
    // Each passes the guard itself, then shows the new document's section (through the
    // navigator, when there is one), makes it the open one and clears the list search. The
    // step parked behind the guard holds ids, not records, so a client or document deleted
    // while the question was up makes it start nothing. A failing store or numbering sets
    // saveFailure.

    // A new invoice for `client` (a record of the main context) with lines made from tracked
    // time in place of the blank first line; its first line is focused.
    void newInvoice(const Client &client, const QList<TimeInvoicing::Line> &timeLines);
    // A draft copy of the same kind and client.
    void duplicate(const Document &document);
    void convertToInvoice(const Document &quote);
    void createCreditNote(const Document &invoice);
    // Opens and selects another saved document.
    void openRelated(const Document &document);

    // ---- Deletion

    // Documents waiting for the delete confirmation, by number as the file manager sorts
    // names ("INV-9" before "INV-10").
    [[nodiscard]] const QList<QUuid> &pendingDeletion() const { return m_pendingDeletion; }
    // Ids without a document are left out.
    void requestDelete(const QSet<QUuid> &ids);
    // Deletes the pending documents from the main context (the autosaver writes), releases
    // the time billed on them and takes them out of the selection. The open session is not
    // touched.
    void confirmDelete();
    void cancelDelete();

    // ---- Status changes

    // A mark-unpaid that would remove recorded payments, waiting for the user's answer.
    [[nodiscard]] const std::optional<UnpaidConfirmation> &pendingUnpaid() const
    {
        return m_pendingUnpaid;
    }
    [[nodiscard]] bool hasPendingUnpaid() const { return m_pendingUnpaid.has_value(); }
    // Applies to the open session and saves it (true with nothing open). Marking unpaid
    // asks first when payments would go.
    void applyToOpenDocument(StatusAction action);
    // Applies to the listed documents that offer the action, leaving the writing to the
    // autosaver. Marking unpaid asks first when any of them has payments.
    void apply(StatusAction action, const QSet<QUuid> &ids);
    // The answer "Mark as Unpaid". An answer about the open document applies only while the
    // open document is still one it asked about; otherwise it is dropped, so a document
    // opened while the question was up keeps its payments.
    void confirmUnpaid();
    void cancelUnpaid();

    // ---- Payments

    // The payment the record-payment sheet edits; owned by the model.
    [[nodiscard]] PaymentDraft *paymentDraft() const { return m_paymentDraft.get(); }
    // A draft for the document (the open session's copy when it is the open one) on the
    // start of `today`'s day. Nothing for documents that take no payments, unknown ids and an
    // open document that was never saved.
    void recordPayment(const QUuid &id, const QDateTime &today);
    void recordPaymentForOpenDocument();
    // Records the draft through change(); false, keeping the draft, when its amount is below
    // 1 or its document is not in the main context.
    bool confirmPayment();
    void cancelPayment();
    // Only records of the open session's document are deleted; the session is saved.
    void deletePayment(Payment *payment);
    void deleteReminder(Reminder *reminder);

    // ---- Recurring templates

    // Makes the template's invoice for `today` at once (a paused template too; an ended one
    // makes none), saving the open template first, and shows it behind the guard. A failure
    // sets recurringFailure. The invoice made, or null.
    Document *createInvoiceNow(const QUuid &templateID, const QDateTime &today);
    // Pauses or resumes a template: the open one is saved, a listed one left to the autosaver.
    void togglePause(const QUuid &templateID);

    // ---- Changes from elsewhere
    //
    // Both act only on a saved open document: it is left alone, refreshed keeping the user's
    // edits, reopened from the main context or closed, with remoteNotice saying what edits
    // were lost. A parked unsaved-changes step stays parked. The records any open editor reads
    // without owning them (clients, catalog items, projects, rates, the business) are read
    // again where another computer changed them, the editor's own edits kept.

    // After changes of another computer or an assistant tool were merged into the main context.
    void applyRemoteChanges(const RemoteChanges::Batch &batch);
    // After records made twice were merged: an open duplicate gives way to the kept record.
    void applyCleanup(const Deduplicator::Report &report);
    // While the user's removal of the sample data runs, the uuids of its documents (empty
    // otherwise): an open one that goes says so instead of "deleted elsewhere".
    void setRemovingSampleData(const QList<QUuid> &documents);

    // ---- E-mail and reminders

    // Installed by the e-mail screen; without it nothing is composed and canEmail() is false.
    void setEmailComposing(EmailComposing::Factory factory);
    [[nodiscard]] bool canEmail() const { return bool(m_emailComposing); }
    // The e-mail the sheet shows, shared with its preparation.
    [[nodiscard]] EmailComposing *composition() const { return m_composition.get(); }
    [[nodiscard]] const std::shared_ptr<EmailComposing> &sharedComposition() const
    {
        return m_composition;
    }
    // An e-mail of the saved document; its attachments are made in the background.
    void email(const QUuid &id);
    // Saves the open document first (a failure stops here); nothing for a template.
    void emailOpenDocument();
    // A payment reminder for a sent invoice that still owes: the next level, its late fee and
    // pay-by the start of `today`'s day plus the business's reminder days (at least one).
    void remind(const QUuid &id, const QDateTime &today);
    void remindOpenDocument();
    // Hands the e-mail to the user's email app. Only once that succeeded is a reminder
    // recorded, or the document marked sent when asked, and the composition cleared; a
    // failure stays in the composition. False when nothing went.
    QCoro::Task<bool> sendEmail();
    void cancelEmail();

    // ---- PDF export and preview
    //
    // Both are installed by the window and must outlive the model's use of them; without an
    // exporter nothing is exported or previewed, without a presenter nothing is previewed.

    void setExporting(DocumentExporting *exporting);
    void setPreviewPresenting(PreviewPresenting *presenting);
    [[nodiscard]] bool canExport() const { return m_exporting != nullptr; }
    // The preview window, for the lists' Space key; null until the window installs one.
    [[nodiscard]] PreviewPresenting *previewPresenting() const { return m_previewPresenting; }
    // The saved documents, in number order as the file manager sorts names; one goes through
    // a save dialog, several into a folder. A failure sets exportFailure; cancelling is none.
    void exportDocuments(const QSet<QUuid> &ids);
    // The open document as the editor shows it, unsaved edits included, with the business as
    // saved meanwhile; nothing is saved. Nothing for a template.
    void exportOpenDocument();
    // The saved document in the preview; of overlapping previews only the last requested
    // shows.
    void quickLook(const QUuid &id);
    // The temporary PDF of the preview made last.
    [[nodiscard]] const QString &quickLookPath() const { return m_quickLookPath; }

    // ---- Editor focus and requests

    // The editor's hook that finishes the edit of its focused field; it ends with `owner`.
    void setPendingEditCommit(QObject *owner, Action commit);
    // Runs the hook, so that what is still being typed counts before a command reads, saves
    // or leaves the open document. Every such command of this model runs it first.
    void commitPendingEdit();

    // The line whose field last had keyboard focus, looked up in the open session; null when
    // nothing is open, none was set, or the line was deleted.
    [[nodiscard]] LineItem *focusedLine() const;
    void setFocusedLine(const LineItem *line);
    [[nodiscard]] qint64 focusRequest() const { return m_focusRequest; }
    [[nodiscard]] const std::optional<QUuid> &focusTarget() const { return m_focusTarget; }
    [[nodiscard]] QUuid focusTargetID() const { return m_focusTarget.value_or(QUuid()); }
    // Asks the editor to focus the line's title (none: still raises the request).
    void focus(const LineItem *line);
    // A new empty top-level line after the focused line (after its parent for a sub-line),
    // focused. Nothing with nothing open.
    void addItem();
    [[nodiscard]] qint64 catalogRequest() const { return m_catalogRequest; }
    void requestCatalog();

    [[nodiscard]] bool showsPreview() const { return m_showsPreview; }
    void setShowsPreview(bool shows);

    // ---- Lists

    [[nodiscard]] const QSet<QUuid> &selection() const { return m_selection; }
    void setSelection(const QSet<QUuid> &selection);

    [[nodiscard]] const QString &searchText() const { return m_searchText; }
    // Stores the text; the search in force follows after the quiet period, or at once when
    // the text is empty (cancelling a search still waiting).
    void setSearchText(const QString &text);
    [[nodiscard]] const QString &appliedSearchText() const { return m_appliedSearchText; }

    [[nodiscard]] const QList<DocumentSort> &sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QList<DocumentSort> &order);

    // The quote list has its own filter; every other list shares the invoices' one.
    [[nodiscard]] const DocumentFilter &invoiceFilter() const { return m_invoiceFilter; }
    [[nodiscard]] const DocumentFilter &quoteFilter() const { return m_quoteFilter; }
    [[nodiscard]] const DocumentFilter &filter(DocumentKind listKind) const;
    void setFilter(const DocumentFilter &filter, DocumentKind listKind);

    // The document in the main context, or null (also when the fetch fails).
    [[nodiscard]] Document *document(const QUuid &id) const;
    // Every document of the kinds, in store order; nothing when the fetch fails.
    [[nodiscard]] QList<Document *> documents(const QList<DocumentKind> &kinds) const;
    // The same as rows for lists that only display; nothing when the fetch fails.
    [[nodiscard]] QList<DocumentRow> rows(const QList<DocumentKind> &kinds) const;
    // Reads the rows of `kinds` ahead on a thread of their own over a reader of the saved
    // library: the first rows(kinds) then takes them instead of reading the store, as long
    // as nothing they show changed meanwhile (PreparedRows). `read` runs once the read ended.
    // Rows of other kinds read ahead stay; `form` is how they wait (PreparedRows::Form).
    void prepareRows(const QList<DocumentKind> &kinds, BackgroundRead::Opener open,
        std::function<void()> read = {}, PreparedRows::Form form = PreparedRows::Form::whole);
    // The same again through the reader prepareRows() was given, for a list that must read
    // everything anew (another writer saved a great many documents); rows read ahead before and
    // not taken yet are dropped. False, and nothing begins, without that reader, while the
    // context has unsaved changes (which a reader wouldn't see) or while rows read ahead before
    // are still being read.
    bool readRowsAhead(const QList<DocumentKind> &kinds, std::function<void()> read);
    // Only the rows of those documents; nothing when the fetch fails.
    [[nodiscard]] std::optional<QList<DocumentRow>> rows(
        const QList<DocumentKind> &kinds, const DocumentRow::Some &only) const;
    // The rows a list shows: those passing its filter on `today` and every word of the
    // applied search, in the sort order.
    [[nodiscard]] QList<DocumentRow> visible(
        const QList<DocumentRow> &rows, DocumentKind listKind, const QDateTime &today) const;
    // The same as positions in `rows`, so that a list that keeps the rows copies none.
    [[nodiscard]] std::vector<qsizetype> visiblePositions(
        const QList<DocumentRow> &rows, DocumentKind listKind, const QDateTime &today) const;
    // The same in two steps, for a list that keeps the first: the positions passing the list's
    // filter, in the sort order, and of those the ones holding every word of the applied
    // search, in their order.
    [[nodiscard]] std::vector<qsizetype> filteredPositions(
        const QList<DocumentRow> &rows, DocumentKind listKind, const QDateTime &today) const;
    [[nodiscard]] std::vector<qsizetype> searchedPositions(
        const QList<DocumentRow> &rows, const std::vector<qsizetype> &positions) const;

    // Stores the list's current filter as a new saved view, last in its list (the
    // autosaver writes it).
    SavedView *saveView(const QString &name, DocumentKind listKind);
    void deleteView(SavedView *view);

    // ---- Recurring invoices

    // Makes every invoice due by `today` (at most recurringLimit) and notes them in
    // madeByRecurring. A failure sets recurringFailure and gives nothing; invoices made
    // before it stay made but are not noted.
    QList<Document *> runRecurring(const QDateTime &today);
    [[nodiscard]] const QList<QUuid> &madeByRecurring() const { return m_madeByRecurring; }
    void setMadeByRecurring(const QList<QUuid> &ids);
    [[nodiscard]] const std::optional<QString> &recurringFailure() const
    {
        return m_recurringFailure;
    }
    [[nodiscard]] QString recurringFailureText() const
    {
        return m_recurringFailure.value_or(QString());
    }
    void clearRecurringFailure();

    // ---- Failures of export and notices of changes from elsewhere

    [[nodiscard]] const std::optional<QString> &exportFailure() const { return m_exportFailure; }
    [[nodiscard]] QString exportFailureText() const { return m_exportFailure.value_or(QString()); }
    void clearExportFailure();
    // A PDF made outside an export (for a row dragged out of a list) couldn't be made: the
    // user learns why as from a failed export.
    void reportExportFailure(const QString &message) { setExportFailure(message); }
    [[nodiscard]] const std::optional<Notice> &remoteNotice() const { return m_remoteNotice; }
    [[nodiscard]] QString remoteNoticeTitle() const
    {
        return m_remoteNotice ? m_remoteNotice->title : QString();
    }
    void clearRemoteNotice();

signals:
    void selectionChanged();
    void searchTextChanged();
    void appliedSearchTextChanged();
    void sortOrderChanged();
    void sessionChanged();
    void hasUnsavedChangesChanged();
    void pendingLeaveChanged();
    void saveFailureChanged();
    void focusedLineChanged();
    void focusRequestChanged();
    void focusTargetChanged();
    void invoiceFilterChanged();
    void quoteFilterChanged();
    void showsPreviewChanged();
    void exportFailureChanged();
    void madeByRecurringChanged();
    void recurringFailureChanged();
    void catalogRequestChanged();
    void remoteNoticeChanged();
    void pendingDeletionChanged();
    void pendingUnpaidChanged();
    void paymentDraftChanged();
    void compositionChanged();
    void quickLookPathChanged();

private:
    using Maker = std::function<std::unique_ptr<DocumentSession>(const Document &, const QDateTime &)>;

    // Shows the section of documents of `kind` when a navigator is there.
    void showSection(DocumentKind kind);
    // Passes the guard, then opens what `maker` derives from the saved document `id`.
    void derive(const QUuid &id, Maker maker);
    void setPendingDeletion(QList<QUuid> ids);
    // Clears a pending deletion once none of its documents exists any more.
    void dropVanishedDeletion(const ObjectChanges &changes);
    // A deletion in the main context reaches the open session: its own document closes with
    // a notice; a client or project it links loses the link, with a notice.
    void followDeletions(const ObjectChanges &changes);
    // A change of the open document's client, by anyone, reaches the session's copy.
    void followClient(const ObjectChanges &changes);
    // The open session is new and unchanged since it opened.
    [[nodiscard]] bool isUntouchedNew() const;
    void setPendingUnpaid(std::optional<UnpaidConfirmation> pending);
    void setPaymentDraft(std::unique_ptr<PaymentDraft> draft);
    // The open document again from the main context, or closed when it is gone there.
    void reopen(const ObjectID &id);
    void readReferencesAgain(const QSet<ObjectID> &updated);
    // "Invoice 2024-007"; the kind alone without a number.
    [[nodiscard]] static QString nameOf(const Document &document);
    void setRemoteNotice(const QString &title, const QString &text);
    void setExportFailure(std::optional<QString> failure);
    void setQuickLookPath(const QString &path);
    void startEmail(Document &document, std::optional<ReminderDetails> reminder);
    void setComposition(std::shared_ptr<EmailComposing> composition);
    // Records what the handed-off e-mail sent: its reminder, or the sent status.
    void recordSent(const EmailComposing &composition);
    // Holds no record across its suspensions: `lookup` finds them again when they are read.
    static QCoro::Task<> exporting(QPointer<DocumentsModel> model, DocumentExporting *exporter,
        QList<QUuid> ids, DocumentExporting::Lookup lookup);
    static QCoro::Task<> previewing(QPointer<DocumentsModel> model, DocumentExporting *exporter,
        const Document *document, const Business *business, int64_t ticket);
    // The open session's copy of the document `id`, or null when another or none is open.
    [[nodiscard]] Document *openCopy(const QUuid &id) const;
    // Replaces the open session (none closes); the old one goes only after the signal, so
    // that nothing observing it meets a dangling session while it is told.
    void setSession(std::unique_ptr<DocumentSession> session);
    void sessionChangedItsState();
    void updateUnsavedChanges();
    void setPendingLeave(Action action);
    void setSaveFailure(std::optional<QString> failure);
    void setRecurringFailure(std::optional<QString> failure);
    void setAppliedSearchText(const QString &text);
    void setFocusTarget(std::optional<QUuid> target);

    Context *const m_context;
    // Looked up again once the duplicate clean-up merged it into another computer's.
    mutable Business *m_business; // a record of m_context
    const QPointer<Navigator> m_navigator;
    const Clock m_clock;
    const DayCalendar m_calendar;
    const std::unique_ptr<DelayTimer> m_timer;

    std::unique_ptr<DocumentSession> m_session;
    // The open session's revision when it opened.
    qint64 m_openedRevision = 0;
    bool m_hadUnsavedChanges = false;
    Action m_pendingLeave;
    std::optional<QString> m_saveFailure;
    bool m_saveFailureIsDamage = false;
    // By uuid, looked up in the open session, so nothing points into a session that
    // open() replaced.
    std::optional<QUuid> m_focusedLine;
    qint64 m_focusRequest = 0;
    std::optional<QUuid> m_focusTarget;
    qint64 m_catalogRequest = 0;
    bool m_showsPreview = false;
    QPointer<QObject> m_pendingEditOwner;
    Action m_commitPendingEdit;
    bool m_committingPendingEdit = false;

    QSet<QUuid> m_selection;
    QString m_searchText;
    QString m_appliedSearchText;
    // The applied search's words, folded once per search.
    SearchText::Words m_searchWords {QStringView()};
    QList<DocumentSort> m_sortOrder;
    // The row count of the last full fetch per set of kinds (a mask of their codes): the
    // next one reserves that much rather than counting first.
    // The positions passing the list's filter (and the applied search when `searched`), sorted.
    [[nodiscard]] std::vector<qsizetype> sortedPositions(const QList<DocumentRow> &rows,
        DocumentKind listKind, const QDateTime &today, bool searched) const;

    mutable QHash<quint32, qsizetype> m_lastRowCounts;
    // At most one per set of kinds.
    mutable std::vector<std::unique_ptr<PreparedRows>> m_preparedRows;
    // The reader prepareRows() was given, for reading ahead again.
    BackgroundRead::Opener m_rowReader;
    DocumentFilter m_invoiceFilter;
    DocumentFilter m_quoteFilter;

    QList<QUuid> m_madeByRecurring;
    std::optional<QString> m_recurringFailure;
    std::optional<QString> m_exportFailure;
    std::optional<Notice> m_remoteNotice;
    QSet<QUuid> m_removingSamples;

    QList<QUuid> m_pendingDeletion;
    std::optional<UnpaidConfirmation> m_pendingUnpaid;
    std::unique_ptr<PaymentDraft> m_paymentDraft;

    EmailComposing::Factory m_emailComposing;
    std::shared_ptr<EmailComposing> m_composition;
    DocumentExporting *m_exporting = nullptr; // not owned
    PreviewPresenting *m_previewPresenting = nullptr; // not owned
    QString m_quickLookPath;
};
