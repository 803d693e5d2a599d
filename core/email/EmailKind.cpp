/*
 * Maps e-mail kinds to and from stored numbers, document kinds and reminder levels, and gives
 * their translated titles. The mappings are stateless and can be called in any order. They are not
 * exact inverses: documentKind() folds the three reminder kinds into invoice, so going back
 * through emailKind() gives invoice, and only reminderLevel() keeps the level.
 */
#include "core/email/EmailKind.h"

#include <QCoreApplication>

// Compares as int, without narrowing: 65537 matches nothing, whereas a cast to int16_t would turn
// it into 1, a quote. The gap from 3 to 10 gives no value either.
std::optional<EmailKind> emailKindFromRawValue(int rawValue)
{
    for (EmailKind kind : allEmailKinds) {
        // The leading :: reaches the function, which the parameter of the same name hides here.
        if (rawValue == ::rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString title(EmailKind kind)
{
    switch (kind) {
    case EmailKind::invoice:
        return QCoreApplication::translate("EmailKind", "Invoice");
    case EmailKind::quote:
        return QCoreApplication::translate("EmailKind", "Quote");
    case EmailKind::creditNote:
        return QCoreApplication::translate("EmailKind", "Credit Note");
    case EmailKind::reminder:
        return QCoreApplication::translate("EmailKind", "Payment Reminder");
    case EmailKind::secondReminder:
        return QCoreApplication::translate("EmailKind", "Second Reminder");
    case EmailKind::finalNotice:
        return QCoreApplication::translate("EmailKind", "Final Notice");
    }
    // The switch has no default case, so that compilers can warn about a new kind without a title.
    return {};
}

DocumentKind documentKind(EmailKind kind)
{
    switch (kind) {
    case EmailKind::quote:
        return DocumentKind::quote;
    case EmailKind::creditNote:
        return DocumentKind::creditNote;
    case EmailKind::invoice:
    case EmailKind::reminder:
    case EmailKind::secondReminder:
    case EmailKind::finalNotice:
        break;
    }
    return DocumentKind::invoice;
}

std::optional<ReminderLevel> reminderLevel(EmailKind kind)
{
    switch (kind) {
    case EmailKind::reminder:
        return ReminderLevel::first;
    case EmailKind::secondReminder:
        return ReminderLevel::second;
    case EmailKind::finalNotice:
        return ReminderLevel::final;
    case EmailKind::invoice:
    case EmailKind::quote:
    case EmailKind::creditNote:
        break;
    }
    return std::nullopt;
}

EmailKind emailKind(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::quote:
        return EmailKind::quote;
    case DocumentKind::creditNote:
        return EmailKind::creditNote;
    case DocumentKind::invoice:
    case DocumentKind::recurring:
        break;
    }
    return EmailKind::invoice;
}

EmailKind emailKind(ReminderLevel level)
{
    switch (level) {
    case ReminderLevel::first:
        break;
    case ReminderLevel::second:
        return EmailKind::secondReminder;
    case ReminderLevel::final:
        return EmailKind::finalNotice;
    }
    return EmailKind::reminder;
}
