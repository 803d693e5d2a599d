#include "ui/views/settings/TaxRateRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/PercentStyle.h"

#include "core/model/TaxRate.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TaxRateRow::TaxRateRow(TaxRate *rate, std::function<void()> makeDefault,
    std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_rate(rate)
    , m_bindings(new Bindings(this))
    , m_name(new QLineEdit(this))
    , m_percent(new FormattedField(FormattedField::percent(PercentStyle()), this))
    , m_default(new QToolButton(this))
    , m_delete(new QToolButton(this))
{
    setObjectName(QStringLiteral("taxRateRow"));
    m_name->setObjectName(QStringLiteral("rateName"));
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(tr("Name"));
    m_percent->setObjectName(QStringLiteral("rateBasisPoints"));
    m_percent->setAccessibleName(tr("Rate"));
    m_percent->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_percent->setFixedWidth(rateFieldWidth);

    m_default->setObjectName(QStringLiteral("rateDefault"));
    m_default->setAutoRaise(true);
    m_default->setIconSize(QSize(18, 18));
    connect(m_default, &QToolButton::clicked, this, [makeDefault = std::move(makeDefault)] {
        if (makeDefault)
            makeDefault();
    });

    m_delete->setObjectName(QStringLiteral("rateDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_delete->setIconSize(QSize(18, 18));
    m_delete->setToolTip(tr("Delete this rate"));
    m_delete->setAccessibleName(tr("Delete"));
    connect(m_delete, &QToolButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_percent);
    layout->addWidget(m_default);
    layout->addWidget(m_delete);

    m_bindings->bind(m_name, changes(rate, &TaxRate::name, &TaxRate::setName));
    m_bindings->bind(m_percent, changes(rate, &TaxRate::basisPoints, &TaxRate::setBasisPoints));
    refresh();
}

void TaxRateRow::refresh()
{
    m_bindings->refresh();
    const bool isDefault = m_rate->isDefault();
    const QString tip
        = isDefault ? tr("The default rate for new items") : tr("Make this the default rate");
    if (m_default->toolTip() == tip)
        return;
    m_default->setToolTip(tip);
    m_default->setAccessibleName(isDefault ? tr("Default") : tr("Make default"));
    m_default->setIcon(isDefault
            ? Icons::themedOrBundled({QStringLiteral("emblem-default")},
                QStringLiteral("checkmark-circle-fill"))
            : Icons::themedOrBundled({}, QStringLiteral("circle")));
}

#include "moc_TaxRateRow.cpp"
