#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QString>

class Business;
class QWidget;

// The e-mail families: the e-mail sheet driven from the editor and the Document menu, with the
// run's recorder in place of the email app, and the E-mail tab of the settings window.
namespace SelfCheck {

// The first QTextEdit or QPlainTextEdit under `window`, depth first (the widget itself, then
// its shown children in order, windows of their own left out), whose accessible name is exactly
// `label`; null when there is none.
[[nodiscard]] QWidget *textView(const QString &label, QWidget *window);

// The e-mail sheet of a new German invoice of "Müller GmbH" (given an address, two contact
// persons and German first), sent through the recorder and read back with its PDF; a quote
// through Document › Email…, a failing hand-off, one sent without marking it sent, and a
// credit note's e-mail with a text of the user's, cancelled. Leaves the client German with its
// two contacts, the invoice sent, the quote a saved English draft and selected, the credit
// note's text at its default, and the Invoices section shown.
QCoro::Task<> checkEmail(Subjects subjects);

// The E-mail tab of the shown settings window, on the invoice text of the business's
// language: placeholders, the example, a subject and a message typed in and stored as the
// user's text, then Restore Default. A run that passes leaves the text at its default.
QCoro::Task<> checkEmailTab(QWidget *settingsWindow, Business *business);

} // namespace SelfCheck
