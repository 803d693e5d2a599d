/*
 * Looks up a unit's printed word by document language, falling back to English.
 */
#include "core/values/BuiltInUnit.h"

namespace {

const BuiltInUnit::Words &wordsFor(const BuiltInUnit &unit, DocumentLanguage language)
{
    const auto &words = unit.names[static_cast<size_t>(language)];
    // Falls back only when both forms are empty; with just one filled in, the other is returned
    // empty.
    if (words.singular.isEmpty() && words.plural.isEmpty())
        return unit.names[static_cast<size_t>(DocumentLanguage::english)];
    return words;
}

} // namespace

QString BuiltInUnit::singular(DocumentLanguage language) const
{
    return wordsFor(*this, language).singular;
}

QString BuiltInUnit::plural(DocumentLanguage language) const
{
    return wordsFor(*this, language).plural;
}
