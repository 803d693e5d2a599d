#pragma once

#include "core/model/ReminderLevel.h"
#include "core/values/Money.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class Card;
class DayCalendar;
class DocumentSession;
class DocumentsModel;
class PaymentRow;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ReminderRow;
class SessionTotals;

// What a saved invoice has received and what it still owes: a sentence that sums it up, the
// overdue days of a sent invoice, one row per payment and per reminder, and the buttons that
// record a payment and send the next reminder. It changes nothing itself; every action goes
// to the documents model, which records or deletes in the open session and saves.
//
// The editor shows it for a document that takes payments and was saved at least once. It
// follows every change of the session; rows are kept by uuid and shown again in place. Main
// thread only; destroy the section with the session.
class PaymentsSection : public QWidget
{
    Q_OBJECT

public:
    // The figures the section shows, in minor units of the document's currency. Sums stop at
    // the 64-bit limits.
    struct Figures
    {
        int64_t total = 0; // the session's live total, unsaved edits included
        int64_t fees = 0; // the late fees of its reminders
        int64_t paid = 0;
        int64_t owed = 0; // total + fees
        int64_t remaining = 0; // owed − paid
        int64_t days = 0; // days overdue; only a sent document counts them

        bool operator==(const Figures &) const = default;
    };

    // `model` is the one that owns `session`.
    PaymentsSection(DocumentSession *session, DocumentsModel *model, QWidget *parent = nullptr);

    [[nodiscard]] static Figures figures(
        const DocumentSession &session, const QDateTime &today, const DayCalendar &calendar);
    // "Nothing paid yet: €100.00 due" and its four siblings; `money` makes Money of minor
    // units, written in `locale`.
    [[nodiscard]] static QString summary(int64_t paid, int64_t owed,
        const std::function<Money(int64_t)> &money, const QLocale &locale = QLocale());
    // "· 12 days overdue"; empty unless a day is overdue and something remains to pay.
    [[nodiscard]] static QString overdueMark(int64_t days, int64_t remaining);
    // "Send Second Reminder…" for the level the next reminder has.
    [[nodiscard]] static QString reminderButtonTitle(ReminderLevel next);

    [[nodiscard]] QPushButton *reminderButton() const { return m_remind; }
    [[nodiscard]] QPushButton *recordButton() const { return m_record; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QLabel *overdueLabel() const { return m_overdue; }
    // The divider and the "Reminders" heading above the reminder rows.
    [[nodiscard]] QWidget *remindersHeader() const { return m_remindersHeader; }
    // In the order shown.
    [[nodiscard]] const QList<PaymentRow *> &paymentRows() const { return m_paymentRows; }
    [[nodiscard]] const QList<ReminderRow *> &reminderRows() const { return m_reminderRows; }

    // Shows the session's document as it is now.
    void refresh();

private:
    [[nodiscard]] static Figures figures(const DocumentSession &session, int64_t total,
        const QDateTime &today, const DayCalendar &calendar);
    // Whether rows came, went or moved.
    bool refreshPayments(const QString &currencyCode);
    bool refreshReminders(const QString &currencyCode);
    void deletePayment(const QUuid &payment);
    void deleteReminder(const QUuid &reminder);

    const QPointer<DocumentSession> m_session;
    // Whether the window's chain was put in order with this section in it.
    bool m_followed = false;
    const QPointer<DocumentsModel> m_model;
    SessionTotals *const m_totals; // null without a session
    Card *const m_card;
    QPushButton *const m_remind;
    QPushButton *const m_record;
    QLabel *const m_summary;
    QLabel *const m_overdue;
    QVBoxLayout *const m_payments;
    QWidget *const m_remindersHeader;
    QVBoxLayout *const m_reminders;
    QList<PaymentRow *> m_paymentRows;
    QList<ReminderRow *> m_reminderRows;
};
