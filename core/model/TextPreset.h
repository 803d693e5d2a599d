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

    // The title a text gets as a new preset: its first line that is not empty (a line of
    // spaces counts), cut to 40 user-perceived characters plus "…" when longer.
    [[nodiscard]] static QString titleFor(const QString &text);
    // Stores `text` (untrimmed) as a new preset of `kind` in `context`, after the kind's
    // others, and saves the context at once. A failing save throws StoreError and leaves the
    // preset inserted, for a later save to write.
    static TextPreset *saveNew(TextPresetKind kind, const QString &text, Context *context);
};
