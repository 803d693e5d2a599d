#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

class ElidingLabel;
class Payment;
class QLabel;
class QToolButton;

// One payment received for the open document: its date, method, note and amount, and a button
// that asks to delete it. The row keeps no record: the section shows it each payment's values
// again after every change, matched by the payment's uuid.
class PaymentRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int dateWidth = 110;

    // `zone` cuts dates into days; amounts and dates are written in `locale`.
    PaymentRow(const QUuid &payment, QTimeZone zone, QLocale locale = QLocale(),
        QWidget *parent = nullptr);

    [[nodiscard]] const QUuid &payment() const { return m_payment; }
    [[nodiscard]] QLabel *dateLabel() const { return m_date; }
    [[nodiscard]] QLabel *methodLabel() const { return m_method; }
    [[nodiscard]] ElidingLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QLabel *amountLabel() const { return m_amount; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }

    // Shows the payment's values; `currencyCode` is the document's, in any case. `number` is
    // its place in the list, from 1, which tells it from a payment of the same amount and day.
    void setPayment(const Payment &payment, const QString &currencyCode, qsizetype number = 0);

signals:
    void deleteClicked();

private:
    void showNames();

    const QUuid m_payment;
    const QTimeZone m_zone;
    const QLocale m_locale;
    QLabel *const m_date;
    QLabel *const m_method;
    ElidingLabel *const m_note;
    QLabel *const m_amount;
    QToolButton *const m_delete;
    // "payment of $100.00 on Mar 3, 2025": what the row's names say of it.
    QString m_text;
    qsizetype m_number = 0;
};
