#pragma once

#include "app/selfcheck/SelfCheck.h"
#include "core/store/Record.h"

#include <QString>
#include <QUuid>

#include <optional>

class BackupsModel;
class Business;
class Client;
class Document;
class DocumentsModel;
class Navigator;
class QSettings;
class SyncModel;
class SyncState;
class Store;

namespace SelfCheck {

// The sync family: the run never syncs, then the switch, the sync status and changes from
// another computer, all without a sync engine. Restarts go to the run's relaunch recorder.
// Records nothing without the sync model, the sync coordinator, the backups model or the data
// directory; the changes from another computer need the clients model too. Leaves sync off,
// no sync folder chosen, the model's availability as the real check sees it (no folder), the
// main window on Invoices, the Sync tab chosen and the settings window closed.
QCoro::Task<> checkSync(Subjects subjects);

// The switch in Settings › Sync against a sync folder the check makes for itself and removes
// again: turning on asks, backs up, remembers and restarts; turning off asks and restarts;
// without a folder it says to choose one and won't turn on. The availability hook answers what
// each step needs and stays replaced; relaunches() is counted from 0.
QCoro::Task<> checkSyncSwitch(
    SyncModel *sync, BackupsModel *backups, Navigator *navigator, QSettings *settings);

// The sidebar's sync line and the Sync pane following hand-made sync events, as the engine's
// signals would feed them, from off through syncing, up to date and a full disk back to off.
QCoro::Task<> checkSyncStatus(SyncModel *sync, Navigator *navigator, QWidget *window);

// Changes saved by another computer, played by a second store on the library's file in
// `directory` whose saves carry the author "another computer": "Müller GmbH" renamed in the
// client list, an edit of the open invoice merged with the editor's unsaved one, the open
// invoice deleted, which closes it with an alert, then the third invoice made on both
// computers (checkDuplicatesMerged) and a recurring invoice made on both on the same day
// (checkRecurringOnTwoComputers), which gives the client its name back. Nothing is handed
// over by hand: the changes reach the app through the file and its remote-change processing.
// Tops the library up to three numbered invoices when earlier families left fewer. The second
// store goes on every way out, last; the main window is left on Invoices with nothing open.
QCoro::Task<> checkRemoteChanges(DocumentsModel *documents, Business *business, QString directory,
    Navigator *navigator, QWidget *window);

// The invoice that both computers made, as it should show once merged.
struct MergedInvoice
{
    QUuid id;
    QString number;
};

// Records that two computers both made, arriving from the other one through `other`: a blank
// business, the invoice counter 40 further on and a copy of `third`, made a minute earlier,
// with its top-level lines and payments and one more payment of 1000. Within 5 s the app has
// merged them on its own: one business keeping the user's details, one invoice with the
// payment and its lines once, numbering after the other computer's, and the editor, opened
// on `third`, on the copy that was kept. Answers the merged invoice, or nothing when there is
// no invoice counter (one failed check) or `other` can't see `third`. Leaves Invoices shown.
QCoro::Task<std::optional<MergedInvoice>> checkDuplicatesMerged(DocumentsModel *documents,
    Business *business, Store *other, const Document *third, Navigator *navigator);

// The merged invoice once in the list, then a recurring template "Synced retainer" for
// `client` due today: `other` makes today's invoice and the app runs its recurring invoices at
// the same moment, before either hears of the other, and makes none. Last, `other` gives
// `client` back the name "Müller GmbH". Leaves nothing open and Invoices shown; the template
// and its one invoice stay.
QCoro::Task<> checkRecurringOnTwoComputers(DocumentsModel *documents, Store *other, Client *client,
    MergedInvoice merged, Navigator *navigator, QWidget *window);

// The record as another store over the same file sees it; null for a record of another
// library or one that store can't find.
[[nodiscard]] Record *theirRecord(Store &other, const Record &record);
// The same, only when it is a T.
template<typename T>
[[nodiscard]] T *their(Store &other, const Record &record)
{
    return dynamic_cast<T *>(theirRecord(other, record));
}

// The shown settings window on the Sync tab of a run without a sync folder.
QCoro::Task<> checkSyncTab(QWidget *settingsWindow);

// Settings on `tab` as a person opens it: the tab chosen, then the first menu's Ctrl+, item.
// Answers the first visible window titled like the tab within 3 s, else null.
QCoro::Task<QWidget *> openSettings(Navigator *navigator, SettingsTab tab);

// The first visible window titled `title`, in window order; null when there is none.
[[nodiscard]] QWidget *visibleWindowTitled(const QString &title);

// A sync state as the checks' details show it: its kind, and in parentheses its quoted text
// or its date, as in unavailable("Restart Quillmoor to start syncing.").
[[nodiscard]] QString syncStateText(const SyncState &state);

} // namespace SelfCheck
