/*
 * Shows the table model's totals in a bar, the listed time at the left and the unbilled amounts at
 * the right. The constructor builds the labels and fills them once, and after that each
 * totalsChanged runs showTotals() again. The model is asked for its totals each time, so no
 * figures are stored here.
 */
#include "ui/views/time/TimeFooter.h"

#include "ui/models/time/TimeTableModel.h"
#include "ui/views/widgets/Appearance.h"

#include "core/values/Money.h"

#include <QHBoxLayout>
#include <QLabel>

// The interface fonts draw every digit at one width already (and Qt 6.4 cannot ask a font for
// tabular figures), so the growing total keeps its width.

TimeFooter::TimeFooter(TimeTableModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_total(new QLabel(this))
    , m_unbilledTitle(new QLabel(tr("Unbilled:"), this))
    , m_amounts(new QLabel(this))
{
    setObjectName(QStringLiteral("timeFooter"));
    const QFont callout = Appearance::calloutFont(font());
    QFont medium = callout;
    medium.setWeight(QFont::Medium);
    for (QLabel *label : {m_total, m_unbilledTitle, m_amounts}) {
        label->setTextFormat(Qt::PlainText);
        // The two figures are set in medium weight, the title between them in the plain callout
        // font.
        label->setFont(label == m_unbilledTitle ? callout : medium);
        Appearance::setTextColor(*label, Appearance::secondaryTextColor(*this));
    }
    m_total->setObjectName(QStringLiteral("total"));
    m_unbilledTitle->setObjectName(QStringLiteral("unbilled"));
    m_amounts->setObjectName(QStringLiteral("amounts"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(16);
    layout->addWidget(m_total);
    layout->addStretch(1);
    layout->addWidget(m_unbilledTitle);
    layout->addWidget(m_amounts);
    // The signal tells only of later changes, so the first filling has to be done by hand.
    showTotals();
    connect(m_model, &TimeTableModel::totalsChanged, this, &TimeFooter::showTotals);
}

void TimeFooter::showTotals()
{
    const TimeCells::Totals totals = m_model->totals();
    const QString total = TimeCells::totalText(totals.seconds);
    // The text and the name read to assistive tools change together, and only when the wording
    // differs.
    if (m_total->text() != total) {
        m_total->setText(total);
        m_total->setAccessibleName(total);
    }
    QStringList amounts;
    // One text per currency: two sums give two amounts with four spaces between, no sums an empty
    // text.
    for (const TimeCells::Sum &sum : totals.unbilled)
        amounts.append(Money(sum.minorUnits, sum.currencyCode).formatted());
    const QString shown = amounts.join(QStringLiteral("    "));
    if (m_amounts->text() != shown)
        m_amounts->setText(shown);
    // Title and amounts hide together; the stretch stays, so the total keeps its place.
    m_unbilledTitle->setVisible(!amounts.isEmpty());
    m_amounts->setVisible(!amounts.isEmpty());
}

#include "moc_TimeFooter.cpp"
