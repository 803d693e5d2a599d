/*
 * Reads documents for reports as plain values through Context::readRows, in up to three steps. If
 * the selection has paid ranges, the documents with a payment dated in them are looked up first,
 * because their ids become part of the main condition. The main read then fills one row per
 * document and notes which rows may have paid something. Last, the payments of those rows are
 * read, sorted and attached by row index. One predicate builder serves documents and the records
 * that belong to them by prefixing its key paths.
 */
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
    // Each enumerator is the position of its key path in reportKeyPaths(), and fetch() reads
    // values by that position. A column added to only one of the two lists shifts the ones after
    // it.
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

// Built once, on first use. "client.name" follows the relation, so the name arrives in the same
// read as the document.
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

// The condition of `selection` on documents, or on the records with the key `documentKey`
// that belong to them. A document is paid on something in a `paidIn` range when it is marked
// paid in it or is among `paidDocuments`; without that list, whenever it may have paid.
Predicate selectionPredicate(const ReportRow::Selection &selection, const QString &documentKey,
    const std::optional<QVariantList> &paidDocuments)
{
    // With the key "document", "kindRaw" becomes "document.kindRaw"; with an empty key it stays as
    // it is and addresses the document itself.
    const QString prefix = documentKey.isEmpty() ? QString() : documentKey + u'.';
    const auto key = [&](const char *name) {
        return prefix + QLatin1StringView(name);
    };
    // Start included and end excluded, as in ReportData::contains, so an instant on the border of
    // two adjoining ranges belongs to the later one only.
    const auto within = [&](const char *name, const DocumentFilter::Range &range) {
        return Predicate::greaterOrEqual(key(name), range.start)
            && Predicate::less(key(name), range.end);
    };
    // Kinds are matched by raw value. A document with an unknown kind is therefore not selected,
    // although kind() would read it as an invoice.
    QVariantList raws;
    for (const DocumentKind kind : selection.kinds)
        raws.append(int(rawValue(kind)));
    Predicate result = Predicate::in(key("kindRaw"), raws)
        && Predicate::equal(key("currencyCode"), selection.currencyCode);
    // Negated, so that the status indexes stay unused: a report's status (sent) holds much of
    // a library, and reading it through an index, row by row and sorted back into store
    // order, takes twice as long as one pass over the table.
    if (selection.status)
        result = result && !Predicate::notEqual(key("statusRaw"), int(rawValue(*selection.status)));
    // The store's form of ReportRow::mayHavePaid(). The two must change together: if this one were
    // narrower, the join in fetch() would leave rows without their payments.
    const Predicate mayHavePaid = Predicate::notEqual(key("cachedPaidMinorUnits"), 0)
        || Predicate::equal(key("statusRaw"), int(rawValue(DocumentStatus::paid)));
    if (selection.mayHavePaidOnly)
        result = result && mayHavePaid;

    // The reasons are alternatives among themselves but come on top of the conditions above. One
    // issue range plus orStatus gives: kind and currency match, and the document is issued in the
    // range or has that status. Without reasons nothing more is required.
    QList<Predicate> reasons;
    for (const DocumentFilter::Range &range : selection.issuedIn)
        reasons.append(within("issueDate", range));
    if (selection.orStatus)
        reasons.append(Predicate::equal(key("statusRaw"), int(rawValue(*selection.orStatus))));
    if (!selection.paidIn.isEmpty()) {
        // An absent list and an empty one differ. Absent means the payments were not looked up, so
        // the wide condition applies; empty means none was dated in the ranges, so only documents
        // marked paid in them remain for this reason.
        if (paidDocuments) {
            QList<Predicate> markedPaid;
            for (const DocumentFilter::Range &range : selection.paidIn)
                markedPaid.append(within("paidAt", range));
            // A paidAt date alone is not enough: with a cached paid amount of 0 and another status
            // than paid, this reason does not hold.
            reasons.append(mayHavePaid && Predicate::anyOf(markedPaid));
            if (!paidDocuments->isEmpty()) {
                // The list holds document ids, so they are compared with the record itself when
                // documents are read, and with the relation when its parts are.
                reasons.append(Predicate::in(
                    documentKey.isEmpty() ? Predicate::selfKeyPath : documentKey, *paidDocuments));
            }
        } else {
            reasons.append(mayHavePaid);
        }
    }
    if (!reasons.isEmpty())
        result = result && Predicate::anyOf(reasons);
    return result;
}

// The selected documents that may have paid something with a payment dated in one of the
// `paidIn` ranges.
QVariantList documentsPaidIn(Context *context, ReportRow::Selection selection)
{
    QList<Predicate> dated;
    for (const DocumentFilter::Range &range : selection.paidIn) {
        dated.append(Predicate::greaterOrEqual(QStringLiteral("date"), range.start)
            && Predicate::less(QStringLiteral("date"), range.end));
    }
    // The selection is a copy, cut down for this lookup. Issue ranges and orStatus are
    // alternatives to a payment date, so keeping them would lose payments on documents that meet
    // neither. Kinds, currency and status still apply.
    selection.mayHavePaidOnly = true;
    selection.issuedIn.clear();
    selection.paidIn.clear();
    selection.orStatus.reset();
    FetchRequest request;
    request.entityName = QStringLiteral("Payment");
    request.predicate
        = selectionPredicate(selection, QStringLiteral("document"), std::nullopt)
        && Predicate::anyOf(dated);
    // A set, since a document with two payments in the ranges is reported twice by the read.
    QSet<ObjectID> documents;
    context->readRows(request, {QStringLiteral("document")},
        [&](const ObjectID &, const RowReader &values) { documents.insert(values.object(0)); });
    QVariantList ids;
    ids.reserve(documents.size());
    for (const ObjectID &document : documents)
        ids.append(QVariant::fromValue(document));
    return ids;
}

// The payments of the documents, by document, in payment order.
QHash<ObjectID, QList<ReportPayment>> paymentsOf(Context *context, const Predicate &ofDocuments)
{
    FetchRequest request;
    request.entityName = QStringLiteral("Payment");
    request.predicate = ofDocuments;
    QHash<ObjectID, QList<ReportPayment>> payments;
    context->readRows(request,
        {QStringLiteral("document"), QStringLiteral("amountMinorUnits"), QStringLiteral("date"),
            QStringLiteral("createdAt")},
        [&](const ObjectID &, const RowReader &values) {
            payments[values.object(0)].append({values.integer(1), values.date(2), values.date(3)});
        });
    for (QList<ReportPayment> &list : payments) {
        // The order matters to ReportData::amountPaid, which uses up the total payment by payment.
        // Payments that compare equal keep the order in which they were read.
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

int64_t ReportRow::amountDue(int64_t total, int64_t lateFees, int64_t paid)
{
    // Not clamped: 10000 plus 500 late fees minus 3000 gives 7500, while an overpaid document
    // gives a negative amount.
    return Saturating::subtract(Saturating::add(total, lateFees), paid);
}

Predicate ReportRow::Selection::predicate(const QString &documentKey) const
{
    // No Context is at hand to look up payment dates, so with paid ranges the condition can take
    // in more documents than fetch() returns.
    return selectionPredicate(*this, documentKey, std::nullopt);
}

QList<ReportRow> ReportRow::fetch(Context *context, const Selection &selection, Payments payments)
{
    std::optional<QVariantList> paidDocuments;
    if (!selection.paidIn.isEmpty())
        paidDocuments = documentsPaidIn(context, selection);

    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = selectionPredicate(selection, QString(), paidDocuments);
    // Client names are made once per client, not once per document.
    QHash<ObjectID, QString> clientNames;
    // Kept outside the callback and used again as the target for each client name that is read.
    QString storedName;
    QList<ReportRow> rows;
    // Maps a document to its index in the row list. An index stays valid while the list grows,
    // where a pointer could be left dangling by a reallocation.
    QHash<ObjectID, qsizetype> paying;
    context->readRows(request, reportKeyPaths(), [&](const ObjectID &id, const RowReader &values) {
        ReportRow row;
        row.id = id;
        row.kindRaw = qint16(values.integer(reportKindColumn));
        row.statusRaw = qint16(values.integer(reportStatusColumn));
        row.number = values.text(reportNumberColumn);
        row.issueDate = values.date(reportIssueDateColumn);
        row.dueDate = values.date(reportDueDateColumn);
        row.validUntil = values.date(reportValidUntilColumn);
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
        // Has to come before the append: the current size is the index this row is about to get,
        // and the row is moved from afterwards.
        if (payments == Payments::read && row.mayHavePaid())
            paying.insert(id, rows.size());
        rows.append(std::move(row));
    });
    // Also the way out for Payments::skipped, which leaves this map empty and so saves the payment
    // read.
    if (paying.isEmpty())
        return rows;

    // A narrowed selection names its documents; otherwise the join reads the payments of
    // nearly every document without a long list of them.
    Predicate ofPaying;
    if (selection.issuedIn.isEmpty() && selection.paidIn.isEmpty() && !selection.orStatus) {
        // The copy keeps kinds, currency and status, so the join covers the same documents as the
        // main read, less those that cannot have paid.
        Selection paid = selection;
        paid.mayHavePaidOnly = true;
        ofPaying = paid.predicate(QStringLiteral("document"));
    } else {
        QVariantList ids;
        ids.reserve(paying.size());
        for (auto row = paying.cbegin(); row != paying.cend(); ++row)
            ids.append(QVariant::fromValue(row.key()));
        ofPaying = Predicate::in(QStringLiteral("document"), ids);
    }
    QHash<ObjectID, QList<ReportPayment>> paid = paymentsOf(context, ofPaying);
    // Payments of a document outside the map are dropped. A row that gets none keeps an empty
    // list, which amountPaid reads as "no payments" and, if the document is marked paid, counts in
    // full on its paid date.
    for (auto document = paid.begin(); document != paid.end(); ++document) {
        const auto row = paying.constFind(document.key());
        if (row != paying.cend())
            rows[*row].payments = std::move(*document);
    }
    return rows;
}

bool ReportRow::mayHavePaid(int64_t cachedPaidMinorUnits, qint16 statusRaw)
{
    // Compared with 0 rather than tested for being positive, so a negative paid amount also has
    // its payments read.
    return cachedPaidMinorUnits != 0 || statusRaw == rawValue(DocumentStatus::paid);
}
