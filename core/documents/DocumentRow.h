#pragma once

#include "core/model/DocumentKind.h"
#include "core/model/DocumentStatus.h"
#include "core/model/ReminderLevel.h"
#include "core/store/ObjectID.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>

class Context;
class QCollator;

// What a document list shows of one document, read in one query without making records.
// Lists only display, so they work on these snapshots; actions look the record up by `uuid`.
struct DocumentRow
{
    ObjectID id;
    QUuid uuid;
    QString number;
    qint16 kindRaw = 0;
    qint16 statusRaw = 0;
    QString title;
    bool hasClient = false;
    QString clientName;
    QString projectName;
    QUuid projectID;
    QString tags;
    std::optional<QDateTime> issueDate;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> validUntil;
    std::optional<QDateTime> createdAt;
    qint64 cachedTotalMinorUnits = 0;
    qint64 cachedPaidMinorUnits = 0;
    qint64 cachedLateFeesMinorUnits = 0;
    QString currencyCode;
    QString madeBy;
    std::optional<ReminderLevel> lastReminderLevel;

    // Filled by fetch(), once per fetch, so that searching and sorting a long list does no
    // per-row text work: number, client, title, project and tags joined by spaces, folded
    // as the store folds text; and the number's CollationKeys key in the standard
    // collator's order (empty when not made here).
    QString foldedSearchText;
    QByteArray numberSortKey;

    // Unknown codes read as a document does: an invoice, a draft.
    [[nodiscard]] DocumentKind kind() const;
    [[nodiscard]] DocumentStatus status() const;
    // The issue date, else the creation date, else a date before any real one.
    [[nodiscard]] QDateTime createdAtForSorting() const;
    // Total + late fees - paid, saturating.
    [[nodiscard]] qint64 cachedAmountDueMinorUnits() const;
    [[nodiscard]] bool isPartlyPaid() const;
    // `tags` split and cleaned as Document::tagList does.
    [[nodiscard]] QStringList tagList() const;

    // The derived fields are made from the others.
    [[nodiscard]] bool operator==(const DocumentRow &other) const;

    // Some of the documents: those holding one of `uuids`, or linked to one of `clients` or
    // `projects`.
    struct Some
    {
        QList<QUuid> uuids;
        QList<ObjectID> clients;
        QList<ObjectID> projects;
    };

    // What a row reads of its document (with its reminders and payments), of the document's
    // client and of its project: changes of other keys leave every row as it was.
    [[nodiscard]] static const QSet<QString> &documentKeys();
    [[nodiscard]] static const QSet<QString> &clientKeys();
    [[nodiscard]] static const QSet<QString> &projectKeys();

    // The documents of `kinds` in the context (no kinds: every document but recurring
    // templates, of any stored kind; its pending changes included, those of their
    // clients and projects too), in store order, with their derived fields made with
    // `collator`. Throws StoreError. With `only`, just those documents. Room is made for
    // `expected` rows (say, the last fetch's count). Readers that neither search nor sort the
    // rows leave the derived fields empty with `derived` false.
    [[nodiscard]] static QList<DocumentRow> fetch(Context *context,
        const QList<DocumentKind> &kinds, const QCollator &collator,
        const std::optional<Some> &only = std::nullopt,
        std::optional<qsizetype> expected = std::nullopt, bool derived = true);
    // Makes the derived fields of rows as fetch() makes them, for rows made otherwise (kept
    // packed, say).
    static void derive(QList<DocumentRow> &rows, const QCollator &collator);
};

// Every member moves by its bytes, so lists of rows grow and shift without touching each row.
Q_DECLARE_TYPEINFO(DocumentRow, Q_RELOCATABLE_TYPE);
