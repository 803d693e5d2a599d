#include "core/reports/ReportRow.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/store/RowReader.h"

#include <QHash>

#include <algorithm>

namespace {

// The key paths of a report row, in the order fetch() reads them.
enum ReportColumn {
    reportKindColumn,
    reportStatusColumn,
    reportNumberColumn,
    reportIssueDateColumn,
    reportDueDateColumn,
    reportPaidAtColumn,
    reportNetColumn,
    reportTotalColumn,
    reportPaidColumn,
    reportLateFeesColumn,
    reportTaxExemptColumn,
    reportClientColumn,
    reportClientNameColumn,
};

const QStringList &reportKeyPaths()
{
    static const QStringList paths {
        QStringLiteral("kindRaw"),
        QStringLiteral("statusRaw"),
        QStringLiteral("number"),
        QStringLiteral("issueDate"),
        QStringLiteral("dueDate"),
        QStringLiteral("paidAt"),
        QStringLiteral("cachedNetMinorUnits"),
        QStringLiteral("cachedTotalMinorUnits"),
        QStringLiteral("cachedPaidMinorUnits"),
        QStringLiteral("cachedLateFeesMinorUnits"),
        QStringLiteral("taxExempt"),
        QStringLiteral("client"),
        QStringLiteral("client.name"),
    };
    return paths;
}

// The payments of the documents, by document, in payment order.
QHash<ObjectID, QList<ReportPayment>> paymentsByDocument(
    Context *context, const QVariantList &documents)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Payment");
    request.predicate = Predicate::in(QStringLiteral("document"), documents);
    QHash<ObjectID, QList<ReportPayment>> payments;
    context->readRows(request,
        {QStringLiteral("document"), QStringLiteral("amountMinorUnits"), QStringLiteral("date"),
            QStringLiteral("createdAt")},
        [&](const ObjectID &, const RowReader &values) {
            payments[values.object(0)].append({values.integer(1), values.date(2), values.date(3)});
        });
    for (QList<ReportPayment> &list : payments) {
        std::stable_sort(
            list.begin(), list.end(), [](const ReportPayment &a, const ReportPayment &b) {
                return Document::comesBefore(a.date, a.createdAt, b.date, b.createdAt);
            });
    }
    return payments;
}

} // namespace

DocumentKind ReportRow::kind() const
{
    return documentKindFromRawValue(kindRaw).value_or(DocumentKind::invoice);
}

int64_t ReportRow::cachedAmountDueMinorUnits() const
{
    return Saturating::subtract(
        Saturating::add(cachedTotalMinorUnits, cachedLateFeesMinorUnits), cachedPaidMinorUnits);
}

QList<ReportRow> ReportRow::fetch(Context *context, const QList<DocumentKind> &kinds,
    const QString &currencyCode, Payments payments, const Predicate &narrowing)
{
    QVariantList raws;
    for (const DocumentKind kind : kinds)
        raws.append(int(rawValue(kind)));
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("kindRaw"), raws)
        && Predicate::equal(QStringLiteral("currencyCode"), currencyCode) && narrowing;

    // Client names are made once per client, not once per document.
    QHash<ObjectID, QString> clientNames;
    QString storedName;
    QList<ReportRow> rows;
    QVariantList paidDocuments;
    context->readRows(request, reportKeyPaths(), [&](const ObjectID &id, const RowReader &values) {
        ReportRow row;
        row.id = id;
        row.kindRaw = qint16(values.integer(reportKindColumn));
        row.statusRaw = qint16(values.integer(reportStatusColumn));
        row.number = values.text(reportNumberColumn);
        row.issueDate = values.date(reportIssueDateColumn);
        row.dueDate = values.date(reportDueDateColumn);
        row.paidAt = values.date(reportPaidAtColumn);
        row.cachedNetMinorUnits = values.integer(reportNetColumn);
        row.cachedTotalMinorUnits = values.integer(reportTotalColumn);
        row.cachedPaidMinorUnits = values.integer(reportPaidColumn);
        row.cachedLateFeesMinorUnits = values.integer(reportLateFeesColumn);
        row.taxExempt = values.integer(reportTaxExemptColumn) != 0;
        row.client = values.object(reportClientColumn);
        if (!row.client.isNull()) {
            const auto known = clientNames.constFind(row.client);
            if (known != clientNames.cend()) {
                row.clientName = *known;
            } else {
                values.assignText(reportClientNameColumn, storedName);
                row.clientName
                    = clientNames.insert(row.client, Client::displayName(storedName)).value();
            }
        }
        if (payments == Payments::read && row.mayHavePaid())
            paidDocuments.append(QVariant::fromValue(id));
        rows.append(std::move(row));
    });
    if (!paidDocuments.isEmpty()) {
        QHash<ObjectID, QList<ReportPayment>> paid = paymentsByDocument(context, paidDocuments);
        for (ReportRow &row : rows)
            row.payments = paid.take(row.id);
    }
    return rows;
}

bool ReportRow::mayHavePaid(int64_t cachedPaidMinorUnits, qint16 statusRaw)
{
    return cachedPaidMinorUnits != 0 || statusRaw == rawValue(DocumentStatus::paid);
}

Predicate ReportRow::mayHavePaidPredicate()
{
    return Predicate::notEqual(QStringLiteral("cachedPaidMinorUnits"), 0)
        || Predicate::equal(QStringLiteral("statusRaw"), int(rawValue(DocumentStatus::paid)));
}
