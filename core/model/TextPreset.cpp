/*
 * Stores reusable texts, grouped by kind and ordered by sort index within each kind. A new preset
 * is built in one go: its title is derived from the text, its index from the presets of the same
 * kind, and the context is saved at the end. The title is a stored attribute of its own, so a
 * later setText() does not update it.
 */
#include "core/model/TextPreset.h"

#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/model/SortedParts.h"
#include "core/store/Context.h"
#include "core/values/Graphemes.h"

#include <QStringList>

namespace {

// Positions in the entity's attribute list of the current model.
constexpr qsizetype titleLength = 40;

// The order must follow the model's attributes, since at() turns an enumerator straight into a
// position: uuid is 0, sortIndex 4.
enum class TextPresetAttribute : int {
    uuid,
    kindRaw,
    title,
    text,
    sortIndex,
};

constexpr int at(TextPresetAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid TextPreset::uuid() const
{
    return attributeValue(at(TextPresetAttribute::uuid)).toUuid();
}

qint16 TextPreset::kindRaw() const
{
    return qint16(attributeValue(at(TextPresetAttribute::kindRaw)).toInt());
}

QString TextPreset::title() const
{
    return attributeValue(at(TextPresetAttribute::title)).toString();
}

QString TextPreset::text() const
{
    return attributeValue(at(TextPresetAttribute::text)).toString();
}

qint32 TextPreset::sortIndex() const
{
    return qint32(attributeValue(at(TextPresetAttribute::sortIndex)).toInt());
}

void TextPreset::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(TextPresetAttribute::uuid), RecordValues::fromUuid(uuid));
}

void TextPreset::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(TextPresetAttribute::kindRaw), QVariant(int(kindRaw)));
}

void TextPreset::setTitle(const QString &title)
{
    setAttributeValue(at(TextPresetAttribute::title), QVariant(title));
}

void TextPreset::setText(const QString &text)
{
    setAttributeValue(at(TextPresetAttribute::text), QVariant(text));
}

void TextPreset::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(TextPresetAttribute::sortIndex), QVariant(int(sortIndex)));
}

TextPresetKind TextPreset::kind() const
{
    // A missing attribute reads as 0, which is `intro` itself; the fallback matters for numbers
    // such as 5 that belong to no kind.
    return textPresetKindFromRawValue(kindRaw()).value_or(TextPresetKind::intro);
}

void TextPreset::setKind(TextPresetKind kind)
{
    setKindRaw(rawValue(kind));
}

QList<TextPreset *> TextPreset::all(TextPresetKind kind, Context *context)
{
    // No context gives an empty list rather than an error, just as a failed fetch does.
    if (!context)
        return {};
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("kindRaw"), int(rawValue(kind)));
    request.sortDescriptors = {{QStringLiteral("sortIndex"), true}};
    return QuietFetch::all<TextPreset>(context, request);
}

QString TextPreset::titleFor(const QString &text)
{
    // Skipping empty parts lets "\n\nDear client" yield "Dear client"; a text of nothing but line
    // breaks has no lines and gets an empty title.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QString();
    const QString &first = lines.first();
    // Counts graphemes, not UTF-16 units, so an emoji or a combined accent is never cut in half. A
    // line of exactly 40 stays as it is; one of 41 keeps 40 and gains the ellipsis, 41 in all.
    if (Graphemes::split(first).size() <= titleLength)
        return first;
    return Graphemes::left(first, titleLength) + u'…';
}

TextPreset *TextPreset::saveNew(TextPresetKind kind, const QString &text, Context *context)
{
    Q_ASSERT(context);
    // Read before inserting, so the new preset is not among them; a failing fetch puts it first.
    const QList<TextPreset *> others = all(kind, context);
    auto *preset = context->insertNew<TextPreset>();
    preset->setKind(kind);
    preset->setText(text);
    preset->setTitle(titleFor(text));
    // Indexes count per kind: with intros at 0, 1 and 2 a new intro gets 3, whatever the outros
    // hold.
    preset->setSortIndex(SortedParts::indexAfterAll(others));
    // Saved last, so the preset is complete when written. This saves the whole context, including
    // other pending changes in it.
    context->save();
    return preset;
}
