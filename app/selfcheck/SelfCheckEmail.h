#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class Business;
class QWidget;

// The e-mail families: the e-mail sheet driven from the editor and the Document menu, with the
// run's recorder in place of the email app, and the E-mail tab of the settings window.
namespace SelfCheck {

// The first QTextEdit or QPlainTextEdit under `window`, depth first (the widget itself, then
// its shown children in order, windows of their own left out), whose accessible name is exactly
// `label`; null when there is none.
[[nodiscard]] QWidget *textView(const QString &label, QWidget *window);

// What a receiver of the hand-off makes of it; `error` holds the receiver's refusal.
struct HandoffReading
{
    QString error; // empty when accepted
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachments;
    // Options the receiver passes over without a word (the portal's unknown keys).
    QStringList ignored;
};

// What the mail-client script makes of an argument vector, read by its own rules: --utf8,
// --to, --cc, --bcc, --subject, --body and --attach, each of the five with a non-empty value
// and --attach with a file that exists; one "mailto:" link (its addresses, subject and body
// percent-encoded, line breaks as CRLF) or bare addresses. Any other option
// or argument, a missing value or a missing file is refused with the script's words in `error`.
[[nodiscard]] HandoffReading readXdgEmail(const QStringList &arguments);

// What the desktop portal makes of ComposeEmail's arguments, read by its rules: a string
// (the parent window) and a{sv} options; of the options, handle_token (s, an object path
// element), address (s), addresses, cc and bcc (as), each address valid by the HTML form
// rules, subject (s, one line), body (s), attachment_fds (ah, each a regular file open for
// reading; read back as the path the portal hands on) and activation_token (s). A known key of
// another D-Bus type, an invalid address or a bad descriptor is refused; unknown keys are
// passed over, as the portal does, and listed in `ignored`.
[[nodiscard]] HandoffReading readPortalEmail(const QVariantList &arguments);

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
// only that" from what the mail-client script and the desktop portal would read off the
// recorded calls, not from the message the app meant to send; each check passes only when both
// routes carry it.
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
