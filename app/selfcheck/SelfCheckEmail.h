#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QString>
#include <QStringList>

class Business;
class QWidget;

// The e-mail families: the e-mail sheet driven from the editor and the Document menu, with the
// run's recorder in place of the email app, and the E-mail tab of the settings window.
namespace SelfCheck {

// The first QTextEdit or QPlainTextEdit under `window`, depth first (the widget itself, then
// its shown children in order, windows of their own left out), whose accessible name is exactly
// `label`; null when there is none.
[[nodiscard]] QWidget *textView(const QString &label, QWidget *window);

// What the mail-client script makes of an argument vector, read by its own rules: --utf8,
// --to, --cc, --bcc, --subject, --body and --attach, each of the five with a non-empty value
// and --attach with a file that exists; one "mailto:" link or bare addresses. Any other option
// or argument, a missing value or a missing file is refused with the script's words in `error`.
struct XdgEmailReading
{
    QString error; // empty when accepted
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachments;
};
[[nodiscard]] XdgEmailReading readXdgEmail(const QStringList &arguments);

// What the hand-off is expected to carry.
struct ExpectedEmail
{
    QString recipient;
    QString subject;
    QString bodyPart;
    QString pdfName;
    QString number;
};
// Records "with the address, subject and message" and "and the PDF of this invoice attached,
// only that" from what the mail client would read off the recorded arguments, not from the
// message the app meant to send.
void checkHandedOver(const RecordedEmail &sent, const ExpectedEmail &expected);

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
