#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class Business;
class Context;
class DayCalendar;
class DocumentsModel;
class QMainWindow;

namespace SelfCheck {

// What the store owes in euros: sent invoices in EUR with an amount due above 0, and of those
// the ones at least a day past their due date on `today`.
struct OpenInvoices
{
    int count = 0;
    int64_t sum = 0;
    int overdueCount = 0;
    int64_t overdueSum = 0;

    bool operator==(const OpenInvoices &) const = default;
};
// Over every document of the context; a failed fetch counts as none.
[[nodiscard]] OpenInvoices openInvoices(
    Context *context, const QDateTime &today, const DayCalendar &calendar);

// The Overview's Open and Overdue cards as a screen reader reads them for these figures, the
// amounts in euros in the current locale. With nothing overdue the card says so instead of
// counting none.
[[nodiscard]] QString openCardText(const OpenInvoices &open);
[[nodiscard]] QString overdueCardText(const OpenInvoices &open);

// Plants "Bericht GmbH" and five documents of last year (kept afterwards), then reads the
// Overview, opens an overdue invoice and the Overdue card from it, and reads the tax report by
// invoice and by payment date, its CSV files, the aging and the clients reports. The open and
// overdue figures come from the store, so what earlier families left counts. Leaves the
// reports model at tax, last quarter, by invoice date, the Overview at this year, the invoice
// filter empty and the Invoices section. Records nothing without the app's reports model or a
// business in a context.
QCoro::Task<> checkReports(DocumentsModel *documents, Business *business, QMainWindow *window);

} // namespace SelfCheck
