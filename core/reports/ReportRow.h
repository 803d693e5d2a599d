#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/model/DocumentKind.h"
#include "core/model/DocumentStatus.h"
#include "core/store/ObjectID.h"
#include "core/store/Predicate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Context;

// One payment of a report's document, read without the record.
struct ReportPayment
{
    int64_t amountMinorUnits = 0;
    std::optional<QDateTime> date;
    std::optional<QDateTime> createdAt;

    bool operator==(const ReportPayment &) const = default;
};

// What the reports read of one document, in one query without making records.
struct ReportRow
{
    ObjectID id;
    qint16 kindRaw = 0;
    qint16 statusRaw = 0;
    QString number;
    std::optional<QDateTime> issueDate;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> validUntil;
    std::optional<QDateTime> paidAt;
    int64_t cachedNetMinorUnits = 0;
    int64_t cachedTotalMinorUnits = 0;
    int64_t cachedPaidMinorUnits = 0;
    int64_t cachedLateFeesMinorUnits = 0;
    bool taxExempt = false;
    // Null without a client.
    ObjectID client;
    // Client::displayName, empty without a client.
    QString clientName;
    // Not deleted, in the order of Document::sortedPayments; read only for documents that
    // mayHavePaid().
    QList<ReportPayment> payments;

    bool operator==(const ReportRow &) const = default;

    // An unknown kind reads as an invoice.
    [[nodiscard]] DocumentKind kind() const;
    // Total + late fees - paid, saturating.
    [[nodiscard]] int64_t cachedAmountDueMinorUnits() const
    {
        return amountDue(cachedTotalMinorUnits, cachedLateFeesMinorUnits, cachedPaidMinorUnits);
    }
    [[nodiscard]] static int64_t amountDue(int64_t total, int64_t lateFees, int64_t paid);

    // Whether anything was paid on the document or it is marked paid; the payments of
    // others never count.
    [[nodiscard]] bool mayHavePaid() const { return mayHavePaid(cachedPaidMinorUnits, statusRaw); }
    [[nodiscard]] static bool mayHavePaid(int64_t cachedPaidMinorUnits, qint16 statusRaw);

    // Which documents a report reads: their kinds and currency (compared exactly), and
    // optionally only those in one status or that may have paid something. Unless `issuedIn`,
    // `paidIn` and `orStatus` are all empty, only the documents that meet one of them: issued in
    // one of the `issuedIn` ranges, paid on something in one of the `paidIn` ranges (a payment
    // dated in it, or marked paid in it), or in the status `orStatus`.
    struct Selection
    {
        QList<DocumentKind> kinds;
        QString currencyCode;
        std::optional<DocumentStatus> status;
        bool mayHavePaidOnly = false;
        QList<DocumentFilter::Range> issuedIn;
        QList<DocumentFilter::Range> paidIn;
        std::optional<DocumentStatus> orStatus;

        // The condition on documents, or, with `documentKey` ("document"), on the records
        // that belong to them (lines, payments), so that those are read by a join rather
        // than a list of documents. `paidIn` widens it to everything that may have paid.
        [[nodiscard]] Predicate predicate(const QString &documentKey = QString()) const;
    };

    enum class Payments : uint8_t { read, skipped };

    // The selected documents in the context with its pending changes, in store order; with
    // the payments of those that may have paid something unless skipped. Throws StoreError.
    [[nodiscard]] static QList<ReportRow> fetch(
        Context *context, const Selection &selection, Payments payments = Payments::read);
};
