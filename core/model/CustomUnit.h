#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

// A unit of measure defined by the user.
class CustomUnit : public Record
{
public:
    static constexpr auto entityName = "CustomUnit";
    static constexpr auto className = "QMCustomUnit";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString singular() const;
    [[nodiscard]] QString plural() const;
    [[nodiscard]] QString code() const;
    [[nodiscard]] qint32 sortIndex() const;

    void setUuid(const QUuid &uuid);
    void setSingular(const QString &singular);
    void setPlural(const QString &plural);
    void setCode(const QString &code);
    void setSortIndex(qint32 sortIndex);
};
