#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QDateTime>

class DayCalendar;

namespace SelfCheck {

// One monthly recurring invoice for "Müller GmbH" from start to end: the empty Recurring
// list, File › New Recurring Invoice and its schedule editor, saving that catches up three
// invoices due in the past (dates, German service-period text, status, numbers, links), the
// note on the Invoices list, Create Invoice Now, pause and resume, the end after six, and
// Edit › Delete that keeps the invoices. Needs the German, euro "Müller GmbH" of the families
// before it; records one failed check without it. Leaves the six invoices, no template, no
// note and the Invoices section.
QCoro::Task<> checkRecurring(const Subjects &subjects);

// The start of the first day of the month `months` calendar months after the month of `today`
// (negative: before), in `calendar`.
[[nodiscard]] QDateTime monthStart(const QDateTime &today, int months, const DayCalendar &calendar);

} // namespace SelfCheck
