#pragma once

#include "core/documents/DocumentRow.h"
#include "core/documents/PackedRows.h"
#include "core/model/DocumentKind.h"
#include "core/store/BackgroundRead.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class Context;
struct ObjectChanges;

// The rows of a list's kinds read ahead on a thread of their own over a reader of the saved
// library, for the first list that shows them: handed out once, and only while they are what a
// fetch from the context would give, i.e. the context had no unsaved changes when the read
// began and nothing the rows show changed in it since, here or by another writer. Once read,
// their texts are copied onto this thread a part per event-loop turn (a whole library's at
// once held the window), and only then is the read announced. Rows for a list that may not
// show for a while can wait packed instead (PackedRows, a tenth of their memory): packed on
// the reading thread, copied here at once and unpacked when taken. Main thread.
class PreparedRows final : public QObject
{
public:
    // How the rows wait to be taken.
    enum class Form { whole, packed };

    // `read` runs on this thread once the read ended, well or not, and the rows are copied
    // here; never when no read began.
    PreparedRows(Context *context, const QList<DocumentKind> &kinds, BackgroundRead::Opener open,
        std::function<void()> read = {}, Form form = Form::whole, QObject *parent = nullptr);
    // Waits for a read still running: it reads through the app's model and statics.
    ~PreparedRows() override;

    // The rows of `kinds` in store order, as DocumentRow::fetch makes them, waiting for the
    // read when it still runs; nothing when they are for other kinds, out of date or failed.
    // Rows handed out are gone from here.
    [[nodiscard]] std::optional<QList<DocumentRow>> take(const QList<DocumentKind> &kinds);
    [[nodiscard]] const QList<DocumentKind> &kinds() const { return m_kinds; }
    // Whether take() would give nothing whatever the read brings.
    [[nodiscard]] bool isStale() const { return m_stale; }
    // Whether the read still runs (going now would wait for it).
    [[nodiscard]] bool isReading() const { return m_read.isRunning(); }
    // Rows copied here per event-loop turn once the read ended.
    void setRowsCopiedPerTurn(qsizetype rows) { m_rowsPerTurn = std::max<qsizetype>(rows, 1); }

private:
    void follow(const ObjectChanges &changes);
    // Gives the rows texts of their own made on this thread, so that the reader's heap can go:
    // up to `rows` more of them, or all that are left.
    void copyHere(std::optional<qsizetype> rows = std::nullopt);
    // A part per turn, then the announcement.
    void copySome();

    QPointer<Context> m_context;
    QList<DocumentKind> m_kinds;
    bool m_stale = false;
    bool m_copied = false;
    qsizetype m_copiedRows = 0;
    qsizetype m_rowsPerTurn = 4000;
    BackgroundRead::Copies m_copies;
    std::function<void()> m_readDone;
    QFutureWatcher<void> m_read;
    std::shared_ptr<std::optional<QList<DocumentRow>>> m_rows
        = std::make_shared<std::optional<QList<DocumentRow>>>();
    // In the packed form, the rows instead of m_rows.
    std::shared_ptr<std::optional<PackedRows>> m_packed;
};
