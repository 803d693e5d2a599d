/*
 * Lets a person choose payment terms from a list of day counts, with a stepper that appears for a
 * custom count. m_days is the value, and m_custom says whether the Custom entry is open. Choices
 * and steps go through changeDays(), values from the program through setDays(), and
 * showSelection() then brings both controls in line. recomputeCustom() must run before
 * showSelection() wherever the value may have come from outside.
 */
#include "ui/views/widgets/PaymentTermsPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

PaymentTermsPicker::PaymentTermsPicker(
    QString title, int16_t days, std::optional<int16_t> defaultDays, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_defaultDays(defaultDays)
    , m_days(days)
    , m_picker(new QComboBox(this))
    , m_stepperRow(new QWidget(this))
    , m_stepper(new QSpinBox(m_stepperRow))
{
    m_picker->setAccessibleName(m_title);
    if (m_defaultDays) {
        // Its data is a tag, not the default's day count, so choosing it stores "use the default"
        // and not a fixed number.
        m_picker->addItem(tr("Default (%1)").arg(label(*m_defaultDays)), defaultTag);
        m_picker->insertSeparator(m_picker->count());
    }
    // Each preset's data is its day count, by which showSelection() finds the entry again.
    for (const int16_t preset : presets())
        m_picker->addItem(label(preset), int(preset));
    m_picker->insertSeparator(m_picker->count());
    m_picker->addItem(tr("Custom"), customTag);

    auto *dueAfter = new QLabel(tr("Due after"), m_stepperRow);
    m_stepper->setRange(stepperMinimum, stepperMaximum);
    m_stepper->setAccessibleName(dueAfter->text());
    dueAfter->setBuddy(m_stepper);
    auto *rowLayout = new QHBoxLayout(m_stepperRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(dueAfter);
    rowLayout->addWidget(m_stepper, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picker);
    layout->addWidget(m_stepperRow);
    setFocusProxy(m_picker);

    // activated comes only from a person's choice, while valueChanged also follows setValue() and
    // setMaximum(), hence the blocker in showSelection().
    connect(m_picker, &QComboBox::activated, this, &PaymentTermsPicker::choose);
    connect(m_stepper, &QSpinBox::valueChanged, this, &PaymentTermsPicker::changeDays);

    recomputeCustom();
    showSelection();
}

QList<int16_t> PaymentTermsPicker::presets()
{
    return {0, 7, 14, 30, 45, 60, 90};
}

QString PaymentTermsPicker::label(int days)
{
    if (days == 0)
        return tr("Due on receipt");
    if (days == 1)
        return tr("1 day");
    return tr("%1 days").arg(QString::number(days));
}

void PaymentTermsPicker::setDays(int days)
{
    // An unchanged value leaves an open Custom entry open.
    if (m_days == days)
        return;
    m_days = int16_t(days);
    // A value from outside (another record) picks its own entry.
    recomputeCustom();
    showSelection();
    emit daysChanged(m_days);
}

void PaymentTermsPicker::showEvent(QShowEvent *event)
{
    // Showing the picker again folds a custom count that equals a preset back into it: 30 left
    // under Custom appears as "30 days".
    recomputeCustom();
    showSelection();
    QWidget::showEvent(event);
}

void PaymentTermsPicker::choose(int index)
{
    const int tag = m_picker->itemData(index).toInt();
    if (tag == customTag) {
        // Set before changeDays(), which refreshes the controls from it.
        m_custom = true;
        // "Due on receipt" and the default entry become one day; other counts stay.
        changeDays(std::max(int(m_days), 1));
    } else {
        m_custom = false;
        changeDays(tag);
    }
    showSelection();
}

void PaymentTermsPicker::changeDays(int days)
{
    // m_custom is left alone, so stepping from 29 to 31 passes 30 without closing the stepper.
    if (m_days != days) {
        m_days = int16_t(days);
        emit daysChanged(m_days);
    }
    showSelection();
}

void PaymentTermsPicker::recomputeCustom()
{
    // 21 is custom, 30 is a preset, and a negative value is never custom. This runs only at
    // construction, in setDays() and on showing, so a person who steps down from 400 can still
    // step back up to it meanwhile.
    m_custom = m_days >= 0 && !presets().contains(m_days);
    // A stored count above a year (imported, or set by an assistant) is shown as it is and
    // may be stepped down; counts chosen here stay within a year.
    m_stepperCeiling = std::max(int(m_days), stepperMaximum);
}

void PaymentTermsPicker::showSelection()
{
    const QSignalBlocker pickerBlocker(m_picker);
    const int index = m_picker->findData(m_custom ? customTag : int(m_days));
    if (m_picker->currentIndex() != index)
        m_picker->setCurrentIndex(index);

    m_stepperRow->setVisible(m_custom);
    if (m_custom) {
        // Without this, lowering the maximum could clamp the old number and send it through
        // changeDays() over the new m_days.
        const QSignalBlocker stepperBlocker(m_stepper);
        // The maximum goes before the value, which would otherwise be cut to the old limit.
        if (m_stepper->maximum() != m_stepperCeiling)
            m_stepper->setMaximum(m_stepperCeiling);
        // The unit follows the count: "1 day", "21 days".
        m_stepper->setSuffix(m_days == 1 ? tr(" day") : tr(" days"));
        if (m_stepper->value() != m_days)
            m_stepper->setValue(m_days);
    }
}

#include "moc_PaymentTermsPicker.cpp"
