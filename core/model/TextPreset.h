#pragma once

#include "core/store/Record.h"

#include <QString>
#include <QUuid>

// A reusable text for documents; `kindRaw` says where it goes.
class TextPreset : public Record
{
public:
    static constexpr auto entityName = "TextPreset";
    static constexpr auto className = "QMTextPreset";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] qint16 kindRaw() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString text() const;
    [[nodiscard]] qint32 sortIndex() const;

    void setUuid(const QUuid &uuid);
    void setKindRaw(qint16 kindRaw);
    void setTitle(const QString &title);
    void setText(const QString &text);
    void setSortIndex(qint32 sortIndex);
};
