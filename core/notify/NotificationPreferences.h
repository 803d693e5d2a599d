#pragma once

// The occasions the user wants to hear about. No defaults here: the notification service reads
// each flag from the user's settings.
struct NotificationPreferences
{
    NotificationPreferences(bool overdue, bool quotes, bool timer, bool recurring)
        : overdue(overdue)
        , quotes(quotes)
        , timer(timer)
        , recurring(recurring)
    { }

    bool overdue; // invoices past their due day
    bool quotes; // quotes that expire today or tomorrow
    bool timer; // a timer running for eight hours or more
    bool recurring; // invoices that recurring templates made

    friend bool operator==(const NotificationPreferences &, const NotificationPreferences &)
        = default;
};
