#pragma once

#include "core/documents/Totals.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class DocumentSession;
struct ObjectChanges;

// The totals of a session's document for a section that shows them, added up again only when
// a change of the session's records may change them: a title or description typed into a long
// document's line doesn't, and adding its lines up read every line's sub-lines from the store
// at each keystroke.
//
// The session tells its change before its records' change reaches this, so a section shows
// what it has at the session's change, and `changed` then calls it again with the new totals.
// Main thread only; `session` must outlive it.
class SessionTotals : public QObject
{
    Q_OBJECT

public:
    SessionTotals(DocumentSession *session, QObject *parent);

    // Added up at the first call, then again after each change that may change them.
    [[nodiscard]] const Totals::Result &current();

    // Whether a change of records may change a document's totals.
    [[nodiscard]] static bool mayChange(const ObjectChanges &changes);

signals:
    // The totals were added up again after a change of the session's records.
    void changed();

private:
    void follow(const ObjectChanges &changes);

    const QPointer<DocumentSession> m_session;
    std::optional<Totals::Result> m_totals;
};
