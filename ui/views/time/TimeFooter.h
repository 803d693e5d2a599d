#pragma once

#include <QWidget>

class QLabel;
class TimeTableModel;

// The bar under the time list: the listed time ("12:30 h") and, when there is any, the
// unbilled amounts by currency. Follows the table model's totals. Main thread only.
class TimeFooter : public QWidget
{
    Q_OBJECT

public:
    // `model` must outlive the footer.
    explicit TimeFooter(TimeTableModel *model, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *totalLabel() const { return m_total; }
    // Hidden when nothing is unbilled.
    [[nodiscard]] QLabel *unbilledLabel() const { return m_unbilledTitle; }
    // "€100.00  $20.00", the amounts in code order; empty when nothing is unbilled.
    [[nodiscard]] QLabel *amountsLabel() const { return m_amounts; }

private:
    void showTotals();

    TimeTableModel *const m_model;
    QLabel *const m_total;
    QLabel *const m_unbilledTitle;
    QLabel *const m_amounts;
};
