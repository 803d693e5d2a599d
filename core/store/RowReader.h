#pragma once

#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One row of Context::readRows: the values of the key paths asked for, by position, decoded
// as Context::fetchRows decodes them. The row is read straight from the statement, or from a
// record with pending changes; it is valid only while the callback runs.
class RowReader
{
public:
    virtual ~RowReader() = default;

    [[nodiscard]] virtual bool isNull(int column) const = 0;
    // Integers and Booleans; 0 when null.
    [[nodiscard]] virtual qint64 integer(int column) const = 0;
    // Empty when null.
    [[nodiscard]] virtual QString text(int column) const = 0;
    // Sets `text` to the column's text, keeping its data (shared with other rows) when it
    // already holds that text, so repeated values such as a client's name cost nothing.
    virtual void assignText(int column, QString &text) const = 0;
    // Null unless 16 bytes are stored.
    [[nodiscard]] virtual QUuid uuid(int column) const = 0;
    [[nodiscard]] virtual std::optional<QDateTime> date(int column) const = 0;
    // A relationship key path: its destination, or a null ID.
    [[nodiscard]] virtual ObjectID object(int column) const = 0;
};
