/*
 * Keeps the discount rows, the fee rows and the totals panel in step with the session's document.
 * A change of the session or of its computed totals leads to refresh(), which matches rows to
 * records through syncRows() and then pushes the current figures into every row and the panel.
 * Removal goes the other way: a row only asks, and the session deletes the record.
 */
#include "ui/views/editor/AdjustmentsSection.h"

#include "ui/views/editor/DiscountRow.h"
#include "ui/views/editor/FeeRow.h"
#include "ui/views/editor/RowOrder.h"
#include "ui/views/editor/SessionTotals.h"
#include "ui/views/editor/TotalsPanel.h"
#include "ui/views/widgets/Card.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/TabOrder.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/TaxRate.h"
#include "core/store/StoreError.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The heading takes the first place in the layout, so rows start at index 1. The card starts
// hidden, and syncRows() shows it once it has rows.
Card *makeCard(const QString &heading, const QString &name, QWidget *parent)
{
    auto *card = new Card(parent);
    card->setObjectName(name);
    card->contentLayout()->setSpacing(8);
    card->contentLayout()->addWidget(new EditorHeading(heading, card));
    card->hide();
    return card;
}

// Brings the card's rows in line with the records: a row stays with its record (matched by
// uuid), new records get a row, and rows whose record is gone stop writing and leave.
template<class Row, class Record>
bool syncRows(QList<Row *> &rows, const QList<Record *> &records, Card *card,
    Record *(Row::*recordOf)() const, const std::function<Row *(Record *)> &make)
{
    QList<Row *> wanted;
    for (Record *record : records) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](Row *row) {
            const Record *shown = (row->*recordOf)();
            return shown == record && shown->uuid() == record->uuid();
        });
        // `wanted` follows the order of the records, so a moved record takes its existing row
        // along. `make` runs only for a record that has no row yet.
        wanted.append(found != rows.end() ? *found : make(record));
    }
    // After the heading.
    const bool changed = RowOrder::apply<Row>(
        rows, wanted, card->contentLayout(), 1, [](Row *row) { row->detach(); });
    card->setVisible(!rows.isEmpty());
    return changed;
}

// A failed read doesn't stop the refresh: the list returned is then empty or holds what was
// gathered so far.
QList<int32_t> rateChoices(Context *context)
{
    QList<int32_t> rates;
    try {
        for (const TaxRate *rate : TaxRate::all(context))
            rates.append(rate->basisPoints());
    } catch (const StoreError &) {
        // Each picker still offers the fee's own rate.
    }
    return rates;
}

} // namespace

AdjustmentsSection::AdjustmentsSection(DocumentSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_discountsCard(makeCard(tr("Discounts"), QStringLiteral("discounts"), this))
    , m_feesCard(makeCard(tr("Fees"), QStringLiteral("fees"), this))
    , m_totals(new TotalsPanel(this))
    , m_sessionTotals(session ? new SessionTotals(session, this) : nullptr)
{
    auto *cards = new QVBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(m_discountsCard);
    cards->addWidget(m_feesCard);
    // Takes up the spare height, so the cards stay at the top beside a taller totals panel.
    cards->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addLayout(cards, 1);
    layout->addWidget(m_totals, 0, Qt::AlignTop);

    // Without a session nothing is connected or filled, and both cards stay hidden. The direct
    // call shows the document as it stands, before any change is signalled.
    if (session) {
        connect(session, &DocumentSession::changed, this, &AdjustmentsSection::refresh);
        connect(m_sessionTotals, &SessionTotals::changed, this, &AdjustmentsSection::refresh);
        refresh();
    }
}

void AdjustmentsSection::refresh()
{
    // Also true once the session is destroyed, since the pointer clears itself. Past this check
    // m_sessionTotals is set, because both come from the same constructor argument.
    if (!m_session)
        return;
    const Document *document = m_session->document();
    const Totals::Result &totals = m_sessionTotals->current();
    const QString currencyCode = document->currencyCode().toUpper();
    // Both results are stored before they are combined below: calling the two functions inside the
    // `||` would skip the fees whenever the discount rows had changed.
    const bool discountRows = refreshDiscounts(currencyCode, totals.discountAmounts);
    const bool feeRows = refreshFees(currencyCode, document->taxExempt());
    const Business *business = m_session->business();
    m_totals->setFigures(*document, totals, business ? business->taxLabelText() : QString());
    // Only rows that came, went or moved change the chain: following a window of a long
    // document's thousands of controls at every keystroke took longer than a keystroke may.
    if (discountRows || feeRows || !m_followed) {
        // The first refresh gets here even for a document without rows, because the flag is still
        // false.
        m_followed = true;
        TabOrder::follow(*this);
    }
}

// Amounts are matched to rows by position, so they must be in the order of sortedDiscounts().
bool AdjustmentsSection::refreshDiscounts(
    const QString &currencyCode, const QList<int64_t> &amounts)
{
    // The handlers hold this guarded copy, so a removal requested after the session is gone does
    // nothing.
    QPointer<DocumentSession> session = m_session;
    const bool changed = syncRows<DiscountRow, Discount>(m_discountRows, m_session->document()->sortedDiscounts(),
        m_discountsCard, &DiscountRow::discount, [&](Discount *discount) {
            auto *row = new DiscountRow(discount, currencyCode, m_discountsCard);
            connect(row, &DiscountRow::removeRequested, this, [session, discount] {
                if (session)
                    session->deleteDiscount(discount);
            });
            return row;
        });
    for (qsizetype i = 0; i < m_discountRows.size(); ++i) {
        DiscountRow *row = m_discountRows[i];
        row->setCurrencyCode(currencyCode);
        // A row beyond the end of the list shows zero: with three rows and two amounts, the third
        // gets 0.
        row->setAmount(i < amounts.size() ? amounts[i] : 0);
        row->setNumber(i + 1);
        row->refresh();
    }
    return changed;
}

bool AdjustmentsSection::refreshFees(const QString &currencyCode, bool exempt)
{
    // Read once per refresh and shared by all fee rows, so the store isn't queried for each row.
    const QList<int32_t> rates = rateChoices(m_session->context());
    QPointer<DocumentSession> session = m_session;
    const bool changed = syncRows<FeeRow, Fee>(m_feeRows, m_session->document()->sortedFees(), m_feesCard,
        &FeeRow::fee, [&](Fee *fee) {
            auto *row = new FeeRow(fee, currencyCode, exempt, rates, m_feesCard);
            connect(row, &FeeRow::removeRequested, this, [session, fee] {
                if (session)
                    session->deleteFee(fee);
            });
            return row;
        });
    for (qsizetype i = 0; i < m_feeRows.size(); ++i) {
        FeeRow *row = m_feeRows[i];
        row->setNumber(i + 1);
        // The constructor gave a new row these values, but a kept row needs them again: the
        // currency, the exemption and the rates can change during its life.
        row->setCurrencyCode(currencyCode);
        row->setExempt(exempt);
        row->setRates(rates);
        row->refresh();
    }
    return changed;
}

#include "moc_AdjustmentsSection.cpp"
