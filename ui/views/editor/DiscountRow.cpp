/*
 * Lays out one discount as a line of controls and writes the user's edits into its record. Title,
 * rate and fixed amount travel through bindings; the kind takes its own path, where a click on a
 * segment reaches setKind, which writes the raw kind and has showKind swap the visible value
 * field. The currency code and the computed amount are pushed in by the setters and cached, and a
 * change of either redraws the effect label. After detach nothing more is written, while refresh
 * still updates kind and names.
 */
#include "ui/views/editor/DiscountRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/editor/RowControls.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/PercentStyle.h"
#include "ui/views/widgets/RowNames.h"

#include "core/documents/DocumentFigures.h"
#include "core/documents/Totals.h"
#include "core/model/Discount.h"
#include "core/model/Saturating.h"
#include "core/values/Money.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The raw kinds double as the ids of the segment buttons, so a clicked id can be stored as the
// record's kind without a lookup.
constexpr int16_t percentageRaw = Totals::rawValue(Totals::DiscountKind::percentage);
constexpr int16_t fixedRaw = Totals::rawValue(Totals::DiscountKind::fixed);

QToolButton *segment(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    // Reached by Tab but not focused by a click, so clicking a segment leaves the keyboard focus
    // where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

DiscountRow::DiscountRow(Discount *discount, const QString &currencyCode, QWidget *parent)
    : QWidget(parent)
    , m_discount(discount)
    , m_currencyCode(currencyCode)
    , m_bindings(new Bindings(this))
    , m_title(RowControls::titleField(tr("Discount"), tr("Discount, e.g. Early payment"), this))
    , m_kind(new QButtonGroup(this))
    , m_fixedSegment(segment(currencyCode, this))
    , m_percent(new FormattedField(FormattedField::percent(PercentStyle()), this))
    , m_fixedAmount(RowControls::moneyField(currencyCode, amountWidth, this))
    , m_effect(new QLabel(this))
    , m_remove(RowControls::removeButton(tr("Remove discount"), this))
{
    RowNames::watch(*this, [this] { showNames(); });
    auto *kind = new QWidget(this);
    kind->setObjectName(QStringLiteral("kind"));
    auto *kindLayout = new QHBoxLayout(kind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(0);
    QToolButton *percentSegment = segment(QStringLiteral("%"), kind);
    // Made in the initializer list, before this container existed, so the row was its first
    // parent. showNames finds the container through this parent.
    m_fixedSegment->setParent(kind);
    kindLayout->addWidget(percentSegment);
    kindLayout->addWidget(m_fixedSegment);
    m_kind->addButton(percentSegment, percentageRaw);
    m_kind->addButton(m_fixedSegment, fixedRaw);
    m_kind->setExclusive(true);

    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setAlignment(Qt::AlignRight);
    m_percent->setFixedWidth(percentWidth);

    m_effect->setObjectName(QStringLiteral("effect"));
    m_effect->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_effect->setFixedWidth(effectWidth);
    Appearance::setTextColor(*m_effect, Appearance::secondaryTextColor(*this));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title, 1);
    layout->addWidget(kind);
    layout->addWidget(m_percent);
    layout->addWidget(m_fixedAmount);
    layout->addWidget(m_effect);
    layout->addWidget(m_remove);

    // Both value fields stay bound, the hidden one too, so each keeps showing its own value from
    // the record.
    m_bindings->bind(m_title, changes(discount, &Discount::title, &Discount::setTitle));
    m_bindings->bind(
        m_percent, changes(discount, &Discount::basisPoints, &Discount::setBasisPoints));
    m_bindings->bind(m_fixedAmount,
        changes(discount, &Discount::amountMinorUnits, &Discount::setAmountMinorUnits));
    // Left to right, whatever order the controls were made in.
    setTabOrder(m_title, percentSegment);
    setTabOrder(percentSegment, m_fixedSegment);
    setTabOrder(m_fixedSegment, m_percent);
    setTabOrder(m_percent, m_fixedAmount);
    setTabOrder(m_fixedAmount, m_remove);

    // idClicked comes from the user's clicks and not from setChecked, so showKind can check a
    // segment without writing to the record.
    connect(m_kind, &QButtonGroup::idClicked, this, [this](int id) { setKind(int16_t(id)); });
    connect(m_remove, &QToolButton::clicked, this, &DiscountRow::removeRequested);
    showKind();
    showEffect();
    showNames();
}

void DiscountRow::setCurrencyCode(const QString &currencyCode)
{
    if (m_currencyCode == currencyCode)
        return;
    m_currencyCode = currencyCode;
    m_fixedSegment->setText(currencyCode);
    RowControls::setCurrency(m_fixedAmount, currencyCode);
    showEffect();
    showNames();
}

void DiscountRow::setAmount(int64_t amount)
{
    // Skipping an amount of 0 on a new row is fine: the constructor has already drawn the effect
    // for 0.
    if (m_amount == amount)
        return;
    m_amount = amount;
    showEffect();
}

void DiscountRow::refresh()
{
    if (m_bindings)
        m_bindings->refresh();
    showKind();
    showNames();
}

void DiscountRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void DiscountRow::showNames()
{
    // The place is the fallback for an untitled row: number 2 gives "discount 2", and 0, meaning
    // no number yet, gives plain "discount".
    const QString place = m_number > 0 ? tr("discount %1").arg(m_number) : tr("discount");
    const QString row = RowNames::row(*this, m_discount->title(), place);
    // Named by place, not by row, so the name of the title field does not repeat the text typed
    // into it.
    RowNames::setName(*m_title, RowNames::of(tr("Discount"), place));
    RowNames::setName(*m_fixedSegment->parentWidget(), RowNames::of(tr("Kind"), row));
    for (QAbstractButton *segment : m_kind->buttons())
        RowNames::setName(*segment, RowNames::of(segment->text(), row));
    RowNames::setName(*m_percent, RowNames::of(tr("Percent"), row));
    RowNames::setName(*m_fixedAmount, RowNames::of(tr("Amount"), row));
    RowNames::setName(*m_remove, tr("Remove %1").arg(row));
}

void DiscountRow::detach()
{
    // Deleted at once rather than later, so no edit can arrive in between. refresh and setKind
    // test the pointer for null.
    delete m_bindings;
    m_bindings = nullptr;
    m_kind->disconnect(this);
}

void DiscountRow::showEffect()
{
    // Negated for display, so 1500 shows as minus 1500 minor units. A plain minus would overflow
    // on the lowest int64_t value.
    m_effect->setText(Money(Saturating::subtract(0, m_amount), m_currencyCode).formatted());
}

void DiscountRow::setKind(int16_t kindRaw)
{
    if (!m_bindings)
        return;
    // Only the kind changes: the rate and the amount both stay in the record.
    changes(m_discount, &Discount::kindRaw, &Discount::setKindRaw).set(kindRaw);
    showKind();
}

void DiscountRow::showKind()
{
    const bool fixed
        = DocumentFigures::discountKind(*m_discount) == Totals::DiscountKind::fixed;
    // Never null, because the constructor adds a button under both ids. The group is exclusive, so
    // checking this one unchecks the other.
    QAbstractButton *wanted = m_kind->button(fixed ? fixedRaw : percentageRaw);
    if (!wanted->isChecked())
        wanted->setChecked(true);
    m_percent->setVisible(!fixed);
    m_fixedAmount->setVisible(fixed);
}

#include "moc_DiscountRow.cpp"
