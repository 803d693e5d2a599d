#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

class Client;
class Context;
class DayCalendar;
class Document;
class Navigator;
class ReportsModel;

namespace SelfCheck {

inline constexpr int loadInvoiceCount = 5000;

// The speed families' invoices "LOAD-00000" … "LOAD-04999", made straight in `context` without
// numbering or totals: invoice i is dated (i mod 700) days before `now`'s day, billed to
// `client` (may be null), in EUR, with a cached total of 10000 + i minor units and one line
// "Line i"; every third is marked sent at `now`. Nothing is saved. Answers them in index order.
QList<Document *> makeLoadInvoices(
    Context *context, Client *client, const QDateTime &now, const DayCalendar &calendar);

// Whether the window shows the invoice list's filtered count, a text "<shown> of <total>" and
// nothing more, so that another label holding " of " can't pass for it.
[[nodiscard]] bool showsFilteredCount(QWidget *window);

// "1.234 seconds".
[[nodiscard]] QString secondsText(std::chrono::steady_clock::duration duration);

// Generates the invoices in the model's context, saves them once and times the invoice list
// opening on them and filtering them. Leaves the invoices, the empty filter and the Invoices
// section.
QCoro::Task<> checkSpeed(DocumentsModel *model, QMainWindow *window);
// Times the Overview and this year's tax report over the store as it is. Uses the app's reports
// model and navigator; records nothing without the reports model. Leaves the Reports section
// with the tax report of this year and the Overview set to this year.
QCoro::Task<> checkReportSpeed(QMainWindow *window);
QCoro::Task<> checkReportSpeed(QMainWindow *window, ReportsModel *reports, Navigator *navigator);

} // namespace SelfCheck
