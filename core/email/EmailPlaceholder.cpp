/*
 * Defines the vocabulary of the e-mail texts: the id of each placeholder, its token in braces, a
 * translated explanation, and which placeholders suit which e-mail kind. rawValue() is the single
 * source of the ids; the reverse lookup and token() both go through it, so the three cannot drift
 * apart. Availability rests on reminderLevel(), which tells reminders from the other kinds.
 * Nothing here fills a text or keeps state.
 */
#include "core/email/EmailPlaceholder.h"

#include <QCoreApplication>

// These ids are written out in the built-in texts of EmailTemplates.cpp and can stand in stored
// ones, so renaming an id means changing those texts too. They are not translated and differ from
// the enumerators where those have two words: dueDate is "due_date".
QString rawValue(EmailPlaceholder placeholder)
{
    switch (placeholder) {
    case EmailPlaceholder::name:
        return QStringLiteral("name");
    case EmailPlaceholder::client:
        return QStringLiteral("client");
    case EmailPlaceholder::document:
        return QStringLiteral("document");
    case EmailPlaceholder::number:
        return QStringLiteral("number");
    case EmailPlaceholder::title:
        return QStringLiteral("title");
    case EmailPlaceholder::total:
        return QStringLiteral("total");
    case EmailPlaceholder::date:
        return QStringLiteral("date");
    case EmailPlaceholder::dueDate:
        return QStringLiteral("due_date");
    case EmailPlaceholder::validUntil:
        return QStringLiteral("valid_until");
    case EmailPlaceholder::amountDue:
        return QStringLiteral("amount_due");
    case EmailPlaceholder::payBy:
        return QStringLiteral("pay_by");
    case EmailPlaceholder::lateFee:
        return QStringLiteral("late_fee");
    case EmailPlaceholder::daysOverdue:
        return QStringLiteral("days_overdue");
    case EmailPlaceholder::business:
        return QStringLiteral("business");
    }
    return {};
}

// Expects the id without braces and in its exact case: "due_date" is found, "{due_date}" and
// "Due_Date" are not. An empty text gives no value, since no listed placeholder has an empty id.
std::optional<EmailPlaceholder> emailPlaceholderFromRawValue(QStringView rawValue)
{
    for (EmailPlaceholder placeholder : allEmailPlaceholders) {
        // The parameter hides the function's name, hence the leading ::.
        if (rawValue == ::rawValue(placeholder))
            return placeholder;
    }
    return std::nullopt;
}

QString token(EmailPlaceholder placeholder)
{
    return u'{' + rawValue(placeholder) + u'}';
}

// Translated on each call rather than cached, so the text follows the translator installed at that
// moment.
QString summary(EmailPlaceholder placeholder)
{
    switch (placeholder) {
    case EmailPlaceholder::name:
        return QCoreApplication::translate("EmailPlaceholder", "Who you're writing to");
    case EmailPlaceholder::client:
        return QCoreApplication::translate("EmailPlaceholder", "The client's name");
    case EmailPlaceholder::document:
        return QCoreApplication::translate(
            "EmailPlaceholder", "Invoice, Quote or Credit Note, in the document's language");
    case EmailPlaceholder::number:
        return QCoreApplication::translate("EmailPlaceholder", "The document's number");
    case EmailPlaceholder::title:
        return QCoreApplication::translate("EmailPlaceholder", "The document's title");
    case EmailPlaceholder::total:
        return QCoreApplication::translate("EmailPlaceholder", "The total, e.g. €1,190.00");
    case EmailPlaceholder::date:
        return QCoreApplication::translate("EmailPlaceholder", "The document's date");
    case EmailPlaceholder::dueDate:
        return QCoreApplication::translate("EmailPlaceholder", "When an invoice is due");
    case EmailPlaceholder::validUntil:
        return QCoreApplication::translate("EmailPlaceholder", "Until when a quote is valid");
    case EmailPlaceholder::amountDue:
        return QCoreApplication::translate("EmailPlaceholder", "What's still owed, with late fees");
    case EmailPlaceholder::payBy:
        return QCoreApplication::translate(
            "EmailPlaceholder", "The new date a reminder asks to be paid by");
    case EmailPlaceholder::lateFee:
        return QCoreApplication::translate("EmailPlaceholder", "The late fee this reminder adds");
    case EmailPlaceholder::daysOverdue:
        return QCoreApplication::translate(
            "EmailPlaceholder", "How many days the invoice is overdue");
    case EmailPlaceholder::business:
        return QCoreApplication::translate("EmailPlaceholder", "Your business name");
    }
    return {};
}

namespace {

// Decides one placeholder for one kind; availablePlaceholders() asks it for each in turn.
bool isAvailable(EmailPlaceholder placeholder, EmailKind kind)
{
    // True for the reminder, the second reminder and the final notice, so a further level mapped
    // in reminderLevel() is covered here without a change.
    const bool isReminder = reminderLevel(kind).has_value();
    switch (placeholder) {
    case EmailPlaceholder::dueDate:
        return kind != EmailKind::quote;
    case EmailPlaceholder::validUntil:
        return kind == EmailKind::quote;
    case EmailPlaceholder::amountDue:
        return kind == EmailKind::invoice || isReminder;
    case EmailPlaceholder::payBy:
    case EmailPlaceholder::lateFee:
    case EmailPlaceholder::daysOverdue:
        return isReminder;
    case EmailPlaceholder::name:
    case EmailPlaceholder::client:
    case EmailPlaceholder::document:
    case EmailPlaceholder::number:
    case EmailPlaceholder::title:
    case EmailPlaceholder::total:
    case EmailPlaceholder::date:
    case EmailPlaceholder::business:
        break;
    }
    // The general placeholders leave the switch and suit every kind. An enumerator added without a
    // case would end up here too and be offered everywhere.
    return true;
}

} // namespace

// Keeps the order of allEmailPlaceholders. A quote gets nine: the eight general ones and
// validUntil. An invoice gets ten, with dueDate and amountDue; a reminder kind gets thirteen,
// everything except validUntil.
QList<EmailPlaceholder> availablePlaceholders(EmailKind kind)
{
    QList<EmailPlaceholder> result;
    for (EmailPlaceholder placeholder : allEmailPlaceholders) {
        if (isAvailable(placeholder, kind))
            result.append(placeholder);
    }
    return result;
}
