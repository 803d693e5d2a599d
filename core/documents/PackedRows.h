#pragma once

#include "core/documents/DocumentRow.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

class QCollator;

// A list's rows kept in a small part of their memory while no one looks at them, to be
// unpacked without reading the store: fields go into one byte string (numbers as variable
// length integers, dates as differences, number and title as UTF-8) and the texts many rows
// share (client, project, tags, currency, maker) into a table, each once. The derived fields
// are made again on unpacking. Dates come back in UTC, at the same instant.
class PackedRows
{
public:
    PackedRows() = default;
    explicit PackedRows(const QList<DocumentRow> &rows);

    [[nodiscard]] qsizetype size() const { return m_count; }
    // About the heap the packed rows take.
    [[nodiscard]] qsizetype bytes() const;
    // The rows as they were packed, in their order, derived fields made with `collator`.
    [[nodiscard]] QList<DocumentRow> unpack(const QCollator &collator) const;
    // Gives every block the packed rows hold a copy made on the calling thread: packed on a
    // reading thread, they would keep pages of its heap resident.
    void copyHere();

private:
    QByteArray m_bytes;
    // Index 0 is the null text and the null uuid.
    QList<QString> m_texts;
    QList<QUuid> m_uuids;
    // The IDs' entities and stores, with no key.
    QList<ObjectID> m_kinds;
    qsizetype m_count = 0;
};
