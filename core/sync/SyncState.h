#pragma once

#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

class SyncError;

// What the sync status shows: one state with a title, a symbol, a detail line and whether it
// needs the user's attention.
class SyncState
{
public:
    enum class Kind { unavailable, upToDate, waiting, failed, off, starting, syncing };

    // Sync can't be used; the text says why.
    [[nodiscard]] static SyncState unavailable(const QString &text);
    // The last successful import or export ended then.
    [[nodiscard]] static SyncState upToDate(const std::optional<QDateTime> &lastSynced);
    // Syncing pauses for a reason that passes by itself.
    [[nodiscard]] static SyncState waiting(const QString &text);
    // Syncing stopped; the text says why.
    [[nodiscard]] static SyncState failed(const QString &text);
    [[nodiscard]] static SyncState off();
    // On, but nothing synced yet.
    [[nodiscard]] static SyncState starting();
    [[nodiscard]] static SyncState syncing();

    // The state an error of a sync run leads to, with its sentence.
    [[nodiscard]] static SyncState describing(const SyncError &error);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const std::optional<QDateTime> &lastSynced() const { return m_date; }

    [[nodiscard]] QString title() const;
    // The symbol's name; the views map it to an icon.
    [[nodiscard]] QString systemImage() const;
    [[nodiscard]] bool needsAttention() const;
    // The line under the title; absent for states that need none. A time is told in the
    // locale's words, counted in the zone.
    [[nodiscard]] std::optional<QString> detail(const QDateTime &now,
        const QLocale &locale = QLocale::system(),
        const QTimeZone &zone = SystemZone::current()) const;

    bool operator==(const SyncState &) const = default;

private:
    SyncState(Kind kind, QString text = {}, std::optional<QDateTime> date = {});

    Kind m_kind;
    QString m_text;
    std::optional<QDateTime> m_date;
};
