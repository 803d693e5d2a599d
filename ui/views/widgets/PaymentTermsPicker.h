#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QComboBox;
class QSpinBox;

// Payment terms in days: the presets, an optional "Default (…)" entry standing for -1, and
// "Custom" with a stepper for any count from 1 to 365. A larger stored count is shown as it
// is, never as 365.
class PaymentTermsPicker : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)

public:
    // The reserved selection tags besides the day counts.
    static constexpr int defaultTag = -1;
    static constexpr int customTag = -2;
    static constexpr int stepperMinimum = 1;
    static constexpr int stepperMaximum = 365;

    // `title` labels the picker as given, untranslated. `defaultDays` is what -1 means; absent
    // where there is no default to fall back on.
    PaymentTermsPicker(
        QString title, int16_t days, std::optional<int16_t> defaultDays, QWidget *parent = nullptr);

    [[nodiscard]] static QList<int16_t> presets();
    // "Due on receipt", "1 day", "30 days".
    [[nodiscard]] static QString label(int days);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] int days() const { return m_days; }
    void setDays(int days);
    [[nodiscard]] bool isCustom() const { return m_custom; }

    [[nodiscard]] QComboBox *picker() const { return m_picker; }
    [[nodiscard]] QSpinBox *stepper() const { return m_stepper; }
    [[nodiscard]] QWidget *stepperRow() const { return m_stepperRow; }

signals:
    void daysChanged(int days);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(int index);
    void changeDays(int days);
    void recomputeCustom();
    void showSelection();

    const QString m_title;
    const std::optional<int16_t> m_defaultDays;
    int16_t m_days;
    bool m_custom = false;
    // The stepper's maximum: a year, or the stored count when that is larger.
    int m_stepperCeiling = stepperMaximum;
    QComboBox *const m_picker;
    QWidget *const m_stepperRow;
    QSpinBox *const m_stepper;
};
