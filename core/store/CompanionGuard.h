#pragma once

#include <QString>

// Opening a library in WAL mode makes an empty log and index beside it when there
// were none. A guard made before the connection removes them again once the
// connection is closed (it must outlive it), so that a file that is only looked at,
// or refused, keeps nothing new beside it. A log with content is always kept.
class CompanionGuard
{
public:
    explicit CompanionGuard(const QString &file);
    ~CompanionGuard();
    CompanionGuard(const CompanionGuard &) = delete;
    CompanionGuard &operator=(const CompanionGuard &) = delete;

    // Keeps the companions: the file stays open and in use.
    void dismiss() { m_dismissed = true; }

private:
    QString m_wal;
    QString m_shm;
    bool m_hadWal;
    bool m_hadShm;
    bool m_dismissed = false;
};
