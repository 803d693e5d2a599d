#include "core/reports/ReportRow.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportData.h"
#include "core/store/Context.h"
#include "core/store/RowReader.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The key paths of a report row, in the order fetch() reads them.
enum ReportColumn {
    reportKindColumn,
    reportStatusColumn,
    reportNumberColumn,
    reportIssueDateColumn,
    reportDueDateColumn,
    reportValidUntilColumn,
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
        QStringLiteral("validUntil"),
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

// The payments of the selected documents that may have paid something, by document, in
// payment order.
QHash<ObjectID, QList<ReportPayment>> paymentsByDocument(
    Context *context, ReportRow::Selection selection)
{
    selection.mayHavePaidOnly = true;
    FetchRequest request;
    request.entityName = QStringLiteral("Payment");
    request.predicate = selection.predicate(QStringLiteral("document"));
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

Predicate ReportRow::Selection::predicate(const QString &documentKey) const
{
    const QString prefix = documentKey.isEmpty() ? QString() : documentKey + u'.';
    const auto key = [&](const char *name) {
        return prefix + QLatin1StringView(name);
    };
    QVariantList raws;
    for (const DocumentKind kind : kinds)
        raws.append(int(rawValue(kind)));
    Predicate result = Predicate::in(key("kindRaw"), raws)
        && Predicate::equal(key("currencyCode"), currencyCode);
    if (issued) {
        result = result && Predicate::greaterOrEqual(key("issueDate"), issued->start)
            && Predicate::less(key("issueDate"), issued->end);
    }
    if (status)
        result = result && Predicate::equal(key("statusRaw"), int(rawValue(*status)));
    if (mayHavePaidOnly || paidIn) {
        result = result
            && (Predicate::notEqual(key("cachedPaidMinorUnits"), 0)
                || Predicate::equal(key("statusRaw"), int(rawValue(DocumentStatus::paid))));
    }
    return result;
}

QList<ReportRow> ReportRow::fetch(Context *context, const Selection &selection, Payments payments)
{
    QHash<ObjectID, QList<ReportPayment>> paid;
    if (payments == Payments::read || selection.paidIn)
        paid = paymentsByDocument(context, selection);
    // Documents with a payment in the range; the others are skipped before they are decoded.
    QSet<ObjectID> paidInRange;
    if (selection.paidIn) {
        for (auto document = paid.cbegin(); document != paid.cend(); ++document) {
            for (const ReportPayment &payment : *document) {
                if (payment.date && ReportData::contains(*selection.paidIn, *payment.date)) {
                    paidInRange.insert(document.key());
                    break;
                }
            }
        }
    }

    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = selection.predicate();
    // Client names are made once per client, not once per document.
    QHash<ObjectID, QString> clientNames;
    QString storedName;
    QList<ReportRow> rows;
    context->readRows(request, reportKeyPaths(), [&](const ObjectID &id, const RowReader &values) {
        const std::optional<QDateTime> paidAt = values.date(reportPaidAtColumn);
        if (selection.paidIn && !paidInRange.contains(id)
            && !(paidAt && ReportData::contains(*selection.paidIn, *paidAt))) {
            return;
        }
        ReportRow row;
        row.id = id;
        row.kindRaw = qint16(values.integer(reportKindColumn));
        row.statusRaw = qint16(values.integer(reportStatusColumn));
        row.number = values.text(reportNumberColumn);
        row.issueDate = values.date(reportIssueDateColumn);
        row.dueDate = values.date(reportDueDateColumn);
        row.validUntil = values.date(reportValidUntilColumn);
        row.paidAt = paidAt;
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
            row.payments = paid.take(id);
        rows.append(std::move(row));
    });
    return rows;
}

bool ReportRow::mayHavePaid(int64_t cachedPaidMinorUnits, qint16 statusRaw)
{
    return cachedPaidMinorUnits != 0 || statusRaw == rawValue(DocumentStatus::paid);
}
