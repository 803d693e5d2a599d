/*
 * Prepares the parts of an email about a document: recipients to offer, placeholder values,
 * filled-in text and the addresses in a typed field. values and sampleValues both start from
 * emptyValues and overwrite what applies, with money and dates going through Formatter. The fill
 * functions then put such a map into a template, where an empty entry removes its token and a
 * missing entry leaves the token as text. No state is kept between calls.
 */
#include "core/email/EmailDraft.h"

#include "core/documents/DocumentTotals.h"
#include "core/documents/Payments.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/print/DocumentStrings.h"
#include "core/print/PrintedDocument.h"
#include "core/values/Graphemes.h"
#include "core/values/Money.h"
#include "core/values/PlainText.h"
#include "core/values/TextTrim.h"
#include "core/values/Validation.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace EmailDraft {

namespace {

using P = EmailPlaceholder;

QString trimmed(const QString &text)
{
    return TextTrim::whiteSpaceAndLineBreaks(text);
}

// A person's own name, or for other kinds the first contact whose name isn't blank, so the order
// of `contacts` decides. The client's name stands in when that gives nothing.
QString greetingName(const Client &client, const QList<ContactPerson *> &contacts)
{
    QString name;
    if (client.kind() == ClientKind::person) {
        name = client.personName();
    } else {
        for (const ContactPerson *contact : contacts) {
            name = trimmed(contact->name());
            if (!name.isEmpty())
                break;
        }
    }
    return name.isEmpty() ? trimmed(client.name()) : name;
}

// Formats amounts and dates the way the printed document does.
class Formatter
{
public:
    Formatter(const QLocale &locale, const QString &currencyCode, const DayCalendar &calendar)
        : m_locale(locale)
        , m_currencyCode(currencyCode)
        , m_calendar(calendar)
    { }

    [[nodiscard]] QString amount(int64_t minorUnits) const
    {
        return Money(minorUnits, m_currencyCode).formatted(m_locale);
    }
    [[nodiscard]] QString date(const std::optional<QDateTime> &date) const
    {
        return PrintedDocument::longDate(date, m_locale, m_calendar.timeZone());
    }
    // `days` calendar days after today's day; today itself when there is no such day.
    [[nodiscard]] QString dateAfter(const QDateTime &today, int64_t days) const
    {
        return date(m_calendar.addingDays(days, today).value_or(today));
    }

private:
    QLocale m_locale;
    QString m_currencyCode;
    DayCalendar m_calendar;
};

// Gives each placeholder in the list an entry, because filled() removes a token with an empty
// value but leaves one without an entry in the text. A value that doesn't apply, such as a late
// fee when there is none, thus disappears from the mail instead of showing its braces.
EmailPlaceholderValues emptyValues()
{
    EmailPlaceholderValues values;
    for (EmailPlaceholder placeholder : allEmailPlaceholders)
        values.insert(placeholder, QString());
    return values;
}

} // namespace

QList<EmailRecipient> recipients(const Client *client)
{
    if (!client)
        return {};
    const QList<ContactPerson *> contacts = client->sortedContacts();
    QList<EmailRecipient> candidates;
    for (const ContactPerson *contact : contacts)
        candidates.append({trimmed(contact->name()), trimmed(contact->email())});
    // The client's own address goes last, so when a contact has the same id() the contact's entry
    // is the one kept below.
    candidates.append({greetingName(*client, contacts), trimmed(client->email())});

    QList<EmailRecipient> result;
    QSet<QString> seen;
    for (const EmailRecipient &candidate : std::as_const(candidates)) {
        // Candidates without an address are dropped here, after the client's was added, so a
        // client with no usable address at all gives an empty list.
        if (candidate.address.isEmpty() || seen.contains(candidate.id()))
            continue;
        seen.insert(candidate.id());
        result.append(candidate);
    }
    return result;
}

// Fills only what fits the document's kind and leaves the rest empty: a quote gets a valid-until
// date and no due date, and only an invoice gets an amount due. The pay-by date and days overdue
// need a reminder.
EmailPlaceholderValues values(const Document &document, const Business &business,
    const QString &recipientName, const std::optional<ReminderDetails> &reminder,
    const QDateTime &today, const DayCalendar &calendar)
{
    const DocumentLanguage language = document.language();
    const DocumentKind kind = document.kind();
    const Formatter format(PrintedDocument::locale(language, business.countryCode()),
        document.currencyCode().toUpper(), calendar);
    // No reminder, or a fee below 1, counts as no fee, so it neither changes the amount due nor
    // shows as a late fee.
    const int64_t fee = reminder && reminder->fee > 0 ? reminder->fee : 0;

    EmailPlaceholderValues values = emptyValues();
    values[P::name] = recipientName;
    if (const Client *client = document.client())
        values[P::client] = client->displayName();
    values[P::document] = DocumentStrings(language).title(kind);
    values[P::number] = document.number();
    values[P::title] = trimmed(document.title());
    values[P::total] = format.amount(DocumentTotals::calculate(document).total);
    values[P::date] = format.date(document.issueDate());
    if (kind == DocumentKind::quote)
        values[P::validUntil] = format.date(document.validUntil());
    else
        values[P::dueDate] = format.date(document.dueDate());
    if (kind == DocumentKind::invoice) {
        // The reminder's fee is part of what is asked for: 10000 open with a fee of 500 shows as
        // 10500. A sum below zero shows as 0.
        const int64_t due = Saturating::add(Payments::amountDueMinorUnits(document), fee);
        values[P::amountDue] = format.amount(std::max<int64_t>(due, 0));
    }
    if (reminder) {
        values[P::payBy] = format.date(reminder->payBy);
        values[P::daysOverdue] = QString::number(Payments::daysOverdue(document, today, calendar));
    }
    if (fee != 0)
        values[P::lateFee] = format.amount(fee);
    values[P::business] = trimmed(business.name());
    return values;
}

EmailPlaceholderValues sampleValues(EmailKind kind, DocumentLanguage language,
    const Business &business, const QDateTime &today, const DayCalendar &calendar)
{
    const QString businessCurrency = business.currencyCode().toUpper();
    // Amounts need some currency code, so a business that has none yet gets EUR.
    const Formatter format(PrintedDocument::locale(language, business.countryCode()),
        businessCurrency.isEmpty() ? QStringLiteral("EUR") : businessCurrency, calendar);
    const int64_t lateFee
        = kind == EmailKind::secondReminder || kind == EmailKind::finalNotice ? 500 : 0;
    const QString businessName = trimmed(business.name());

    EmailPlaceholderValues values = emptyValues();
    values[P::name] = QStringLiteral("Alex Morgan");
    values[P::client] = QStringLiteral("Acme Inc.");
    values[P::document] = DocumentStrings(language).title(documentKind(kind));
    values[P::title] = QStringLiteral("Website relaunch");
    values[P::total] = format.amount(kind == EmailKind::creditNote ? -11900 : 119000);
    values[P::business] = businessName.isEmpty() ? QStringLiteral("Your Business") : businessName;
    switch (kind) {
    case EmailKind::invoice:
        values[P::number] = QStringLiteral("INV-2026-042");
        values[P::date] = format.dateAfter(today, 0);
        values[P::dueDate] = format.dateAfter(today, 14);
        values[P::amountDue] = format.amount(119000);
        break;
    case EmailKind::quote:
        values[P::number] = QStringLiteral("Q-2026-017");
        values[P::date] = format.dateAfter(today, 0);
        values[P::validUntil] = format.dateAfter(today, 30);
        break;
    case EmailKind::creditNote:
        values[P::number] = QStringLiteral("CN-2026-003");
        values[P::date] = format.dateAfter(today, 0);
        values[P::dueDate] = format.dateAfter(today, 14);
        break;
    case EmailKind::reminder:
    case EmailKind::secondReminder:
    case EmailKind::finalNotice:
        values[P::number] = QStringLiteral("INV-2026-042");
        // The sample reminder dates belong together: issued 26 days ago and due 12 days ago leaves
        // the same 14 days as the sample invoice, and the 12 is repeated as the days overdue
        // below. Change them together.
        values[P::date] = format.dateAfter(today, -26);
        values[P::dueDate] = format.dateAfter(today, -12);
        // Includes the fee, as values() does: 119000 + 500 = 119500 for the later reminders, and
        // plain 119000 for the first.
        values[P::amountDue] = format.amount(119000 + lateFee);
        values[P::payBy] = format.dateAfter(today, 7);
        if (lateFee != 0)
            values[P::lateFee] = format.amount(lateFee);
        values[P::daysOverdue] = QStringLiteral("12");
        break;
    }
    return values;
}

namespace {

enum class Values { isolated, asWritten };

// Makes one pass over the template and copies values straight to the result. Inserted text is
// never searched again, so braces inside a title or name can't act as tokens.
QString filled(const QString &text, const EmailPlaceholderValues &values, Values inserted)
{
    QString result;
    result.reserve(text.size());
    // Where the last inserted value ends: only a space written by the template itself goes
    // with an empty value, never one that a value brought in.
    qsizetype insertedEnd = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'{', at);
        if (open < 0) {
            result.append(QStringView(text).mid(at));
            break;
        }
        result.append(QStringView(text).mid(at, open - at));
        const qsizetype close = text.indexOf(u'}', open + 1);
        // A missing closing brace and an unknown name both end as no placeholder and take the same
        // path below.
        const std::optional<EmailPlaceholder> placeholder = close < 0
            ? std::nullopt
            : emailPlaceholderFromRawValue(QStringView(text).mid(open + 1, close - open - 1));
        const auto value = placeholder ? values.constFind(*placeholder) : values.constEnd();
        if (value == values.constEnd()) {
            // Not a token with a value: keep the brace and look for a token right after it.
            result.append(u'{');
            // Moves past the brace alone, not to the closing one, so a stray brace can't hide a
            // token. In "{a {b}" the first try reads "a {b", which is no token, and the next finds
            // {b}.
            at = open + 1;
            continue;
        }
        if (value->isEmpty()) {
            // "Dear {x}," becomes "Dear," when x is empty. The size test fails right after an
            // earlier token, so a space at the end of its value stays.
            if (result.size() > insertedEnd && result.endsWith(u' '))
                result.chop(1);
        } else {
            result.append(inserted == Values::isolated ? PlainText::isolated(*value) : *value);
        }
        // Also set after an empty value: in "a  {x}{y}" with both empty, only one of the two
        // spaces goes.
        insertedEnd = result.size();
        at = close + 1;
    }
    return result;
}

} // namespace

QString fill(const QString &text, const EmailPlaceholderValues &values)
{
    // A name or number keeps its place in the sentence whatever its direction marks or
    // right-to-left letters, in the mail app too.
    return filled(text, values, Values::isolated);
}

EmailText fill(const EmailText &text, const EmailPlaceholderValues &values)
{
    // The subject goes as written: a mail header keeps no isolates (mail apps drop them, or
    // show them as blanks), and the template's own words around a value are all it has.
    return EmailText {TextTrim::spacesAndTabs(filled(text.subject, values, Values::asWritten)),
        fill(text.body, values)};
}

// Splits the field at commas, semicolons and line feeds and reduces each piece to its bare
// address: "Ann <x>; y" gives x and y. Order and repeats are kept, and nothing is validated here.
QStringList addresses(const QString &field)
{
    QStringList pieces;
    QString piece;
    for (const QString &character : Graphemes::split(field)) {
        if (character == u"," || character == u";" || character == u"\n") {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(character);
        }
    }
    // No separator closes the last piece, so it is added here; for an empty field this is one
    // empty piece, dropped below.
    pieces.append(piece);

    QStringList result;
    for (const QString &raw : std::as_const(pieces)) {
        QString address = trimmed(raw);
        // Searching from the end skips brackets within a display name: "A <b> <x>" gives x. A
        // piece without a proper pair is kept whole, so that invalidAddresses can still judge it.
        const qsizetype less = address.lastIndexOf(u'<');
        const qsizetype greater = address.lastIndexOf(u'>');
        if (less >= 0 && greater > less)
            address = trimmed(address.mid(less + 1, greater - less - 1));
        // Doubled or trailing separators and an empty pair of brackets leave nothing to keep.
        if (!address.isEmpty())
            result.append(address);
    }
    return result;
}

// Tests the addresses as addresses() extracts them, so a display name doesn't make one invalid. An
// empty list also comes from a field with no address, so callers that need a recipient must check
// for one separately.
QStringList invalidAddresses(const QString &field)
{
    QStringList result;
    for (const QString &address : addresses(field)) {
        if (!Validation::isValidEmail(address))
            result.append(address);
    }
    return result;
}

} // namespace EmailDraft
