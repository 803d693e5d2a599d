/*
 * Decides what a report counts and how amounts are split: the revenue test, the amount paid within
 * a period, exact prorating and text order. The overloads for Document and ReportRow only pick out
 * raw fields and hand them to one private rule, so equal data gives equal figures on both paths.
 * Payments have to arrive in payment order, because each one uses up part of the document's total
 * before the next is looked at.
 */
#include "core/reports/ReportData.h"

#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Payment.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportRow.h"
#include "core/store/ValueCoding.h"

#include <limits>

namespace {

// Wide enough for the product of any two 64-bit values. The keyword keeps GCC and Clang from
// warning about a type outside ISO C++ in pedantic mode.
__extension__ typedef __int128 WideProduct;

// The two fallbacks differ: an unknown kind still counts as an invoice, but a status outside 1 to
// 4 does not count.
bool revenueRule(qint16 kindRaw, qint16 statusRaw)
{
    const DocumentKind kind = documentKindFromRawValue(kindRaw).value_or(DocumentKind::invoice);
    return (kind == DocumentKind::invoice || kind == DocumentKind::creditNote) && statusRaw >= 1
        && statusRaw <= 4;
}

struct PaidFigures
{
    qint16 statusRaw = 0;
    int64_t cachedTotal = 0;
    std::optional<QDateTime> paidAt;
};

// With a total of 10000 and payments of 6000 in June and 7000 in July, July yields 4000: the
// second payment is cut to what June left open.
int64_t paidRule(const PaidFigures &figures, const QList<ReportPayment> &payments,
    const DocumentFilter::Range &range)
{
    const bool markedPaid = figures.statusRaw == rawValue(DocumentStatus::paid);
    if (payments.isEmpty()) {
        return markedPaid && figures.paidAt && ReportData::contains(range, *figures.paidAt)
            ? figures.cachedTotal
            : 0;
    }
    int64_t remaining = figures.cachedTotal;
    int64_t sum = 0;
    for (const ReportPayment &payment : payments) {
        // A negative total has no open remainder, so the cap would turn positive payments into 0;
        // they are taken as they are. A negative payment passes the cap and raises the remainder
        // for later ones.
        const int64_t applied = figures.cachedTotal < 0
            ? payment.amountMinorUnits
            : std::min(payment.amountMinorUnits, std::max<int64_t>(remaining, 0));
        // Done before the range check, so payments outside the range or without a date still use
        // up the total.
        remaining = Saturating::subtract(remaining, applied);
        if (payment.date && ReportData::contains(range, *payment.date))
            sum = Saturating::add(sum, applied);
    }
    return sum;
}

} // namespace

namespace ReportData {

int64_t share(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return 0;
    const WideProduct product = WideProduct(a) * b;
    // Widened before it is negated, since the lowest 64-bit value has no positive counterpart in
    // 64 bits.
    const WideProduct divisor = c < 0 ? -WideProduct(c) : WideProduct(c);
    const WideProduct half = divisor / 2;
    // Division truncates toward zero, so half the divisor is added away from zero first: 5 × 1 / 2
    // becomes 6 / 2 = 3, and -5 × 1 / 2 becomes -3.
    const WideProduct rounded = (product >= 0 ? product + half : product - half) / divisor;
    if (rounded > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (rounded < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(rounded);
}

bool countsAsRevenue(const Document &document)
{
    return revenueRule(document.kindRaw(), document.statusRaw());
}

bool countsAsRevenue(const ReportRow &row)
{
    return revenueRule(row.kindRaw, row.statusRaw);
}

QList<ReportPayment> payments(const Document &document)
{
    QList<ReportPayment> result;
    for (const Payment *payment : document.sortedPayments())
        result.append({payment->amountMinorUnits(), payment->date(), payment->createdAt()});
    return result;
}

int64_t amountPaid(const Document &document, const DocumentFilter::Range &range)
{
    // The cached figure spares reading the payments of documents nothing was paid on.
    if (!ReportRow::mayHavePaid(document.cachedPaidMinorUnits(), document.statusRaw()))
        return 0;
    return paidRule({document.statusRaw(), document.cachedTotalMinorUnits(), document.paidAt()},
        payments(document), range);
}

int64_t amountPaid(const ReportRow &row, const DocumentFilter::Range &range)
{
    if (!row.mayHavePaid())
        return 0;
    return paidRule({row.statusRaw, row.cachedTotalMinorUnits, row.paidAt}, row.payments, range);
}

bool plainLess(const QString &a, const QString &b)
{
    // Composing first makes an accented letter equal whether it is stored as one code point or as
    // a letter plus a combining mark.
    return ValueCoding::compareText(a.normalized(QString::NormalizationForm_C),
               b.normalized(QString::NormalizationForm_C))
        < 0;
}

} // namespace ReportData
