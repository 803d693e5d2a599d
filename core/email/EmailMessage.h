#pragma once

#include <QString>
#include <QStringList>

// What is handed to the user's e-mail app.
struct EmailMessage
{
    // Addresses, in order.
    QStringList recipients;
    QString subject;
    // Line breaks are line feeds.
    QString body;

    bool operator==(const EmailMessage &) const = default;
};
