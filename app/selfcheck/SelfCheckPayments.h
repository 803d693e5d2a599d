#pragma once

#include "app/selfcheck/SelfCheck.h"
#include "core/documents/DayCalendar.h"

#include <QDateTime>

// The payments family: one overdue invoice of "Müller GmbH" through a part payment, its PDF,
// two payment reminders, the invoice list, Mark as Paid and Unpaid, and the editor's payment
// and delete buttons.
namespace SelfCheck {

// The family's days, from the start of the day of `now` in `calendar`: the invoice is issued
// 40 and due 26 calendar days before, and a reminder made today asks for payment 7 calendar
// days after.
struct PaymentsCheckDates
{
    QDateTime today;
    QDateTime issue;
    QDateTime due;
    QDateTime payBy;

    bool operator==(const PaymentsCheckDates &) const = default;
};
[[nodiscard]] PaymentsCheckDates paymentsCheckDates(
    const QDateTime &now, const DayCalendar &calendar);

// Sets a fixed 500 late fee from the second reminder and 7 days to pay, and leaves one more
// sent invoice of "Müller GmbH" with a second reminder whose fee is owed, the fee kind none
// again and the Invoices section shown with nothing open. Without "Müller GmbH" it records
// "there's a client to invoice" and changes nothing.
QCoro::Task<> checkPayments(Subjects subjects);

} // namespace SelfCheck
