#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QList>

class ClientsModel;
class Context;
class Document;
class DocumentsModel;
class Navigator;
class QLineEdit;
class QuickOpen;
class QWidget;

namespace SelfCheck {

// Quick Open through Go › Quick Open…, typing in its field and its model: recent work before
// anything's typed, a client found without its accents, an invoice by its number opened with
// Return, the actions and their order, the highlight, a client, a project, no matches, and
// Ctrl+K closing it again. Searches what earlier families left and makes nothing; leaves the
// palette closed, no open document and the invoice list's filter at its default.
QCoro::Task<> checkQuickOpen(Subjects subjects);
// The records step of the Quick Open family: "Müller GmbH" found and opened in Clients, the
// first project found and its invoices shown. Each check is recorded in every case, as failed
// when the search finds nothing to open or the library has no project.
QCoro::Task<> checkQuickOpenRecords(QuickOpen *quickOpen, DocumentsModel *documents,
    Navigator *navigator, ClientsModel *clients, Context *context);
// One search for "LOAD-04321" among the list-speed family's 5,000 invoices, timed from showing
// the palette to its first result. Leaves the palette closed.
QCoro::Task<> checkQuickOpenSpeed(Subjects subjects);
// The notification service with posting recorded: overdue invoices, a quote about to expire, a
// timer left running and an invoice a recurring template made, each told about once; the
// quotes switch and the taskbar badge's switch; clicks on a quote's, the overdue summary's and
// the timer's notification. Leaves two sent quotes, the template "Notified retainer" with its
// invoice, both switches on, the invoice list's filter at its default and the Invoices section.
QCoro::Task<> checkNotifications(Subjects subjects);

// The palette's search field in `window` while the palette shows: the first editable line edit,
// depth first, whose placeholder begins with "Search invoices, clients"; null otherwise.
[[nodiscard]] QLineEdit *searchField(QWidget *window);
// The invoice whose number the family searches for: of the numbered ones, the last by number
// compared as text; null when none has a number.
[[nodiscard]] Document *soughtInvoice(const QList<Document *> &invoices);

} // namespace SelfCheck
