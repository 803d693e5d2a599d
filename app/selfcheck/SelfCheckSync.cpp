/*
 * Runs the app's sync features in a live window and records what happens as named checks. The
 * switch and status parts replace the availability hook, so the sync model gets a fixed answer;
 * checkSync then puts the real hook back and plays another computer by opening a second Store on
 * the app's own library directory. There the steps build on each other: a client is renamed, open
 * invoices are changed and deleted, duplicates are merged, and a recurring invoice is made on both
 * sides. Later steps look records up again by id after a wait, because changes saved by the second
 * store can remove the app's objects meanwhile.
 */
#include "app/selfcheck/SelfCheckSync.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/NumberedKind.h"
#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/LineItem.h"
#include "core/model/NumberSequence.h"
#include "core/model/Payment.h"
#include "core/model/PaymentMethod.h"
#include "core/model/Project.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/ObjectModel.h"
#include "core/store/Predicate.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/sync/SyncAvailability.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncState.h"
#include "core/sync/SyncStatusTracker.h"
#include "core/values/Identity.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/sync/SyncModel.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QUuid>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// The switch's accessible name. checkSyncSwitch presses the switch by it and checkSyncTab looks
// for it, so a new label in the pane has to be followed here.
const QString &syncSwitchName()
{
    static const QString name = QStringLiteral("Sync with other computers");
    return name;
}

// The start of the sidebar's sync line. showsSyncLine matches this much alone, so it finds the
// line in any state, while checkSyncStatus appends the state to get a whole text such as "Sync: Up
// to date".
const QString &syncLinePrefix()
{
    static const QString prefix = QStringLiteral("Sync: ");
    return prefix;
}

// Wraps an answer that is already known in the task the hook has to return. The parameter is taken
// by value, so it lives in the coroutine's own frame.
QCoro::Task<SyncAvailability> syncAnswer(SyncAvailability answer)
{
    co_return answer;
}

// The availability hook answering `answer` whatever the folder.
SyncModel::AvailabilityCheck answeringSync(SyncAvailability answer)
{
    // The lambda is no coroutine itself: it hands a copy of `answer` to syncAnswer. A task still
    // pending when the hook is replaced therefore doesn't read from a closure that is gone.
    return [answer](std::optional<QString>) {
        return syncAnswer(answer);
    };
}

// The constructor writes under this key and forget() tests and removes the same one, so both go
// through here.
QString syncFolderKey()
{
    return SyncModel::Keys::folder.toString();
}

// The sync folder of the switch check: a private folder of its own, chosen in the run's
// settings while it lives. Both go on every way out, the choice first.
class SyncCheckFolder
{
public:
    // With null settings or a folder that can't be made, nothing is chosen and no signal goes out.
    // The signal follows the write, so a listener that reads the settings on it finds the new
    // path.
    SyncCheckFolder(SyncModel *sync, QSettings *settings)
        : m_sync(sync)
        , m_settings(settings)
        , m_path(privateScratchPath(QStringLiteral("sync-check-")))
    {
        // mkdir also answers false when the directory already exists, so a folder becomes the
        // chosen one only if this call made it, open to the owner alone.
        if (m_settings
            && QDir().mkdir(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            m_settings->setValue(syncFolderKey(), m_path);
            emit m_sync->folderChanged();
        }
    }
    ~SyncCheckFolder()
    {
        // Removing the folder first would leave the settings naming a directory that is gone, and
        // would announce the change only afterwards.
        forget();
        QDir(m_path).removeRecursively();
    }
    // A copy's destructor would take the choice and the folder away while the original still
    // relies on them.
    SyncCheckFolder(const SyncCheckFolder &) = delete;
    SyncCheckFolder &operator=(const SyncCheckFolder &) = delete;

    // No folder is chosen any more.
    void forget()
    {
        // Makes a second call harmless: checkSyncSwitch forgets the folder midway, and the
        // destructor's call then finds no key and emits no further signal.
        if (!m_settings || !m_settings->contains(syncFolderKey()))
            return;
        m_settings->remove(syncFolderKey());
        emit m_sync->folderChanged();
    }

private:
    SyncModel *const m_sync;
    QSettings *const m_settings;
    const QString m_path;
};

// Whatever a failed step left asking or telling goes before the settings window closes.
struct SyncQuestionsCleared
{
    explicit SyncQuestionsCleared(SyncModel *model)
        : sync(model)
    { }
    SyncQuestionsCleared(const SyncQuestionsCleared &) = delete;
    SyncQuestionsCleared &operator=(const SyncQuestionsCleared &) = delete;
    ~SyncQuestionsCleared()
    {
        sync->setPendingChange(std::nullopt);
        sync->setMessage(std::nullopt);
    }

    SyncModel *const sync;
};

// Text for a check's detail. With `visibleOnly` false it lists hidden windows as well, so a
// settings window that exists but was never shown can still be seen in the result.
QString windowTitles(bool visibleOnly)
{
    QStringList titles;
    for (QWidget *window : windows()) {
        if (!visibleOnly || window->isVisible())
            titles.append(window->windowTitle());
    }
    return titles.join(QStringLiteral(", "));
}

// A null window also reads as "no sync line". Whoever waits for the line to go has to pass a real
// window; checkSync returns early without one.
bool showsSyncLine(QWidget *window)
{
    return window && anyStartsWith(Accessibility::texts(window), syncLinePrefix());
}

// Compares whole texts: "Sync: Up to date" isn't found inside a longer label. Use windowMentions
// for a part of a text.
bool windowShows(QWidget *window, const QString &text)
{
    return window && Accessibility::texts(window).contains(text);
}

// Finds `fragment` inside a longer text, with case counting. It has to lie within one text; words
// spread over two labels don't match.
bool windowMentions(QWidget *window, const QString &fragment)
{
    if (!window)
        return false;
    const QStringList texts = Accessibility::texts(window);
    return std::any_of(texts.begin(), texts.end(),
        [&fragment](const QString &text) { return text.contains(fragment); });
}

// The ending or starting event of one sync step.
SyncEvent syncEvent(QUuid id, SyncEvent::Kind kind, bool ended, bool succeeded,
    std::optional<SyncError> error = std::nullopt)
{
    // The end date is what tells a finished step from a running one, so `succeeded` is passed as
    // false for a step that has just begun without meaning a failure. checkSyncStatus sends the
    // beginning and the end of one import under the same id.
    return {id, kind, ended ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt,
        succeeded, std::move(error)};
}

// The Sync pane of the settings window: its toolbar's tabs are checkable buttons, which a
// screen reader also reads as check boxes.
QWidget *syncPane(QWidget *window)
{
    // Falls back to the whole window when it isn't a SettingsWindow or has no such pane. The
    // toolbar's tabs are then among the names read, and the comparison with the one switch name in
    // checkSyncSwitch can fail over them.
    const auto *settings = qobject_cast<SettingsWindow *>(window);
    QWidget *const pane = settings ? settings->pane(SettingsTab::icloud) : nullptr;
    return pane ? pane : window;
}

// Finds the Settings entry by its shortcut, not its wording. Null when there is no window or menu
// bar, or when the first real menu doesn't hold the entry; top-level actions without a menu are
// passed over.
QAction *settingsItem(QMainWindow *window)
{
    if (!window || !window->menuBar())
        return nullptr;
    // Qt maps CTRL to the Command key on macOS, so this one sequence serves there as well as on
    // Linux.
    const QKeySequence wanted(Qt::CTRL | Qt::Key_Comma);
    for (QAction *top : window->menuBar()->actions()) {
        QMenu *const menu = top->menu();
        if (!menu)
            continue;
        // The first menu is the one that holds it; Linux has no application menu.
        emit menu->aboutToShow();
        // Read after aboutToShow, so that entries a menu adds only as it opens are found too.
        for (QAction *item : menu->actions()) {
            if (item->shortcut() == wanted)
                return item;
        }
        return nullptr;
    }
    return nullptr;
}

// The other computer's store: opened on the app's library file with saves of its own author,
// gone on every way out so that the app's store alone holds the file again.
std::unique_ptr<Store> otherComputerStore(const QString &directory)
{
    // Opening can throw StoreError, which checkRemoteChanges turns into a failed check. The author
    // is set before the store is handed out, so the saves made through its view context carry it
    // from the first one on.
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    auto store = std::make_unique<Store>(
        DataModel::model(), Store::Location::directory(directory), options);
    store->viewContext()->setTransactionAuthor(QStringLiteral("another computer"));
    return store;
}

void saveOtherComputer(Store &other)
{
    try {
        other.save();
    } catch (const StoreError &) {
        // Shows as the checks that wait for the change.
    }
}

// Resolves an id in the app's context at the moment of the call. Null covers a record that is
// missing, deleted or of another type as well as a store error. Steps keep the ObjectID across a
// co_await and come here afterwards, since a pointer from before the wait may belong to a record
// that was deleted or merged away.
template<typename T>
T *appRecord(Context *context, const ObjectID &id)
{
    try {
        T *found = dynamic_cast<T *>(context->existingObject(id));
        return found && !found->isDeleted() ? found : nullptr;
    } catch (const StoreError &) {
        return nullptr;
    }
}

// Invoices without a number are left out. The order is the one the model lists them in, which
// decides which invoice is edited, which is deleted and which is duplicated in checkRemoteChanges.
QList<Document *> numberedInvoices(const DocumentsModel &documents)
{
    QList<Document *> invoices;
    for (Document *document : documents.documents({DocumentKind::invoice})) {
        if (document->kind() == DocumentKind::invoice && !document->number().isEmpty())
            invoices.append(document);
    }
    return invoices;
}

// The scenarios need three numbered invoices; a run whose earlier families made fewer gets the
// rest made as a person makes them, numbered by the app, for `client`.
void makeInvoicesToChange(DocumentsModel &documents, const Client *client)
{
    // The count is taken once and goes up with each invoice made: starting from one, the loop runs
    // for 1 and 2 and makes two. A failed creation or save ends it early, and checkRemoteChanges
    // counts again before it goes on.
    for (qsizetype count = numberedInvoices(documents).size(); count < 3; ++count) {
        if (!documents.newDocument(DocumentKind::invoice, client) || !documents.save())
            break;
        documents.close();
    }
}

// Compares uuids, not pointers, so it also holds for another copy of the same invoice. False while
// nothing is open, which lets it serve as a wait condition.
bool sessionShows(const DocumentsModel *documents, const QUuid &id)
{
    const DocumentSession *session = documents->session();
    return session && session->document() && session->document()->uuid() == id;
}

// Empty when no document is open, so a wait for a non-empty text keeps waiting through a missing
// session.
QString openIntro(const DocumentsModel *documents)
{
    const DocumentSession *session = documents->session();
    return session && session->document() ? session->document()->introText() : QString();
}

// The renamed client. Answers the client, or nothing when the family can't go on.
QCoro::Task<std::optional<ObjectID>> checkRenamedClient(
    Context *app, Store *other, Navigator *navigator, QWidget *window)
{
    // The client list has to be on screen, because the check below reads the new name from the
    // window's tables.
    navigator->setSection(SidebarSection::clients);
    co_await sleep(milliseconds(300));
    const Client *const mine = clientNamed(app, QStringLiteral("Müller GmbH"));
    Client *const theirs = mine ? their<Client>(*other, *mine) : nullptr;
    if (!theirs) {
        check(QStringLiteral("the client to rename is there"), false, QString());
        co_return std::nullopt;
    }
    // Taken before the wait: the record is looked up again by this id afterwards, and the id is
    // also what the caller keeps for the later steps.
    const ObjectID id = mine->objectID();
    const QString renamed = QStringLiteral("Müller GmbH Berlin");
    theirs->setName(renamed);
    saveOtherComputer(*other);
    // The window and the app's own record are tested separately. A list that shows the new name
    // over a record without it fails, and so does a renamed record that the list doesn't show.
    const bool listed = co_await waitUntil(
        [window, &renamed] { return Accessibility::tableTexts(window).contains(renamed); });
    const Client *const now = appRecord<Client>(app, id);
    const QString name = now ? now->name() : QString();
    check(QStringLiteral("a client renamed on another computer is renamed in the list"),
        listed && name == renamed, name);
    snapshot(window, QStringLiteral("sync-client-renamed"));
    co_return id;
}

// The open invoice edited on both computers, then saved. Answers false when the editor didn't
// open it, which ends the family.
QCoro::Task<bool> checkOpenEditorChange(
    DocumentsModel *documents, Store *other, const Document *first)
{
    // Copied before the first wait, because `first` needn't stay valid while the app takes in
    // changes from the other store.
    const QUuid firstID = first->uuid();
    const ObjectID firstObject = first->objectID();
    Document *const theirs = their<Document>(*other, *first);
    documents->open(*first);
    (void)co_await waitUntil([documents, &firstID] { return sessionShows(documents, firstID); });
    DocumentSession *const session = documents->session();
    if (!session)
        co_return false;
    const QString title = QStringLiteral("Edited Here");
    const QString intro = QStringLiteral("Changed on the other computer.");
    // The two computers change different fields, the title here and the intro text there, so a
    // correct merge can keep both. With one field changed on both sides, one edit would have to
    // give way and the checks couldn't tell merging from overwriting.
    session->document()->setTitle(title);
    if (theirs)
        theirs->setIntroText(intro);
    saveOtherComputer(*other);
    const bool merged
        = co_await waitUntil([documents, &intro] { return openIntro(documents) == intro; });
    check(QStringLiteral("a change from another computer reaches the open editor"), merged,
        openIntro(documents));
    // The change has to arrive in the session that was already open. A session replaced by a new
    // one fails even if it shows the right texts, and hasChanges() shows that the title is still
    // an unsaved edit.
    DocumentSession *const still = documents->session();
    check(QStringLiteral("keeping your unsaved edit"),
        still == session && still->document()->title() == title && still->hasChanges(), QString());

    (void)documents->save();
    // A root context of its own reads the file, not what the second store's context remembers.
    QString seen = QStringLiteral("- / -");
    // Stays false, and `seen` keeps its dashes, when the invoice can't be found or read, so a
    // store error ends as a failed check with that detail.
    bool kept = false;
    try {
        const std::unique_ptr<Context> fresh = other->newContext();
        // An object id from the app's store is taken over through its URI, from which the second
        // store makes an id of its own.
        const std::optional<ObjectID> id = other->managedObjectID(firstObject.uriRepresentation());
        const auto *read
            = id ? dynamic_cast<const Document *>(fresh->existingObject(*id)) : nullptr;
        if (read) {
            seen = read->title() + QStringLiteral(" / ") + read->introText();
            kept = read->title() == title && read->introText() == intro;
        }
    } catch (const StoreError &) { }
    check(QStringLiteral("saving keeps both"), kept, seen);
    co_return true;
}

// The open invoice deleted on the other computer.
QCoro::Task<> checkOpenEditorDeleted(
    DocumentsModel *documents, Store *other, const Document *second, QWidget *window)
{
    // Built while the invoice still exists. By the time the alert is compared with it, the record
    // behind `second` has been deleted.
    const QString deletedTitle = QStringLiteral("Invoice %1 Was Deleted").arg(second->number());
    const QUuid secondID = second->uuid();
    documents->open(*second);
    (void)co_await waitUntil([documents, &secondID] { return sessionShows(documents, secondID); });
    // If the other store can't find the invoice nothing is deleted, and the wait for the editor to
    // close runs out.
    if (Record *const theirs = their<Document>(*other, *second))
        other->viewContext()->deleteObject(theirs);
    saveOtherComputer(*other);

    const bool closed = co_await waitUntil([documents] { return !documents->session(); });
    check(QStringLiteral("an invoice deleted on another computer closes"), closed, QString());
    const bool alerted = co_await waitUntil([window] { return sheet(window) != nullptr; });
    // Read from the model, so the check needs both the alert on the window and the right title
    // behind it.
    const QString noticeTitle
        = documents->remoteNotice() ? documents->remoteNotice()->title : QString();
    check(QStringLiteral("and says why"), alerted && noticeTitle == deletedTitle, noticeTitle);
    // The alert is dismissed before this step returns; left open, it would lie over the window for
    // the steps that follow.
    if (QWidget *const alert = sheet(window)) {
        expectContains(Accessibility::texts(alert),
            QStringLiteral("It was deleted on another computer."),
            QStringLiteral("an alert explains"));
        snapshot(window, QStringLiteral("sync-deleted"));
        (void)Accessibility::press(QStringLiteral("OK"), alert);
    }
    (void)co_await waitUntil([window] { return sheet(window) == nullptr; });
}

// How many records of `entity` match; -1 when the count fails.
qint64 countMatching(Context *context, const char *entity, const Predicate &predicate = {})
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(entity);
    request.predicate = predicate;
    try {
        // Without a predicate this counts every record of the entity. The -1 on failure can't be
        // taken for the count of one that callers look for, so a store error during a wait reads
        // as "not yet" and the wait goes on.
        return context->count(request);
    } catch (const StoreError &) {
        return -1;
    }
}

Predicate uuidIs(const QUuid &id)
{
    return Predicate::equal(QStringLiteral("uuid"), id);
}

// Null means no match as well as a failed fetch. No order is asked for, so among several matches
// it is open which one comes back; the caller uses it once the merge should have left a single
// copy.
const Document *firstDocumentMatching(Context *context, const Predicate &predicate)
{
    FetchRequest request;
    request.predicate = predicate;
    request.fetchLimit = 1;
    try {
        const QList<Document *> found = context->fetchAs<Document>(request);
        return found.isEmpty() ? nullptr : found.first();
    } catch (const StoreError &) {
        return nullptr;
    }
}

// The counter that numbers invoices: the key of the first sequence keyed "invoice|…", and the
// highest last value any sequence of that key holds.
struct InvoiceCounter
{
    QString key;
    qint64 highest = 0;
};

// Nothing when no sequence numbers invoices; `keys` then says which ones there are.
std::optional<InvoiceCounter> invoiceCounter(Context *context, QStringList &keys)
{
    // Two passes, because several sequences can share a key before they are merged. The first pass
    // picks the key and the second takes the highest value under it: "invoice|a" at 7, "invoice|b"
    // at 20 and "invoice|a" at 9 give the key "invoice|a" and 9. A failed fetch leaves the list
    // empty and answers nothing, with no keys to report.
    QList<NumberSequence *> sequences;
    try {
        sequences = context->fetchAs<NumberSequence>(FetchRequest {});
    } catch (const StoreError &) { }
    std::optional<InvoiceCounter> counter;
    for (const NumberSequence *sequence : std::as_const(sequences)) {
        keys.append(sequence->key());
        if (!counter && sequence->key().startsWith(QStringLiteral("invoice|")))
            counter = InvoiceCounter {sequence->key(), 0};
    }
    for (const NumberSequence *sequence : std::as_const(sequences)) {
        if (counter && sequence->key() == counter->key)
            counter->highest = std::max(counter->highest, sequence->lastValue());
    }
    return counter;
}

// A new record of the other context holding every attribute of `from`, its uuid included:
// the same record, made on another computer as well.
template<typename T>
T *madeThereToo(Context *theirs, const Record &from)
{
    // Copies attributes and no relationships. Those of `from` point at objects of the app's
    // context, so the caller has to set document, client and project to records of this context.
    T *const made = theirs->insertNew<T>();
    for (const AttributeDescription &attribute : from.entity().attributes)
        made->setValue(attribute.name, from.value(attribute.name));
    return made;
}

// What a computer that worked apart brings along, saved at once: a business of its own left
// blank, the invoice counter 40 further on, and its own copy of `third`, made a minute
// earlier, with the same top-level lines and payments and one payment of 1000 more. False
// when the other store can't see `third`; nothing is saved then.
bool saveDuplicatesThere(Store &other, const Document &third, const InvoiceCounter &counter)
{
    // Tested before anything is inserted, so that answering false leaves no half-made records in
    // the other context for a later save to pick up.
    if (!their<Document>(other, third))
        return false;
    Context *const theirs = other.viewContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Has a creation date but no name. That is how checkDuplicatesMerged tells afterwards which
    // business was kept.
    theirs->insertNew<Business>()->setCreatedAt(now);
    NumberSequence *const sequence = theirs->insertNew<NumberSequence>();
    // The same key as the app's counter, so the two are duplicates to merge. With a highest value
    // of 7 this one stands at 47, and the next number after the merge has to be 48.
    sequence->setKey(counter.key);
    sequence->setLastValue(counter.highest + 40);

    auto *const copy = madeThereToo<Document>(theirs, third);
    // Gives the two copies different ages, this one the older by 60 seconds. An invoice without a
    // creation date counts as made now.
    copy->setCreatedAt(third.createdAt().value_or(now).addSecs(-60));
    // The relationship needs this store's own client, and likewise its own project below. Either
    // stays empty if the original has none or the other store can't find it.
    copy->setClient(third.client() ? their<Client>(other, *third.client()) : nullptr);
    copy->setProject(third.project() ? their<Project>(other, *third.project()) : nullptr);
    // Child lines are skipped: madeThereToo doesn't carry the parent over, so a child would arrive
    // as one more top-level line.
    for (const LineItem *line : third.linesInOrder()) {
        if (!line->parent())
            madeThereToo<LineItem>(theirs, *line)->setDocument(copy);
    }
    // These copies keep the uuids of the payments they stand for. The 1000 recorded next is the
    // one payment that exists on this side alone, so the merged invoice should end at the former
    // paid sum plus 1000.
    for (const Payment *payment : third.sortedPayments())
        madeThereToo<Payment>(theirs, *payment)->setDocument(copy);
    (void)Payments::recordPayment(*copy, 1000, now, PaymentMethod::bankTransfer, QString());
    saveOtherComputer(other);
    return true;
}

// The recurring template "Synced retainer" for `client`, due today, made and saved through
// an editing session of its own. Answers the template as the other store sees it, or null.
Document *saveRetainerSeenThere(
    Store &other, Context *app, Client *client, const QDateTime &now, const DayCalendar &calendar)
{
    try {
        const auto session
            = DocumentSession::newDocument(DocumentKind::recurring, client, app, now);
        Document *const draft = session->document();
        draft->setTitle(QStringLiteral("Synced retainer"));
        // A new document may come without a line; the template is then saved with its title and
        // date alone.
        const QList<LineItem *> lines = draft->sortedItems();
        if (!lines.isEmpty()) {
            lines.first()->setTitle(QStringLiteral("Care"));
            lines.first()->setUnitPriceMinorUnits(40000);
        }
        // The start of the day makes the template due at whatever hour the run takes place.
        RecurringTemplate::setNextIssueDate(*draft, calendar.startOfDay(now), calendar);
        try {
            session->save();
        } catch (const std::exception &) {
            // Shows as the template the other computer can't find.
        }
        // The draft goes away with its session on return. The answer belongs to the other store's
        // context, so it stays usable after that.
        return their<Document>(other, *draft);
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

// Writes a state for a check's detail in one of three forms: a bare word for off, starting and
// syncing; upToDate with its time in brackets, or bare if there is none yet; and unavailable,
// waiting and failed with the state's own text in quotes. The switch has no default, so compilers
// that check enums can point out a kind added later.
QString syncStateText(const SyncState &state)
{
    QString kind;
    switch (state.kind()) {
    case SyncState::Kind::unavailable:
        kind = QStringLiteral("unavailable");
        break;
    case SyncState::Kind::upToDate:
        kind = QStringLiteral("upToDate");
        break;
    case SyncState::Kind::waiting:
        kind = QStringLiteral("waiting");
        break;
    case SyncState::Kind::failed:
        kind = QStringLiteral("failed");
        break;
    case SyncState::Kind::off:
        return QStringLiteral("off");
    case SyncState::Kind::starting:
        return QStringLiteral("starting");
    case SyncState::Kind::syncing:
        return QStringLiteral("syncing");
    }
    if (state.kind() == SyncState::Kind::upToDate) {
        const std::optional<QDateTime> &date = state.lastSynced();
        // Given in UTC, so the detail reads the same whatever time zone the run is in.
        return date ? kind + u'(' + date->toUTC().toString(Qt::ISODate) + u')' : kind;
    }
    return kind + QStringLiteral("(\"") + state.text() + QStringLiteral("\")");
}

// Finds the other store's version of one of the app's records. An object can't be shared between
// the stores, so its id goes across as a URI and is resolved in the other view context. Null if
// the id is unknown there, the record is deleted or the store fails.
Record *theirRecord(Store &other, const Record &record)
{
    try {
        const std::optional<ObjectID> id
            = other.managedObjectID(record.objectID().uriRepresentation());
        Record *const found = id ? other.viewContext()->existingObject(*id) : nullptr;
        return found && !found->isDeleted() ? found : nullptr;
    } catch (const StoreError &) {
        return nullptr;
    }
}

// Runs the remote steps in a fixed order over one second store, which this coroutine owns and
// lends to each step as a plain pointer. `directory` is taken by value, so it stays valid across
// the waits. A step whose records are missing ends the family here, except the deletion step,
// which is passed over when its invoice is gone.
QCoro::Task<> checkRemoteChanges(DocumentsModel *documents, Business *business, QString directory,
    Navigator *navigator, QWidget *window)
{
    Context *const app = business ? business->managedObjectContext() : nullptr;
    if (!app || !documents)
        co_return;
    std::unique_ptr<Store> other;
    try {
        other = otherComputerStore(directory);
    } catch (const StoreError &) {
        check(QStringLiteral("another copy of the database opens"), false, QString());
        co_return;
    }
    const std::optional<ObjectID> clientID
        = co_await checkRenamedClient(app, other.get(), navigator, window);
    if (!clientID)
        co_return;

    // The client has to be looked up by the new name, because the step before has just renamed it.
    navigator->setSection(SidebarSection::invoices);
    makeInvoicesToChange(*documents, clientNamed(app, QStringLiteral("Müller GmbH Berlin")));
    const QList<Document *> invoices = numberedInvoices(*documents);
    // Also asks whether the second store can see the first invoice; otherwise the following steps
    // would wait for changes that could never be made.
    if (invoices.size() < 3 || !their<Document>(*other, *invoices.first())) {
        check(QStringLiteral("there are invoices to change"), false,
            QString::number(invoices.size()));
        co_return;
    }
    // Only ids are kept for the second and third invoice. The pointers in `invoices` are from
    // before the waits in the steps between, so each record is fetched again just before its turn.
    const ObjectID secondID = invoices.at(1)->objectID();
    const ObjectID thirdID = invoices.at(2)->objectID();
    if (!co_await checkOpenEditorChange(documents, other.get(), invoices.first()))
        co_return;
    if (const Document *const second = appRecord<Document>(app, secondID))
        co_await checkOpenEditorDeleted(documents, other.get(), second, window);

    const Document *const third = appRecord<Document>(app, thirdID);
    if (!third)
        co_return;
    const std::optional<MergedInvoice> merged
        = co_await checkDuplicatesMerged(documents, business, other.get(), third, navigator);
    // Fetched again after the merge. The recurring step needs both the merged invoice and a client
    // that still exists.
    Client *const client = appRecord<Client>(app, *clientID);
    if (merged && client) {
        co_await checkRecurringOnTwoComputers(
            documents, other.get(), client, *merged, navigator, window);
    }
}

QCoro::Task<std::optional<MergedInvoice>> checkDuplicatesMerged(DocumentsModel *documents,
    Business *business, Store *other, const Document *third, Navigator *navigator)
{
    Context *const app = business->managedObjectContext();
    documents->setSelection({});
    // Everything needed later is copied out of `third` now, since the merge may keep the other
    // copy and delete this one.
    const MergedInvoice merged {third->uuid(), third->number()};
    const qint64 paidBefore = third->cachedPaidMinorUnits();
    const qsizetype linesBefore = third->linesInOrder().size();
    const BusinessNamedForRun named {business};
    // Read now: a merge that kept the blank business would leave this one deleted.
    const QString businessName = business->name();
    // The invoice is opened before the duplicates arrive, so that the last check here can tell
    // whether the editor follows the merge.
    const QUuid id = merged.id;
    documents->open(*third);
    (void)co_await waitUntil([documents, &id] { return sessionShows(documents, id); });

    QStringList keys;
    const std::optional<InvoiceCounter> counter = invoiceCounter(app, keys);
    if (!counter) {
        check(QStringLiteral("there's an invoice counter"), false, keys.join(QStringLiteral(", ")));
        co_return std::nullopt;
    }
    if (!saveDuplicatesThere(*other, *third, *counter))
        co_return std::nullopt;

    const Predicate sameInvoice = uuidIs(id);
    const Predicate sameCounter = Predicate::equal(QStringLiteral("key"), counter->key);
    // All three have to be down to one at the same moment: the businesses, the invoices with this
    // uuid and the counters with this key. The wait gets a limit of its own of five seconds.
    const bool mergedInTime = co_await waitUntil(
        [app, &sameInvoice, &sameCounter] {
            return countMatching(app, Business::entityName) == 1
                && countMatching(app, Document::entityName, sameInvoice) == 1
                && countMatching(app, NumberSequence::entityName, sameCounter) == 1;
        },
        milliseconds(5000));
    check(QStringLiteral("duplicates from another computer are merged on their own"), mergedInTime,
        QStringLiteral("%1 businesses, %2 copies")
            .arg(countMatching(app, Business::entityName))
            .arg(countMatching(app, Document::entityName, sameInvoice)));

    // Looked up by uuid instead of going on with `third`, since either copy may be the one that
    // was kept.
    const Document *const kept = firstDocumentMatching(app, sameInvoice);
    bool detailsKept = false;
    try {
        const Business *const current = Business::current(app, QLocale());
        // An empty name proves nothing, because the blank business would match it; it therefore
        // counts as a failure.
        detailsKept = !businessName.isEmpty() && current->name() == businessName;
    } catch (const StoreError &) { }
    check(QStringLiteral("keeping your business details"), detailsKept, QString());

    // Checks that payments were neither lost nor counted twice: an invoice with 500 paid before
    // must now have 1500, and as many lines as before. The -1 values stand for an invoice that
    // wasn't found.
    const qint64 paidWanted = paidBefore + 1000;
    const qint64 paid = kept ? kept->cachedPaidMinorUnits() : -1;
    const qsizetype lines = kept ? kept->linesInOrder().size() : -1;
    check(
        QStringLiteral(
            "the invoice once, with the payment made on the other computer, its lines not doubled"),
        kept && paid == paidWanted && lines == linesBefore,
        QStringLiteral("%1 paid of %2, %3 lines of %4")
            .arg(paid)
            .arg(paidWanted)
            .arg(lines)
            .arg(linesBefore));

    QString next;
    try {
        // If the merge removed this business, `next` stays empty and the check fails without a
        // call on a deleted record.
        if (!business->isDeleted()) {
            next = Numbering::peek(NumberedKind::invoice, QDateTime::currentDateTimeUtc(), nullptr,
                *business, DayCalendar::system())
                       .number;
        }
    } catch (const NumberingError &) {
    } catch (const StoreError &) { }
    // The other counter was left 40 past the highest value, so the next number is 41 past it: 7
    // here and 47 there give 48. Only the end of the text is compared, since other characters may
    // come before the counter.
    check(QStringLiteral("numbering carries on after the other computer's numbers"),
        !next.isEmpty() && next.endsWith(QString::number(counter->highest + 41)), next);

    const DocumentSession *const session = documents->session();
    const std::optional<ObjectID> open = session && session->document()
        ? std::optional(session->document()->objectID())
        : std::nullopt;
    // Compared by object id, because the two copies share a uuid and sessionShows couldn't say
    // which of them is open.
    const std::optional<ObjectID> keptID = kept ? std::optional(kept->objectID()) : std::nullopt;
    check(QStringLiteral("the open invoice moves to the copy that was kept"),
        open == keptID && !documents->remoteNotice(), QString());

    navigator->setSection(SidebarSection::invoices);
    co_await sleep(milliseconds(500));
    co_return merged;
}

QCoro::Task<> checkRecurringOnTwoComputers(DocumentsModel *documents, Store *other, Client *client,
    MergedInvoice merged, Navigator *navigator, QWidget *window)
{
    qsizetype rows = 0;
    for (const Document *document : documents->documents({DocumentKind::invoice}))
        rows += document->uuid() == merged.id ? 1 : 0;
    // The model has to hold exactly one row for the invoice. The window may show its number once
    // or not at all, but not twice.
    const qsizetype shown = Accessibility::tableTexts(window).count(merged.number);
    check(QStringLiteral("the list has it once"), rows == 1 && shown <= 1,
        QStringLiteral("%1 rows, %2 shown").arg(rows).arg(shown));
    documents->close();

    Context *const app = client->managedObjectContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DayCalendar calendar = DayCalendar::system();
    const Document *const theirTemplate = saveRetainerSeenThere(*other, app, client, now, calendar);
    // The id follows from the template and the day, and the check below counts the app's invoices
    // under it. Without a template or an occurrence there is nothing to compare, so the step ends.
    const std::optional<QUuid> occurrence = theirTemplate
        ? RecurringInvoices::occurrenceID(*theirTemplate, calendar.startOfDay(now), calendar)
        : std::nullopt;
    if (!occurrence)
        co_return;

    // Both computers make today's invoice before either hears of the other's: nothing may be
    // awaited in between, so no remote change is merged here first.
    QList<Document *> there;
    try {
        there = RecurringInvoices::makeDue(other->viewContext(), now, 60, calendar);
    } catch (const std::exception &) { }
    // Runs second, after the other store has made and stored its invoice. Passing takes three
    // things: one invoice made there, none made here, and a single one with the occurrence's uuid
    // in the app's store.
    const QList<Document *> here = documents->runRecurring(now);
    check(QStringLiteral("a recurring invoice another computer already made isn't made twice"),
        there.size() == 1 && here.isEmpty()
            && countMatching(app, Document::entityName, uuidIs(*occurrence)) == 1,
        QStringLiteral("%1 there, %2 here").arg(there.size()).arg(here.size()));
    documents->setMadeByRecurring({});

    // Gives the client back the name that checkRenamedClient looks for, the same way it was taken:
    // through a save by the other computer.
    const QString name = QStringLiteral("Müller GmbH");
    if (Client *const theirs = their<Client>(*other, *client)) {
        theirs->setName(name);
        saveOtherComputer(*other);
    }
    (void)co_await waitUntil([client, &name] { return client->name() == name; });
    navigator->setSection(SidebarSection::invoices);
}

// Takes visible windows alone, so a settings window that was closed but still exists isn't
// mistaken for an open one.
QWidget *visibleWindowTitled(const QString &title)
{
    for (QWidget *window : windows()) {
        if (window->isVisible() && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

// Sets the tab before triggering the menu entry, so the window comes up on it, and then recognises
// the window by that tab's title. The window is looked up once more after the wait; null means it
// didn't appear in time.
QCoro::Task<QWidget *> openSettings(Navigator *navigator, SettingsTab tab)
{
    navigator->setSettingsTab(tab);
    if (QAction *const item = settingsItem(mainWindow()))
        item->trigger();
    const QString wanted = title(tab);
    co_await waitUntil([&wanted] { return visibleWindowTitled(wanted) != nullptr; });
    co_return visibleWindowTitled(wanted);
}

namespace {

// What the family records, in the order a passing run records it.
QStringList syncChecks()
{
    // These names repeat the texts used in the parts below, so a change to one belongs in both
    // places. Checks recorded only when a step can't go on, such as "there are invoices to
    // change", aren't listed.
    return {
        QStringLiteral("a test run never syncs"),
        QStringLiteral("the switch is named for screen readers"),
        QStringLiteral("the switch is there to press"),
        QStringLiteral("the switch asks before turning sync on"),
        QStringLiteral("it asks"),
        QStringLiteral("saying the data is backed up and merged"),
        QStringLiteral("Turn On and Restart backs up, remembers and restarts"),
        QStringLiteral("until the restart it says so"),
        QStringLiteral("turning it off asks"),
        QStringLiteral("Turn Off and Restart turns it off"),
        QStringLiteral("without a sync folder it says to choose one"),
        QStringLiteral("and won't turn on"),
        QStringLiteral("with sync off, the sidebar has no sync line"),
        QStringLiteral("while syncing, the sidebar says so"),
        QStringLiteral("then that it's up to date"),
        QStringLiteral("a full disk shows in the sidebar"),
        QStringLiteral("clicking it opens Settings › Sync"),
        QStringLiteral("which says what to do"),
        QStringLiteral("and recovers when syncing works again"),
        QStringLiteral("off again, the sync line goes"),
        QStringLiteral("a client renamed on another computer is renamed in the list"),
        QStringLiteral("a change from another computer reaches the open editor"),
        QStringLiteral("keeping your unsaved edit"),
        QStringLiteral("saving keeps both"),
        QStringLiteral("an invoice deleted on another computer closes"),
        QStringLiteral("and says why"),
        QStringLiteral("an alert explains"),
        QStringLiteral("duplicates from another computer are merged on their own"),
        QStringLiteral("keeping your business details"),
        QStringLiteral(
            "the invoice once, with the payment made on the other computer, its lines not doubled"),
        QStringLiteral("numbering carries on after the other computer's numbers"),
        QStringLiteral("the open invoice moves to the copy that was kept"),
        QStringLiteral("the list has it once"),
        QStringLiteral("a recurring invoice another computer already made isn't made twice"),
    };
}

} // namespace

QCoro::Task<> checkSync(Subjects subjects)
{
    declare(syncChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    if (!environment)
        co_return;
    SyncModel *const sync = environment->syncModel();
    BackupsModel *const backups = environment->backups();
    const std::optional<QString> dataDirectory = environment->dataDirectory();
    if (!sync || !environment->syncCoordinator() || !backups || !dataDirectory || !subjects.window)
        co_return;
    // Has to come before the hooks and simulated states below, while the model still shows how the
    // run was really started.
    check(QStringLiteral("a test run never syncs"),
        !environment->syncsWithFolder() && !sync->isActive() && !environment->syncEngine(),
        QString());

    // The hooks stand in for the folder while the family runs; the families after it meet the
    // real check again.
    struct AvailabilityRestored
    {
        // Keeps the hook as it is before the first part replaces it; the destructor puts it back
        // on every way out, an exception included.
        SyncModel::AvailabilityCheck saved = SyncModel::checkAvailability;
        ~AvailabilityRestored() { SyncModel::checkAvailability = saved; }
    } availabilityRestored;

    Navigator *const navigator = environment->navigator();
    co_await checkSyncSwitch(sync, backups, navigator, environment->settings());
    co_await checkSyncStatus(sync, navigator, subjects.window);
    // Put back by hand already here, because the refresh on the next line has to ask the real
    // check and the destructor runs only at the end.
    SyncModel::checkAvailability = availabilityRestored.saved;
    co_await sync->refreshAvailability();

    if (environment->clients()) {
        co_await checkRemoteChanges(
            subjects.documents, subjects.business, *dataDirectory, navigator, subjects.window);
    }
}

QCoro::Task<> checkSyncSwitch(
    SyncModel *sync, BackupsModel *backups, Navigator *navigator, QSettings *settings)
{
    // Comes before the first refresh, so that the settings already name a folder when the model
    // takes in the answer "available".
    SyncCheckFolder folder(sync, settings);
    SyncModel::checkAvailability = answeringSync(SyncAvailability::available);
    co_await sync->refreshAvailability();

    QWidget *const window = co_await openSettings(navigator, SettingsTab::icloud);
    if (!window) {
        check(QStringLiteral("Settings › Sync opens"), false, windowTitles(false));
        co_return;
    }
    // Declared after `folder`, so it is destroyed first: open questions and messages go before the
    // folder and its choice do.
    const SyncQuestionsCleared cleared {sync};
    co_await sleep(milliseconds(400));

    const QString &name = syncSwitchName();
    const QString describing = QStringLiteral("Sync");
    QWidget *const pane = syncPane(window);
    // Expects exactly one switch in the pane, with exactly this name; a second or unnamed one
    // fails.
    check(QStringLiteral("the switch is named for screen readers"),
        Accessibility::switchNames(pane) == QStringList {name},
        Accessibility::describe(describing, pane));

    // The starting points for the counts below. The restart counter goes on from zero through both
    // halves, so one restart is expected after turning sync on and two after turning it off.
    const qsizetype backupsBefore = backups->files().size();
    relaunches() = 0;
    // The switch is accepted in either role, as a check box or as a button.
    const QList<QAccessible::Role> switchRoles {QAccessible::CheckBox, QAccessible::Button};
    const bool pressed = Accessibility::press(name, window, switchRoles);
    check(QStringLiteral("the switch is there to press"), pressed,
        Accessibility::describe(describing, pane));

    bool asked = co_await waitUntil([window] { return sheet(window) != nullptr; });
    // Pressing the switch may only ask: the change is pending, and the stored wish still says off
    // until the question is answered.
    check(QStringLiteral("the switch asks before turning sync on"),
        asked && sync->pendingChange() == std::optional(true) && !sync->wantsSync(), QString());
    if (QWidget *const question = sheet(window)) {
        const QStringList texts = Accessibility::texts(question);
        expectContains(
            texts, QStringLiteral("Sync with Other Computers?"), QStringLiteral("it asks"));
        check(QStringLiteral("saying the data is backed up and merged"),
            anyStartsWith(texts, QStringLiteral("This computer's data is backed up, then")),
            listText(texts));
        snapshot(window, QStringLiteral("sync-turn-on"));
        (void)Accessibility::press(QStringLiteral("Turn On and Restart"), question);
    }

    (void)co_await waitUntil([] { return relaunches() == 1; });
    // Exactly one new backup is wanted; none or two fail. If the question never came up, nothing
    // was confirmed, and the missing restart fails the check.
    const qsizetype madeBackups = backups->files().size() - backupsBefore;
    check(QStringLiteral("Turn On and Restart backs up, remembers and restarts"),
        relaunches() == 1 && sync->wantsSync() && madeBackups == 1,
        QStringLiteral("%1 restarts, %2 backups").arg(relaunches()).arg(madeBackups));

    const QString hint
        = QStringLiteral("Restart %1 to start syncing.").arg(Identity::productName());
    const bool hinted
        = co_await waitUntil([window, &hint] { return windowMentions(window, hint); });
    check(QStringLiteral("until the restart it says so"), hinted, syncStateText(sync->state()));

    (void)Accessibility::press(name, window, switchRoles);
    asked = co_await waitUntil([window] { return sheet(window) != nullptr; });
    if (QWidget *const question = asked ? sheet(window) : nullptr) {
        expectContains(Accessibility::texts(question),
            QStringLiteral("Stop Syncing with Other Computers?"),
            QStringLiteral("turning it off asks"));
        (void)Accessibility::press(QStringLiteral("Turn Off and Restart"), question);
    }
    (void)co_await waitUntil([] { return relaunches() == 2; });
    check(QStringLiteral("Turn Off and Restart turns it off"),
        relaunches() == 2 && !sync->wantsSync(), QString::number(relaunches()));

    // The folder goes and the hook's answer changes with it, then the refresh brings both to the
    // model. From here on the pane has to explain why sync can't be turned on.
    folder.forget();
    SyncModel::checkAvailability = answeringSync(SyncAvailability::noAccount);
    co_await sync->refreshAvailability();
    // Taken from the same function the app words its problems with, so the check follows a change
    // in the wording.
    const QString noFolder = problem(SyncAvailability::noAccount).value_or(QString());
    const bool told
        = co_await waitUntil([window, &noFolder] { return windowShows(window, noFolder); });
    check(QStringLiteral("without a sync folder it says to choose one"), told, QString());

    // Asks the model directly instead of pressing the switch. A refusal has to leave a message and
    // no pending question, and the wish has to stay off.
    sync->request(true);
    const std::optional<SyncModel::Message> &message = sync->message();
    check(QStringLiteral("and won't turn on"),
        !sync->pendingChange() && message && message->text == noFolder
            && message->title == QStringLiteral("Can't Sync with Other Computers")
            && !sync->wantsSync(),
        QString());

    // `message` refers to the model's own value, so this comes after the check has read it.
    // Clearing it also takes the message away before the window closes.
    sync->setMessage(std::nullopt);
    co_await sleep(milliseconds(300));
    window->close();
}

// Shows each sync state without any real syncing: the model is told that it is active and is then
// fed events by hand. It relies on sync being off at the start, as checkSyncSwitch leaves it, and
// turns it off again at the end.
QCoro::Task<> checkSyncStatus(SyncModel *sync, Navigator *navigator, QWidget *window)
{
    navigator->setSection(SidebarSection::invoices);
    check(QStringLiteral("with sync off, the sidebar has no sync line"), !showsSyncLine(window),
        QString());

    SyncModel::checkAvailability = answeringSync(SyncAvailability::available);
    sync->setWantsSync(true);
    sync->simulateActive(true, SyncAvailability::available);

    // One id for the start and the end of the same import, so the second event finishes the step
    // that the first one began.
    const QUuid fetch = QUuid::createUuid();
    using Kind = SyncEvent::Kind;
    sync->receive(syncEvent(fetch, Kind::importChanges, false, false));
    const QString syncing = syncLinePrefix() + QStringLiteral("Syncing\u2026");
    bool shown = co_await waitUntil([window, &syncing] { return windowShows(window, syncing); });
    check(QStringLiteral("while syncing, the sidebar says so"), shown, QString());

    sync->receive(syncEvent(fetch, Kind::importChanges, true, true));
    const QString upToDate = syncLinePrefix() + QStringLiteral("Up to date");
    shown = co_await waitUntil([window, &upToDate] { return windowShows(window, upToDate); });
    check(QStringLiteral("then that it's up to date"), shown, QString());

    snapshot(window, QStringLiteral("sync-sidebar"));
    // An export of its own, under a new id, that arrives already ended and failed; no event for
    // its start is needed.
    sync->receive(syncEvent(QUuid::createUuid(), Kind::exportChanges, true, false,
        SyncError(SyncError::Kind::diskFull)));
    const QString notSyncing = syncLinePrefix() + QStringLiteral("Not syncing");
    shown = co_await waitUntil([window, &notSyncing] { return windowShows(window, notSyncing); });
    check(QStringLiteral("a full disk shows in the sidebar"), shown, QString());

    (void)Accessibility::press(notSyncing, window);
    const QString tabTitle = title(SettingsTab::icloud);
    shown = co_await waitUntil([&tabTitle] { return visibleWindowTitled(tabTitle) != nullptr; });
    check(QStringLiteral("clicking it opens Settings › Sync"), shown, windowTitles(true));

    if (QWidget *const settings = visibleWindowTitled(tabTitle)) {
        co_await sleep(milliseconds(300));
        const QStringList texts = Accessibility::texts(settings);
        // The state and its advice are read as one text, so the whole of it has to match. On a
        // failure the detail gives the last 12 texts: of 30 those from index 18 on, of 5 all of
        // them.
        check(QStringLiteral("which says what to do"),
            texts.contains(QStringLiteral("Not syncing, The disk with the sync folder is full. "
                                          "Free up space, and syncing carries on by itself.")),
            listText(texts.mid(std::max<qsizetype>(0, texts.size() - 12))));

        snapshot(settings, QStringLiteral("sync-settings-problem"));
        // No one clears the problem by hand: a later export that succeeds has to be enough.
        sync->receive(syncEvent(QUuid::createUuid(), Kind::exportChanges, true, true));
        const QString recovered = QStringLiteral("Up to date, Last synced just now");
        shown = co_await waitUntil(
            [settings, &recovered] { return windowShows(settings, recovered); });
        // Detail only, not part of the result. The search heeds case, so a text with nothing but
        // "Sync" in it isn't collected.
        QStringList mentions;
        for (const QString &text : Accessibility::texts(settings)) {
            if (text.contains(QStringLiteral("sync")))
                mentions.append(text);
        }
        check(QStringLiteral("and recovers when syncing works again"), shown, listText(mentions));

        snapshot(settings, QStringLiteral("sync-settings"));
        settings->close();
    }

    // No folder is chosen in the run: that is what the model says once sync is off again.
    sync->simulateActive(false, SyncAvailability::noAccount);
    // Undoes the two calls that turned sync on at the start, so that the remote changes afterwards
    // run with it off.
    sync->setWantsSync(false);
    shown = co_await waitUntil([window] { return !showsSyncLine(window); });
    check(QStringLiteral("off again, the sync line goes"), shown, QString());
}

QCoro::Task<> checkSyncTab(QWidget *settingsWindow)
{
    // The pane looks at the folder when it shows; the answer comes from a worker thread.
    const QString noFolder = problem(SyncAvailability::noAccount).value_or(QString());
    (void)co_await waitUntil(
        [settingsWindow, &noFolder] { return windowMentions(settingsWindow, noFolder); });
    // Read once, after the wait, so all three checks judge the same state of the pane. If the wait
    // ran out, the check for the folder text records it.
    const QStringList texts = Accessibility::texts(settingsWindow);
    expectContains(texts, syncSwitchName(), QStringLiteral("Sync has its switch"));
    expectContains(texts, noFolder, QStringLiteral("and says to choose a sync folder"));
    expectContains(texts,
        QStringLiteral("Turning sync on merges this computer's data with what's already in the "
                       "sync folder. Your business details, tax rates and numbering are "
                       "combined, not doubled."),
        QStringLiteral("and what turning it on does"));
}

} // namespace SelfCheck
