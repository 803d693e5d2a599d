#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

// One counter of the numbering of documents and clients, found by its `key`.
class NumberSequence : public Record
{
public:
    static constexpr auto entityName = "NumberSequence";
    static constexpr auto className = "QMNumberSequence";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString key() const;
    [[nodiscard]] qint64 lastValue() const;

    void setUuid(const QUuid &uuid);
    void setKey(const QString &key);
    void setLastValue(qint64 lastValue);
};
