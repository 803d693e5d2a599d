#pragma once

#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/clients/ClientSort.h"
#include "ui/models/records/RecordListModel.h"

#include "core/model/Client.h"
#include "core/model/DocumentKind.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Business;
class Context;
class QTimer;
struct ObjectChanges;

// The state and operations of the client list over the store's main context: besides what every
// record list holds (selection, search, inspector, the name-focus request and the rule that
// drops a new client left blank), the sort order, the running CSV import and its failures and
// the clients waiting for a delete confirmation. Nothing here saves but an import in steps,
// each step (and each share of its undo), and the start's removal of the mark of one cut short;
// the autosaver writes what else changes. Clients with
// documents, the open document's unsaved one included, are never deleted here.
//
// Reads of the client list treat a failing store as "no clients"; the import does not, since
// an empty list there would let every duplicate in. Main thread only.
class ClientsModel final : public RecordListModel
{
    Q_OBJECT
    Q_PROPERTY(ClientSortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(bool choosingImportFile READ choosingImportFile WRITE setChoosingImportFile NOTIFY
            choosingImportFileChanged)
    Q_PROPERTY(ClientImportSession *importSession READ importSession NOTIFY importSessionChanged)
    Q_PROPERTY(std::optional<QString> importFailure READ importFailure WRITE setImportFailure
            NOTIFY importFailureChanged)
    Q_PROPERTY(std::optional<QString> importError READ importError NOTIFY importErrorChanged)
    Q_PROPERTY(std::optional<QString> importNotice READ importNotice WRITE setImportNotice NOTIFY
            importNoticeChanged)
    Q_PROPERTY(std::optional<double> importProgress READ importProgress NOTIFY importProgressChanged)
    Q_PROPERTY(std::optional<QString> readingImportFile READ readingImportFile NOTIFY
            readingImportFileChanged)
    Q_PROPERTY(std::optional<QString> cutShortImport READ cutShortImport WRITE setCutShortImport
            NOTIFY cutShortImportChanged)
    Q_PROPERTY(QList<Client *> pendingDeletion READ pendingDeletion WRITE setPendingDeletion
            NOTIFY pendingDeletionChanged)
    Q_PROPERTY(std::optional<QString> failure READ failure WRITE setFailure NOTIFY failureChanged)

public:
    // Opens a new document of the kind for the client; installed by the main window.
    using StartDocument = std::function<void(DocumentKind kind, Client *client)>;

    // Neither is owned; both must outlive the model. `locale` orders names. Large files are
    // read and previewed on `readers` (not owned), by default a pool of the app's own.
    ClientsModel(Context *context, Business *business, QLocale locale = QLocale(),
        QObject *parent = nullptr, QThreadPool *readers = nullptr);
    ~ClientsModel() override;

    [[nodiscard]] const ClientSortOrder &sortOrder() const { return m_sortOrder; }
    [[nodiscard]] bool choosingImportFile() const { return m_choosingImportFile; }
    // The import whose sheet is open, or null. Owned by the model.
    [[nodiscard]] ClientImportSession *importSession() const { return m_importSession; }
    // Why the last import could not start (for an alert).
    [[nodiscard]] const std::optional<QString> &importFailure() const { return m_importFailure; }
    // Why applying the open import failed (for its sheet, which stays open).
    [[nodiscard]] const std::optional<QString> &importError() const { return m_importError; }
    // How far the import under way is, from 0 to 1; nothing while none runs or one is taken
    // back.
    [[nodiscard]] std::optional<double> importProgress() const;
    // What the user should know after an import that did finish.
    [[nodiscard]] const std::optional<QString> &importNotice() const { return m_importNotice; }
    // What an import in steps that the last run left unfinished (a crash, a kill, a power cut)
    // kept, found as the library opened (tellOfCutShortImport); the alert clears it.
    [[nodiscard]] const std::optional<QString> &cutShortImport() const { return m_cutShortImport; }
    [[nodiscard]] const QList<Client *> &pendingDeletion() const { return m_pendingDeletion; }
    // The pending clients that have documents and are therefore kept, in the same order.
    [[nodiscard]] QList<Client *> deletionBlockedBy() const;
    [[nodiscard]] const StartDocument &startDocument() const { return m_startDocument; }

    // Whether the changes touch what client screens show: clients, contact persons, documents
    // (they keep clients from being deleted) or the business (its defaults).
    [[nodiscard]] static bool concernsClients(const ObjectChanges &changes);

    // Every client, unordered; empty when the store fails.
    [[nodiscard]] QList<Client *> allClients() const;
    // The client with this uuid, or null (none, or the store failed).
    [[nodiscard]] Client *client(const QUuid &uuid) const;
    [[nodiscard]] Record *record(const QUuid &uuid) const override { return client(uuid); }
    [[nodiscard]] bool isBlank(const Record &record) const override;
    // The clients that match the search, in the sort order; ties keep the given order.
    [[nodiscard]] QList<Client *> visibleClients(const QList<Client *> &clients) const;

    void setSortOrder(const ClientSortOrder &sortOrder);
    void setChoosingImportFile(bool choosingImportFile);
    // The alert clears it when dismissed.
    void setImportFailure(const std::optional<QString> &failure);
    void setImportNotice(const std::optional<QString> &notice);
    void setCutShortImport(const std::optional<QString> &notice);
    // The screen empties it to cancel a confirmation.
    void setPendingDeletion(const QList<Client *> &clients);
    void setStartDocument(StartDocument handler) { m_startDocument = std::move(handler); }

    // Why the last new client couldn't be made; the alert clears it when dismissed.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    void setFailure(const std::optional<QString> &failure);

    // Clears the search, makes a numbered client in the business's country, selects only it,
    // shows the inspector and asks for its name to be focused. When the store cannot tell
    // which numbers are taken nothing is made (null) and failure says why.
    Client *newClient();
    // Deletes every blank client: those left blank when the app last quit.
    void removeBlankClients();
    // Once as the library opens: when the library's mark says an import in steps was under
    // way, the clients its saved steps made were kept without a word; cutShortImport says how
    // many, of which file, and the mark goes (saved then, or with the next save when the store
    // fails now). The clients stay.
    void tellOfCutShortImport();
    // Puts the clients that exist into pendingDeletion, by display name; deletes nothing.
    void requestDelete(const QSet<QUuid> &uuids) override;
    // Deletes every pending client without documents, leaving the selection first; clients
    // with documents stay selected. Then empties the list.
    void confirmDelete();

    // Reads and parses the file (a regular file only) and opens an import session for it, or
    // sets importFailure. A file of more than `readInPlace` bytes is read and parsed on a
    // thread of the model's own, the session opening once it is done; a later beginImport
    // or the model going first drops that reading's result.
    //
    // What duplicate detection reads of the existing clients is read beside the file: at once
    // for up to `knownAtOnce` stored clients, else from the next turn of the event loop on, a
    // slice of stored clients at a time for up to a stretch each turn (setKnownSlicing),
    // clients changed meanwhile read from their records at the end (the same as reading every
    // client at the start). A store that fails meanwhile stops the import with its message.
    void beginImport(const QString &path);
    // Parsed in well under a turn however the bytes fall: a one-line file of tens of thousands
    // of short cells parses at about 70 ms a megabyte.
    static constexpr qint64 readInPlace = 1 << 18;
    static constexpr qint64 knownAtOnce = 2'000;
    // At least one slice of `slice` stored clients a turn, more while `stretch` lasts.
    void setKnownSlicing(int slice, std::chrono::milliseconds stretch);
    // The name of the file being read away from the window for an import, while it is read.
    [[nodiscard]] const std::optional<QString> &readingImportFile() const
    {
        return m_readingImportFile;
    }
    // Inserts the clients of the open import, clears the search, selects exactly them and
    // closes the session. When inserting fails nothing stays inserted, the session stays
    // open and importError says why. Does nothing without a session, while its preview is
    // worked out, or while an import runs.
    //
    // A file of more than `rowsAtOnce` rows is imported in steps of about `stepTime` each, one
    // per turn of the event loop, with importProgress telling how far it is; the tables hold
    // their rows meanwhile (holdsRows). Every step leaves whole, numbered clients and saves
    // them, so that the end has no save of the whole file to make; cancelling takes them back
    // (and so does the app quitting, through cancelImportNow). Each save of such an import
    // writes the library's mark of an import under way (ClientImportMark) with it, the last
    // one removes it. A smaller import saves nothing: the autosaver writes it.
    void finishImport();
    // Closes the import without importing (the sheet's cancel); an import under way is
    // undone: its clients are deleted and the numbers it took are given back, a share per turn
    // of the event loop for an import in steps, each share saved, the tables holding their
    // rows until the end. importProgress is none from the start of the undo; no other import
    // can be finished until it ends. A store that fails meanwhile ends it, and importNotice
    // says how many clients were kept.
    void cancelImport();
    // The same, all of it before returning: the app is quitting, and nothing of an import cut
    // short stays.
    void cancelImportNow();

    static constexpr qsizetype rowsAtOnce = 2'000;
    static constexpr std::chrono::milliseconds stepTime {25};

signals:
    void sortOrderChanged();
    void choosingImportFileChanged();
    void importSessionChanged();
    void importFailureChanged();
    void importErrorChanged();
    void importNoticeChanged();
    void cutShortImportChanged();
    void importProgressChanged();
    void readingImportFileChanged();
    void pendingDeletionChanged();
    void failureChanged();

private:
    // Documents link it, the open document's unsaved choice included.
    [[nodiscard]] bool isInUse(const Client &client) const;
    void setImportSession(ClientImportSession *session);
    void setImportError(const std::optional<QString> &error);
    // A file read and parsed, or why it couldn't be.
    struct Reading;
    // Any thread: touches no record.
    [[nodiscard]] static Reading readImport(const QString &path);
    // A file and the existing clients on their way to a session.
    struct Opening;
    // Reads what duplicate detection needs of the existing clients: at once for a small
    // library, else the stored ones a slice per turn, with the context's changes laid over
    // them at the end. Then opens the session once the file is read too.
    void readKnown(bool first);
    void readKnownNextTurn();
    void followChanges(const ObjectChanges &changes);
    // Opens the session once the file and the existing clients are read, or sets
    // importFailure.
    void openWhenRead();
    void setReadingImportFile(const std::optional<QString> &fileName);
    // One step of the import under way (or all of it), then the next on a later turn, or its
    // end.
    void continueImport(bool whole);
    // The next step of the import under way, of its undo, or its end.
    void takeStep();
    void endImport();
    // Saves what the import's last step or share of its undo did, when it goes in steps, with
    // the library's mark of the import as it stands then, or its removal once `ended`. A save
    // the store holds back for a check stays for the autosaver. Throws StoreError.
    void saveStep(bool ended);
    // Deletes what the import under way made and puts the numbering back as it was: at once,
    // or a share per turn.
    void undoImport(bool whole);

    ClientSortOrder m_sortOrder {ClientSort {}};
    bool m_choosingImportFile = false;
    ClientImportSession *m_importSession = nullptr; // a child of the model
    std::optional<QString> m_importFailure;
    std::optional<QString> m_importError;
    std::optional<QString> m_importNotice;
    std::optional<QString> m_cutShortImport;
    std::optional<QString> m_failure;
    QList<Client *> m_pendingDeletion; // records live as long as their context
    StartDocument m_startDocument;
    // The import under way: the clients it makes, and the numbering as it found it.
    struct Running;
    std::unique_ptr<Running> m_running;
    // Frees what an import that ended or was taken back holds, away from the window.
    void letGo(std::unique_ptr<Running> running);
    // Reads large files and works out their sessions' previews. Never waited for: a reading
    // or preview under way as the model goes finishes into what it shares, or ends with the
    // process.
    QThreadPool *const m_readers;
    // The next step of an import or its undo; the next slice of the clients read for one.
    QTimer *const m_nextStep;
    QTimer *const m_nextSlice;
    quint64 m_readings = 0; // numbers the readings: only the last one opens its session
    std::unique_ptr<Opening> m_opening;
    int m_knownSlice = 2'500;
    std::chrono::milliseconds m_knownStretch {20};
    std::optional<QString> m_readingImportFile;
};

Q_DECLARE_METATYPE(Client *)
