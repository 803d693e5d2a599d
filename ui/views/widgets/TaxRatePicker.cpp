/*
 * Every change of the rate or of the rates goes through showChoices(), which rewrites the combo
 * box from the two members, so the items are only a view and the members hold the state.
 */
#include "ui/views/widgets/TaxRatePicker.h"

#include "core/values/Percent.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

TaxRatePicker::TaxRatePicker(int32_t basisPoints, QList<int32_t> rates, QWidget *parent)
    : QComboBox(parent)
    , m_basisPoints(basisPoints)
    , m_rates(std::move(rates))
{
    setAccessibleName(title());
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    showChoices();
    // `activated` comes only from a user's choice, so filling the list or moving the index in code
    // never writes a rate.
    connect(this, &QComboBox::activated, this,
        [this](int index) { setBasisPoints(int32_t(itemData(index).toInt())); });
}

QString TaxRatePicker::title()
{
    return tr("Tax");
}

QList<int32_t> TaxRatePicker::choices(QList<int32_t> rates, int32_t bound)
{
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    // Appended after the sort, so it stays last: rates 2100, 900, 900 with bound 600 give 900,
    // 2100, 600.
    if (!rates.contains(bound))
        rates.append(bound);
    return rates;
}

void TaxRatePicker::setBasisPoints(int32_t basisPoints)
{
    if (m_basisPoints == basisPoints)
        return;
    // Stored before showChoices(), which reads it.
    m_basisPoints = basisPoints;
    showChoices();
    emit basisPointsChanged(m_basisPoints);
}

void TaxRatePicker::setRates(QList<int32_t> rates)
{
    m_rates = std::move(rates);
    showChoices();
}

void TaxRatePicker::showChoices()
{
    const QList<int32_t> wanted = choices(m_rates, m_basisPoints);
    QList<int32_t> shown;
    for (int i = 0; i < count(); ++i)
        shown.append(int32_t(itemData(i).toInt()));
    // Rebuilding would close an open popup and reset the keyboard search; only a different
    // list is worth that.
    if (shown != wanted) {
        const QSignalBlocker blocker(this);
        clear();
        for (int32_t rate : wanted)
            addItem(Percent::format(rate), rate);
    }
    // Never -1, since choices() always includes the current rate.
    const int index = int(wanted.indexOf(m_basisPoints));
    if (currentIndex() != index) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
}

#include "moc_TaxRatePicker.cpp"
