#pragma once

#include "core/model/TextPresetKind.h"
#include "core/store/Record.h"

#include <QList>
#include <QString>
#include <QUuid>

class Context;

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

    // `outro` for a stored 1, else `intro`.
    [[nodiscard]] TextPresetKind kind() const;
    void setKind(TextPresetKind kind);

    // The presets of one kind by sort index; empty when the fetch fails.
    [[nodiscard]] static QList<TextPreset *> all(TextPresetKind kind, Context *context);
};
