#pragma once

#include <QLocale>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

class QLabel;
class QToolButton;
class Reminder;

// One payment reminder sent for the open document: date, level, the new pay-by date and the
// late fee, and a button that asks to delete it. Like PaymentRow it keeps no record.
class ReminderRow : public QWidget
{
    Q_OBJECT

public:
    // `zone` cuts dates into days; amounts and dates are written in `locale`.
    ReminderRow(const QUuid &reminder, QTimeZone zone, QLocale locale = QLocale(),
        QWidget *parent = nullptr);

    [[nodiscard]] const QUuid &reminder() const { return m_reminder; }
    [[nodiscard]] QLabel *dateLabel() const { return m_date; }
    [[nodiscard]] QLabel *levelLabel() const { return m_level; }
    // "pay by Mar 24, 2025"; hidden without a pay-by date.
    [[nodiscard]] QLabel *payByLabel() const { return m_payBy; }
    // "Late fee €5.00"; hidden without a fee.
    [[nodiscard]] QLabel *feeLabel() const { return m_fee; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }

    // Shows the reminder's values; `currencyCode` is the document's, in any case. `number` is
    // its place in the list, from 1, which tells it from a reminder of the same level and day.
    void setReminder(const Reminder &reminder, const QString &currencyCode, qsizetype number = 0);

signals:
    void deleteClicked();

private:
    void showNames();

    const QUuid m_reminder;
    const QTimeZone m_zone;
    const QLocale m_locale;
    QLabel *const m_date;
    QLabel *const m_level;
    QLabel *const m_payBy;
    QLabel *const m_fee;
    QToolButton *const m_delete;
    // "Payment Reminder of Mar 3, 2025": what the row's names say of it.
    QString m_text;
    qsizetype m_number = 0;
};
