/*
 * Builds the tax report: net and tax summed per rate, plus one entry per counted document.
 * Candidates are fetched, reduced to revenue and sorted; each is then either left out or counted
 * with a fraction of its amounts, which is below the whole for a partly paid invoice. The parts of
 * the counted documents are read in three queries, their totals calculated anew, and every tax
 * line is prorated before it enters both its rate row and the entry. The basis decides which date
 * selects a document, which fraction counts and how the parts are looked up.
 */
#include "core/reports/TaxReport.h"

#include "core/documents/DocumentTotals.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportRow.h"
#include "core/store/Context.h"
#include "core/store/RowReader.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace {

// One stored part with the sort index that orders it among its siblings.
template<class Values>
struct Ordered
{
    int32_t sortIndex = 0;
    Values values;
};

// Sorts its own copy and drops the indexes: (2, B), (1, A), (2, C) becomes A, B, C, as parts with
// equal indexes keep the order in which they were read.
template<class Values>
QList<Values> inOrder(QList<Ordered<Values>> parts)
{
    std::stable_sort(
        parts.begin(), parts.end(), [](const Ordered<Values> &a, const Ordered<Values> &b) {
            return a.sortIndex < b.sortIndex;
        });
    QList<Values> values;
    values.reserve(parts.size());
    for (const Ordered<Values> &part : parts)
        values.append(part.values);
    return values;
}

// The id stays with a top line because its child lines are filed under it.
struct LinePart
{
    ObjectID id;
    DocumentTotals::StoredLine values;
};

// Holds only lines without a parent; child lines are kept apart, by the id of their parent line.
struct DocumentParts
{
    QList<Ordered<LinePart>> topLines;
    QList<Ordered<DocumentTotals::StoredDiscount>> discounts;
    QList<Ordered<DocumentTotals::StoredFee>> fees;
};

// Reads the lines, discounts and fees of the documents, one read each, and works out each
// document's totals as DocumentTotals does for a record.
class TotalsReader
{
public:
    // `ofDocuments` selects the parts (their key "document") of the counted documents, and
    // may take in more.
    TotalsReader(Context *context, const Predicate &ofDocuments)
    {
        // In this read and the two below, the callback addresses values by position in the key
        // list, so the list and the numbers must change together.
        FetchRequest lines {QStringLiteral("LineItem"), ofDocuments};
        context->readRows(lines,
            {QStringLiteral("document"), QStringLiteral("parent"), QStringLiteral("sortIndex"),
                QStringLiteral("quantityThousandths"), QStringLiteral("unitPriceMinorUnits"),
                QStringLiteral("vatBasisPoints")},
            [&](const ObjectID &id, const RowReader &values) {
                const Ordered<LinePart> line {int32_t(values.integer(2)),
                    {id, {values.integer(3), values.integer(4), int32_t(values.integer(5))}}};
                // A child is filed under its parent's id without looking the parent up, so lines
                // may arrive in any order.
                const ObjectID parent = values.object(1);
                if (parent.isNull())
                    m_parts[values.object(0)].topLines.append(line);
                else
                    m_children[parent].append({line.sortIndex, line.values.values});
            });
        FetchRequest discounts {QStringLiteral("Discount"), ofDocuments};
        context->readRows(discounts,
            {QStringLiteral("document"), QStringLiteral("sortIndex"), QStringLiteral("kindRaw"),
                QStringLiteral("basisPoints"), QStringLiteral("amountMinorUnits")},
            [&](const ObjectID &, const RowReader &values) {
                // Kind, rate and amount are passed on as stored; which of them applies is left to
                // DocumentTotals.
                const DocumentTotals::StoredDiscount discount {
                    int16_t(values.integer(2)), int32_t(values.integer(3)), values.integer(4)};
                m_parts[values.object(0)].discounts.append(
                    Ordered<DocumentTotals::StoredDiscount> {int32_t(values.integer(1)), discount});
            });
        FetchRequest fees {QStringLiteral("Fee"), ofDocuments};
        context->readRows(fees,
            {QStringLiteral("document"), QStringLiteral("sortIndex"),
                QStringLiteral("amountMinorUnits"), QStringLiteral("vatBasisPoints")},
            [&](const ObjectID &, const RowReader &values) {
                const DocumentTotals::StoredFee fee {values.integer(2), int32_t(values.integer(3))};
                m_parts[values.object(0)].fees.append(
                    Ordered<DocumentTotals::StoredFee> {int32_t(values.integer(1)), fee});
            });
    }

    [[nodiscard]] Totals::Result totals(const ReportRow &document) const
    {
        // A document without stored parts is not in the map and gets empty lists, so its totals
        // are still calculated.
        const DocumentParts parts = m_parts.value(document.id);
        QList<DocumentTotals::StoredLine> lines;
        // The result is one flat list with children right behind their parent: A with a1 and a2,
        // then B, gives A, a1, a2, B.
        for (const LinePart &top : inOrder(parts.topLines)) {
            lines.append(top.values);
            lines.append(inOrder(m_children.value(top.id)));
        }
        return DocumentTotals::calculate(
            lines, inOrder(parts.discounts), inOrder(parts.fees), document.taxExempt);
    }

private:
    QHash<ObjectID, DocumentParts> m_parts;
    QHash<ObjectID, QList<Ordered<DocumentTotals::StoredLine>>> m_children;
};

// How a counted document enters the report: the fraction paid / whole of its amounts, and
// the entry's date.
struct Counted
{
    // Points into the document list held by TaxReport::make and does not own the row.
    const ReportRow *document = nullptr;
    int64_t paid = 1;
    int64_t whole = 1;
    std::optional<QDateTime> date;
};

std::optional<Counted> counted(
    const ReportRow &document, const DocumentFilter::Range &range, ReportBasis basis)
{
    // On the invoiced basis a document counts in full or not at all, whatever was paid on it; one
    // without an issue date is left out.
    if (basis == ReportBasis::invoiced) {
        if (!document.issueDate || !ReportData::contains(range, *document.issueDate))
            return std::nullopt;
        return Counted {&document, 1, 1, document.issueDate};
    }
    // On the paid basis a credit note counts in full on its paid date, provided it is marked paid.
    // Payments recorded on it are not consulted.
    if (document.kindRaw == rawValue(DocumentKind::creditNote)) {
        if (document.statusRaw != rawValue(DocumentStatus::paid) || !document.paidAt
            || !ReportData::contains(range, *document.paidAt)) {
            return std::nullopt;
        }
        return Counted {&document, 1, 1, document.paidAt};
    }
    // An invoice counts by the part paid in the range: 5950 of a total of 11900 gives the fraction
    // one half.
    const int64_t paid = ReportData::amountPaid(document, range);
    const int64_t whole = document.cachedTotalMinorUnits;
    // Nothing paid in the range means no entry, and a total of 0 offers no whole to take a
    // fraction of.
    if (paid == 0 || whole == 0)
        return std::nullopt;
    // Searching from the end finds the last payment in the range, whose date the entry takes. The
    // paid date remains only for a document without payments, since otherwise a nonzero amount
    // requires a payment dated in the range.
    std::optional<QDateTime> date = document.paidAt;
    for (auto payment = document.payments.crbegin(); payment != document.payments.crend();
         ++payment) {
        if (payment->date && ReportData::contains(range, *payment->date)) {
            date = payment->date;
            break;
        }
    }
    return Counted {&document, paid, whole, date};
}

} // namespace

int64_t TaxReport::Row::gross() const
{
    return Saturating::add(net, tax);
}

int64_t TaxReport::Entry::gross() const
{
    return Saturating::add(net, tax);
}

TaxReport::Row TaxReport::total() const
{
    Row sum;
    for (const Row &row : rows) {
        sum.net = Saturating::add(sum.net, row.net);
        sum.tax = Saturating::add(sum.tax, row.tax);
    }
    return sum;
}

namespace {

// Only documents issued in the range, or paid on something in it, can count.
ReportRow::Selection candidateSelection(
    const DocumentFilter::Range &range, ReportBasis basis, const QString &currencyCode)
{
    // Filled by position, so this relies on kinds and currencyCode being the first two members of
    // Selection.
    ReportRow::Selection selection {
        {DocumentKind::invoice, DocumentKind::creditNote}, currencyCode};
    if (basis == ReportBasis::invoiced)
        selection.issuedIn = {range};
    else
        selection.paidIn = {range};
    return selection;
}

} // namespace

QList<ReportRow> TaxReport::candidates(Context *context, const DocumentFilter::Range &range,
    ReportBasis basis, const QString &currencyCode)
{
    // Payments are read by default, and counted() depends on them for the paid basis.
    return ReportRow::fetch(context, candidateSelection(range, basis, currencyCode));
}

TaxReport TaxReport::make(Context *context, const DocumentFilter::Range &range, ReportBasis basis,
    const QString &currencyCode)
{
    TaxReport report;
    report.currencyCode = currencyCode;
    report.basis = basis;

    QList<ReportRow> documents = candidates(context, range, basis, currencyCode);
    // The selection sets no condition on the status, so documents that are not revenue are still
    // among the candidates and have to be removed here.
    documents.removeIf([](const ReportRow &row) { return !ReportData::countsAsRevenue(row); });
    std::stable_sort(
        documents.begin(), documents.end(), [](const ReportRow &a, const ReportRow &b) {
            if (a.issueDate != b.issueDate)
                return a.issueDate < b.issueDate; // an absent date comes first
            return ReportData::plainLess(a.number, b.number);
        });
    // The entries keep pointers to elements of the sorted list, so from here on that list must not
    // be changed until the report is complete.
    QList<Counted> entries;
    for (const ReportRow &document : documents) {
        if (const std::optional<Counted> entry = counted(document, range, basis))
            entries.append(*entry);
    }

    // Issued in the range, the candidates are about the counted documents and their parts
    // are read by a join; by payment date far fewer count than may have paid something.
    Predicate ofCounted;
    if (basis == ReportBasis::invoiced) {
        // This condition may also match documents that were dropped above. Their parts are read
        // but not looked up, so they do not reach the sums.
        ofCounted
            = candidateSelection(range, basis, currencyCode).predicate(QStringLiteral("document"));
    } else {
        QVariantList ids;
        for (const Counted &entry : entries)
            ids.append(QVariant::fromValue(entry.document->id));
        ofCounted = Predicate::in(QStringLiteral("document"), ids);
    }
    const TotalsReader reader(context, ofCounted);
    // Stays unset until a document needs it, so a report without untaxed documents has no such
    // row. The map keeps the rates sorted for the output below.
    std::optional<Row> untaxed;
    std::map<int32_t, Row> rated;
    for (const Counted &entry : entries) {
        const Totals::Result totals = reader.totals(*entry.document);
        Entry line {entry.document->id, entry.document->number, entry.document->kind(), entry.date,
            entry.document->clientName, 0, 0};
        // The whole net goes to the untaxed row and the tax stays 0. A tax line with a rate of 0
        // is a different case and gets a rate row of its own.
        if (entry.document->taxExempt || totals.taxLines.isEmpty()) {
            line.net = ReportData::share(totals.net, entry.paid, entry.whole);
            if (!untaxed)
                untaxed = Row {};
            untaxed->net = Saturating::add(untaxed->net, line.net);
        } else {
            for (const Totals::TaxLine &taxLine : totals.taxLines) {
                // Each part is rounded on its own. With a base of 10000, tax of 1900 and 5000 paid
                // of 11900, net is 4202 and tax 798, together 5000. Rate rows and entry receive
                // the same rounded parts, so both add up to the same totals unless a sum
                // saturates.
                const int64_t net = ReportData::share(taxLine.base, entry.paid, entry.whole);
                const int64_t tax = ReportData::share(taxLine.tax, entry.paid, entry.whole);
                // The first use of a rate creates its row, and later documents with that rate add
                // to it.
                Row &row = rated[taxLine.basisPoints];
                row.basisPoints = taxLine.basisPoints;
                row.net = Saturating::add(row.net, net);
                row.tax = Saturating::add(row.tax, tax);
                line.net = Saturating::add(line.net, net);
                line.tax = Saturating::add(line.tax, tax);
            }
        }
        report.entries.append(line);
    }
    // Highest rate first; the untaxed row sorts as a rate of -1.
    for (auto rate = rated.crbegin(); rate != rated.crend(); ++rate) {
        // Rates of 1900, 0 and -500 come out as 1900, 0, untaxed, -500. The reset keeps the
        // untaxed row from being added a second time.
        if (untaxed && rate->first < -1) {
            report.rows.append(*untaxed);
            untaxed.reset();
        }
        report.rows.append(rate->second);
    }
    // Reached with a value when no rate lies below -1, which puts the untaxed row last, or makes
    // it the only one.
    if (untaxed)
        report.rows.append(*untaxed);
    return report;
}
