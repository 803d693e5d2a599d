/*
 * Edits one tax rate in place. Bindings join the two fields to the rate's name and basis points,
 * while the two buttons call functions handed in by the owner and change nothing themselves.
 * refresh() brings fields, accessible names and default marker up to date after the rate changed,
 * and setNumber() renames the controls when the row moves in the list.
 */
#include "ui/views/settings/TaxRateRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/PercentStyle.h"
#include "ui/views/widgets/RowNames.h"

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
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("taxRateRow"));
    m_name->setObjectName(QStringLiteral("rateName"));
    m_name->setPlaceholderText(tr("Name"));
    m_percent->setObjectName(QStringLiteral("rateBasisPoints"));
    m_percent->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_percent->setFixedWidth(rateFieldWidth);

    m_default->setObjectName(QStringLiteral("rateDefault"));
    m_default->setAutoRaise(true);
    m_default->setIconSize(QSize(18, 18));
    // An empty function is allowed and makes the button do nothing; calling it unchecked would
    // throw std::bad_function_call.
    connect(m_default, &QToolButton::clicked, this, [makeDefault = std::move(makeDefault)] {
        if (makeDefault)
            makeDefault();
    });

    m_delete->setObjectName(QStringLiteral("rateDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_delete->setIconSize(QSize(18, 18));
    m_delete->setToolTip(tr("Delete this rate"));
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
    showNames();
    const bool isDefault = m_rate->isDefault();
    const QString tip
        = isDefault ? tr("The default rate for new items") : tr("Make this the default rate");
    // The tooltip doubles as the record of which state the button shows, so the icon is looked up
    // again only when the default changes. A new button has an empty tooltip, which matches
    // neither text, so the first call sets both.
    if (m_default->toolTip() == tip)
        return;
    m_default->setToolTip(tip);
    m_default->setIcon(isDefault
            ? Icons::themedOrBundled({QStringLiteral("emblem-default")},
                QStringLiteral("checkmark-circle-fill"))
            : Icons::themedOrBundled({}, QStringLiteral("circle")));
}

// 0, the value before the first call, stands for no known place: the controls then say "rate", and
// with 2 they say "rate 2".
void TaxRateRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

// The name field is called by its place alone, so what a screen reader calls it doesn't change
// while the name is typed. The other three controls use the row's name, which is worked out from
// the rate's name and the place.
void TaxRateRow::showNames()
{
    const QString place = m_number > 0 ? tr("rate %1").arg(m_number) : tr("rate");
    const QString row = RowNames::row(*this, m_rate->name(), place);
    RowNames::setName(*m_name, RowNames::of(tr("Name"), place));
    RowNames::setName(*m_percent, RowNames::of(tr("Rate"), row));
    RowNames::setName(*m_default,
        m_rate->isDefault() ? tr("%1 is the default").arg(row)
                            : tr("Make %1 the default").arg(row));
    RowNames::setName(*m_delete, tr("Delete %1").arg(row));
}

#include "moc_TaxRateRow.cpp"
