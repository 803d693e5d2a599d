#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/reports/ReportRow.h"
#include "core/store/ObjectID.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>

class Document;
struct ReportPayment;

// What the report builders share: which documents count as revenue, what part of a
// document was paid within a period, prorating, and the order of texts in reports.
// Each rule has a record form and a row form; both run the same code.
namespace ReportData {

// a × b / |c| rounded half away from zero, with the sign of a × b; 0 when c is 0. The
// product is formed exactly; a result beyond 64 bits stops at the limit of its sign.
[[nodiscard]] int64_t share(int64_t a, int64_t b, int64_t c);

// An invoice or credit note (an unknown kind reads as an invoice) that was sent, paid,
// accepted or declined.
[[nodiscard]] bool countsAsRevenue(const Document &document);
[[nodiscard]] bool countsAsRevenue(const ReportRow &row);

// The part of the document's cached total paid within `range` (start included, end
// excluded): each payment, in order, counts only up to what was still unpaid when it was
// made, unless the total is negative; a document marked paid without payments counts in
// full on its paid date. Sums saturate.
[[nodiscard]] int64_t amountPaid(const Document &document, const DocumentFilter::Range &range);
[[nodiscard]] int64_t amountPaid(const ReportRow &row, const DocumentFilter::Range &range);

// The document's payments as the row form reads them, in payment order.
[[nodiscard]] QList<ReportPayment> payments(const Document &document);

// Plain text order: canonically composed, then by code point, case-sensitive and the same
// in every locale ("Zeta GmbH" before "alpha Ltd", "INV-10" before "INV-9").
[[nodiscard]] bool plainLess(const QString &a, const QString &b);

// The rows of a report per client, in the order clients were first met; documents without
// a client share one row named `noClient`. A row has an optional `id`; `name` is the member
// that holds the client's name.
template<class Row, QString Row::*name = &Row::client>
class ClientRows
{
public:
    explicit ClientRows(QString noClient)
        : m_noClient(std::move(noClient))
    { }

    [[nodiscard]] bool contains(const ObjectID &client) const { return m_index.contains(client); }

    // The row of the document's client, made with that client's id and name if new.
    Row &rowOf(const ReportRow &document)
    {
        auto found = m_index.constFind(document.client);
        if (found == m_index.cend()) {
            Row row;
            if (!document.client.isNull())
                row.id = document.client;
            row.*name = document.client.isNull() ? m_noClient : document.clientName;
            found = m_index.insert(document.client, m_rows.size());
            m_rows.append(row);
        }
        return m_rows[*found];
    }

    // The rows by `figure` descending, equal ones by client in plain text order.
    template<class Figure>
    [[nodiscard]] QList<Row> sortedBy(Figure figure) &&
    {
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
            const int64_t first = figure(a);
            const int64_t second = figure(b);
            if (first != second)
                return first > second;
            return plainLess(a.*name, b.*name);
        });
        return std::move(m_rows);
    }

private:
    QString m_noClient;
    QHash<ObjectID, qsizetype> m_index;
    QList<Row> m_rows;
};

[[nodiscard]] inline bool contains(const DocumentFilter::Range &range, const QDateTime &moment)
{
    return range.start <= moment && moment < range.end;
}

} // namespace ReportData
