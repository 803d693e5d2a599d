/*
 * Builds the labels and delete button of one reminder's row once, then fills the same widgets
 * again at each setReminder. Dates and amounts are formatted on the way in and only the finished
 * text stays, beside the reminder's uuid. The row deletes nothing itself: a click goes out as
 * deleteClicked. The button's spoken name is put together apart from the labels, in showNames,
 * from the text and number that setReminder left.
 */
#include "ui/views/editor/ReminderRow.h"

#include "ui/views/editor/PaymentRow.h"
#include "ui/views/editor/RowControls.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RowNames.h"

#include "core/model/Reminder.h"
#include "core/model/ReminderLevel.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <utility>

ReminderRow::ReminderRow(const QUuid &reminder, QTimeZone zone, QLocale locale, QWidget *parent)
    : QWidget(parent)
    , m_reminder(reminder)
    , m_zone(std::move(zone))
    , m_locale(std::move(locale))
    , m_date(RowControls::textLabel(QStringLiteral("date"), this))
    , m_level(RowControls::textLabel(QStringLiteral("level"), this))
    , m_payBy(RowControls::textLabel(QStringLiteral("payBy"), this))
    , m_fee(RowControls::textLabel(QStringLiteral("fee"), this))
    , m_delete(RowControls::removeButton(tr("Delete reminder"), this))
{
    // The callback lets the button's name be made again without a new setReminder, as the name
    // also depends on what RowNames::row makes of this row.
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("reminder"));
    m_date->setFixedWidth(PaymentRow::dateWidth);
    Appearance::setTextColor(*m_payBy, Appearance::secondaryTextColor(*this));
    m_fee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_delete->setToolTip(tr("Remove this reminder and its late fee"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Orange, the colour of something to follow up, whatever the icon theme draws.
    layout->addWidget(
        RowControls::symbol(Icons::themedOrBundled({}, QStringLiteral("bell-fill")), this));
    layout->addWidget(m_date);
    layout->addWidget(m_level);
    layout->addWidget(m_payBy);
    // Takes the spare width, so fee and button stay at the right edge when the pay-by label is
    // hidden.
    layout->addStretch(1);
    layout->addWidget(m_fee);
    layout->addWidget(m_delete);

    connect(m_delete, &QToolButton::clicked, this, &ReminderRow::deleteClicked);
}

void ReminderRow::setReminder(
    const Reminder &reminder, const QString &currencyCode, qsizetype number)
{
    const QString date = DateText::abbreviatedDate(reminder.date(), m_locale, m_zone);
    const QString level = title(reminder.reminderLevel());
    RowControls::setText(*m_date, date);
    RowControls::setText(*m_level, level);
    const std::optional<QDateTime> payBy = reminder.payBy();
    RowControls::setText(*m_payBy,
        payBy ? tr("pay by %1").arg(DateText::abbreviatedDate(payBy, m_locale, m_zone))
              : QString());
    m_payBy->setVisible(payBy.has_value());
    const int64_t fee = reminder.feeMinorUnits();
    RowControls::setText(*m_fee,
        fee != 0 ? tr("Late fee %1").arg(Money(fee, currencyCode).formatted(m_locale)) : QString());
    m_fee->setVisible(fee != 0);
    // Both fields must be set before showNames, which reads them. The two-argument arg fills both
    // places in one pass, so a "%2" inside the level's title would stay as it is.
    m_text = tr("%1 of %2").arg(level, date);
    m_number = number;
    showNames();
}

void ReminderRow::showNames()
{
    // With number 3 the place is "reminder 3"; the default 0 leaves the number out.
    const QString place = m_number > 0 ? tr("reminder %1").arg(m_number) : tr("reminder");
    RowNames::setName(*m_delete, tr("Delete %1").arg(RowNames::row(*this, m_text, place)));
}

#include "moc_ReminderRow.cpp"
