/*
 * Builds the states the sync status shows and derives the title, symbol name, attention flag and
 * detail line from the kind, text and date that each state holds. describing() is where errors
 * come in: it maps one to a waiting, unavailable or failed state, calling itself for the items of
 * a partial failure and for an underlying cause. The other getters then switch on the kind alone,
 * while detail() also reads the stored text or date.
 */
#include "core/sync/SyncState.h"

#include "core/sync/SyncAvailability.h"
#include "core/sync/SyncError.h"
#include "core/values/Identity.h"
#include "core/values/RelativeTime.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString stateText(const char *text)
{
    return QCoreApplication::translate("SyncState", text);
}

// A sentence that names the product at %1.
QString namingProduct(const char *text)
{
    // The sentence is translated before the name goes in, so a translation may put %1 wherever its
    // grammar needs it.
    return stateText(text).arg(Identity::productName());
}

// Ranks the states of a partial failure's items for describing(): the higher number is shown.
// describing() yields only the three kinds named here, so the default is a floor for the rest.
int severity(const SyncState &state)
{
    switch (state.kind()) {
    case SyncState::Kind::failed:
        return 3;
    case SyncState::Kind::unavailable:
        return 2;
    case SyncState::Kind::waiting:
        return 1;
    default:
        return 0;
    }
}

// describing() both builds its fallback sentence with this prefix and recognises that sentence by
// it, so the two uses must share one string.
const QString &genericPrefix()
{
    static const QString prefix = QStringLiteral("Syncing stopped: ");
    return prefix;
}

} // namespace

SyncState::SyncState(Kind kind, QString text, std::optional<QDateTime> date)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_date(std::move(date))
{ }

SyncState SyncState::unavailable(const QString &text)
{
    return SyncState(Kind::unavailable, text);
}

SyncState SyncState::upToDate(const std::optional<QDateTime> &lastSynced)
{
    // Without a date the state keeps its title, but detail() gives no line.
    return SyncState(Kind::upToDate, {}, lastSynced);
}

SyncState SyncState::waiting(const QString &text)
{
    return SyncState(Kind::waiting, text);
}

SyncState SyncState::failed(const QString &text)
{
    return SyncState(Kind::failed, text);
}

SyncState SyncState::off()
{
    return SyncState(Kind::off);
}

SyncState SyncState::starting()
{
    return SyncState(Kind::starting);
}

SyncState SyncState::syncing()
{
    return SyncState(Kind::syncing);
}

SyncState SyncState::describing(const SyncError &error)
{
    using ErrorKind = SyncError::Kind;
    switch (error.kind()) {
    case ErrorKind::folderUnavailable:
        return waiting(stateText("Waiting for the sync folder. Changes sync once it's back."));
    case ErrorKind::folderBusy:
        return waiting(
            stateText("The sync folder is busy right now. Syncing carries on in a moment."));
    case ErrorKind::noFolder:
        // Dereferenced unchecked: problem() has to give a text for noAccount.
        return unavailable(*problem(SyncAvailability::noAccount));
    case ErrorKind::permissionDenied:
        return failed(namingProduct("This copy of %1 can't reach its sync data."));
    case ErrorKind::newerFormat:
        return failed(
            namingProduct("Another computer is syncing with a newer version of %1. Update "
                          "this one to keep syncing."));
    case ErrorKind::diskFull:
        return failed(stateText("The disk with the sync folder is full. Free up space, and "
                                "syncing carries on by itself."));
    case ErrorKind::folderWiped:
        return waiting(namingProduct("%1's data was deleted from the sync folder, so this computer "
                                     "is writing its copy again."));
    case ErrorKind::partialFailure:
        // One state has to stand for all items, so the most severe wins. An empty list falls
        // through to the cause or the description below.
        if (!error.items().isEmpty()) {
            QList<SyncState> states;
            for (const SyncError &item : error.items())
                states.append(describing(item));
            // Stable, so that among equals the item listed first is shown: folderBusy (1),
            // diskFull (3), permissionDenied (3) gives the sentence about the full disk.
            std::stable_sort(states.begin(), states.end(),
                [](const SyncState &a, const SyncState &b) { return severity(a) > severity(b); });
            return states.constFirst();
        }
        break;
    case ErrorKind::other:
        break;
    }
    // An underlying error says more, unless all it gives is the generic sentence.
    if (const SyncError *cause = error.underlying(); cause && cause != &error) {
        const SyncState described = describing(*cause);
        // A cause that waits, is unavailable or fails with a sentence of its own replaces this
        // error. If it only came to the generic sentence, this error's own description is used
        // instead.
        if (described.kind() != Kind::failed || !described.text().startsWith(genericPrefix()))
            return described;
    }
    return failed(genericPrefix() + error.description());
}

QString SyncState::title() const
{
    switch (m_kind) {
    case Kind::unavailable:
    case Kind::failed:
        return QCoreApplication::translate("SyncState", "Not syncing");
    case Kind::upToDate:
        return QCoreApplication::translate("SyncState", "Up to date");
    case Kind::waiting:
        return QCoreApplication::translate("SyncState", "Waiting to sync");
    case Kind::off:
        return QCoreApplication::translate("SyncState", "Sync is off");
    case Kind::starting:
        return QCoreApplication::translate("SyncState", "Getting ready\u2026");
    case Kind::syncing:
        break;
    }
    // Syncing leaves the switch by break and lands here; with no default above, a compiler can
    // warn when a new kind isn't handled.
    return QCoreApplication::translate("SyncState", "Syncing\u2026");
}

QString SyncState::systemImage() const
{
    switch (m_kind) {
    case Kind::unavailable:
    case Kind::failed:
        return QStringLiteral("exclamationmark.icloud");
    case Kind::upToDate:
        return QStringLiteral("checkmark.icloud");
    case Kind::waiting:
        return QStringLiteral("icloud");
    case Kind::off:
        return QStringLiteral("icloud.slash");
    case Kind::starting:
    case Kind::syncing:
        break;
    }
    return QStringLiteral("arrow.triangle.2.circlepath.icloud");
}

bool SyncState::needsAttention() const
{
    // Waiting is left out because it passes without the user doing anything.
    return m_kind == Kind::unavailable || m_kind == Kind::failed;
}

std::optional<QString> SyncState::detail(
    const QDateTime &now, const QLocale &locale, const QTimeZone &zone) const
{
    // Three kinds carry their sentence as text, up to date works its line out from the date below,
    // and the others have no line.
    switch (m_kind) {
    case Kind::unavailable:
    case Kind::waiting:
    case Kind::failed:
        return m_text;
    case Kind::upToDate:
        break;
    case Kind::off:
    case Kind::starting:
    case Kind::syncing:
        return std::nullopt;
    }
    // An invalid date counts as none, so it never reaches the phrase.
    if (!m_date || !m_date->isValid())
        return std::nullopt;
    // A date ahead of the clock (another computer's clock, or this one set back) is recent.
    if (m_date->secsTo(now) < 60)
        return QCoreApplication::translate("SyncState", "Last synced just now");
    // Reached from a full minute on: 59 seconds still reads "just now", 60 gets a relative phrase.
    return QCoreApplication::translate("SyncState", "Last synced %1")
        .arg(RelativeTime::phrase(*m_date, now, locale, zone));
}
