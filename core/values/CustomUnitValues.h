#pragma once

#include <QString>
#include <QUuid>

// What unit resolution needs of a custom unit record: its identity, its two words (the same
// in every language, stored as typed) and its code as typed by the user.
struct CustomUnitValues
{
    QUuid id;
    QString singular;
    QString plural;
    QString code;

    bool operator==(const CustomUnitValues &) const = default;
};
