#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <cstdint>

// A picker of a tax rate in basis points among the business's rates. The current rate is
// always offered, also one the business no longer has, so that showing a line never changes
// it; only a choice of the user writes.
class TaxRatePicker : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int basisPoints READ basisPoints WRITE setBasisPoints NOTIFY basisPointsChanged)

public:
    // `rates` are the basis points of the business's rates, in any order, repeats allowed.
    TaxRatePicker(int32_t basisPoints, QList<int32_t> rates, QWidget *parent = nullptr);

    // "Tax": the accessible name; the picker shows only the chosen percentage.
    [[nodiscard]] static QString title();
    // The distinct rates ascending, then `bound` when it is not among them.
    [[nodiscard]] static QList<int32_t> choices(QList<int32_t> rates, int32_t bound);

    [[nodiscard]] int32_t basisPoints() const { return m_basisPoints; }
    void setBasisPoints(int32_t basisPoints);
    void setRates(QList<int32_t> rates);

signals:
    void basisPointsChanged(int32_t basisPoints);

private:
    void showChoices();

    int32_t m_basisPoints;
    QList<int32_t> m_rates;
};
