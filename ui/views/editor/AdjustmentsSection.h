#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class Card;
class DiscountRow;
class DocumentSession;
class FeeRow;
class QVBoxLayout;
class SessionTotals;
class TotalsPanel;

// The discounts and fees of the open document, each group in a card shown only while it has
// rows, beside the totals panel. Rows are kept per record and updated in place on every
// change of the session, so a field being edited is never rebuilt. Nothing here saves.
class AdjustmentsSection : public QWidget
{
    Q_OBJECT

public:
    // The rows write into the session's records: destroy the section with the session.
    explicit AdjustmentsSection(DocumentSession *session, QWidget *parent = nullptr);

    [[nodiscard]] Card *discountsCard() const { return m_discountsCard; }
    [[nodiscard]] Card *feesCard() const { return m_feesCard; }
    [[nodiscard]] const QList<DiscountRow *> &discountRows() const { return m_discountRows; }
    [[nodiscard]] const QList<FeeRow *> &feeRows() const { return m_feeRows; }
    [[nodiscard]] TotalsPanel *totalsPanel() const { return m_totals; }

    // Shows the session's document as it is now.
    void refresh();

private:
    // Whether rows came, went or moved.
    bool refreshDiscounts(const QString &currencyCode, const QList<int64_t> &amounts);
    bool refreshFees(const QString &currencyCode, bool exempt);

    const QPointer<DocumentSession> m_session;
    // Whether the window's chain was put in order with this section in it.
    bool m_followed = false;
    Card *const m_discountsCard;
    Card *const m_feesCard;
    TotalsPanel *const m_totals;
    SessionTotals *const m_sessionTotals; // null without a session
    QList<DiscountRow *> m_discountRows; // in the order shown
    QList<FeeRow *> m_feeRows;
};
