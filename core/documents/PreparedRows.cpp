#include "core/documents/PreparedRows.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/values/LocalizedSort.h"

#include <QLocale>
#include <QMetaObject>

#include <algorithm>

#include <utility>

PreparedRows::PreparedRows(Context *context, const QList<DocumentKind> &kinds,
    BackgroundRead::Opener open, std::function<void()> read, Form form, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_kinds(kinds)
{
    // A reader sees the saved library alone.
    if (!context || context->hasChanges()) {
        m_stale = true;
        return;
    }
    connect(context, &Context::objectsDidChange, this, &PreparedRows::follow);
    m_readDone = std::move(read);
    connect(&m_read, &QFutureWatcher<void>::finished, this, &PreparedRows::copySome);
    if (form == Form::packed)
        m_packed = std::make_shared<std::optional<PackedRows>>();
    m_read.setFuture(BackgroundRead::run(
        std::move(open), [rows = m_rows, packed = m_packed, kinds](Context *reader) {
            QList<DocumentRow> read
                = DocumentRow::fetch(reader, kinds, LocalizedSort::standardCollator(QLocale()));
            // The whole rows go here, on the reading thread, with the rest of its heap.
            if (packed)
                packed->emplace(read);
            else
                *rows = std::move(read);
        }));
}

PreparedRows::~PreparedRows()
{
    m_read.disconnect(this);
    m_read.waitForFinished();
}

std::optional<QList<DocumentRow>> PreparedRows::take(const QList<DocumentKind> &kinds)
{
    if (m_stale || kinds != m_kinds || !m_context)
        return std::nullopt;
    m_read.waitForFinished();
    copyHere();
    std::optional<QList<DocumentRow>> rows = std::exchange(*m_rows, std::nullopt);
    if (m_packed && *m_packed) {
        rows = (*m_packed)->unpack(LocalizedSort::standardCollator(QLocale()));
        m_packed->reset();
    }
    m_stale = true;
    // Unsaved changes may not have been reported yet, and the reader can't see them.
    if (!rows || m_context->hasChanges())
        return std::nullopt;
    // The reader's IDs name the same rows in the context's store.
    const Store *store = m_context->store();
    for (DocumentRow &row : *rows)
        row.id = store->sameRow(row.id);
    return rows;
}

void PreparedRows::copySome()
{
    // Rows that will never be handed out aren't copied.
    if (!m_stale && !m_copied && (*m_rows || (m_packed && *m_packed))) {
        copyHere(m_rowsPerTurn);
        if (!m_copied && !m_stale) {
            QMetaObject::invokeMethod(this, &PreparedRows::copySome, Qt::QueuedConnection);
            return;
        }
    }
    // Queued: what it runs may take the rows and so delete this object.
    if (m_readDone)
        QMetaObject::invokeMethod(this, std::exchange(m_readDone, {}), Qt::QueuedConnection);
}

void PreparedRows::copyHere(std::optional<qsizetype> rows)
{
    if (m_copied)
        return;
    if (m_packed) {
        // Small enough to copy at once.
        if (*m_packed) {
            (*m_packed)->copyHere();
            m_copied = true;
            BackgroundRead::releaseFreePagesSoon();
        }
        return;
    }
    if (!*m_rows)
        return;
    QList<DocumentRow> &all = **m_rows;
    const qsizetype end = rows ? std::min(all.size(), m_copiedRows + *rows) : all.size();
    for (; m_copiedRows < end; ++m_copiedRows) {
        DocumentRow &row = all[m_copiedRows];
        for (QString *text : {&row.number, &row.title, &row.clientName, &row.projectName,
                 &row.tags, &row.currencyCode, &row.madeBy, &row.foldedSearchText})
            *text = m_copies.text(*text);
        row.numberSortKey = m_copies.bytes(row.numberSortKey);
    }
    if (m_copiedRows < all.size())
        return;
    m_copied = true;
    // The copies hold the read texts too: they go on the reads' thread with its pages.
    BackgroundRead::releaseFreePagesSoon(
        std::make_shared<BackgroundRead::Copies>(std::exchange(m_copies, {})));
}

void PreparedRows::follow(const ObjectChanges &changes)
{
    // Other writers' saves too: a read that began before theirs misses what they wrote.
    if (touchesEntities(changes,
            {Document::entityName, Client::entityName, Project::entityName, Payment::entityName,
                Reminder::entityName})) {
        m_stale = true;
        disconnect(m_context, nullptr, this, nullptr);
    }
}
