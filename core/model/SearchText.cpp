/*
 * Splits a search into folded words and checks that a text contains them all, in whatever order
 * they stand.
 */
#include "core/model/SearchText.h"

#include "core/store/ValueCoding.h"

#include <QRegularExpression>

#include <algorithm>

SearchText::Words::Words(QStringView search)
{
    // Built once and shared by later searches. With Unicode properties on, \s also splits at
    // spaces such as the no-break space.
    static const QRegularExpression whiteSpace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = search.toString().split(whiteSpace, Qt::SkipEmptyParts);
    m_folded.reserve(words.size());
    for (const QString &word : words)
        m_folded.append(ValueCoding::fold(word));
}

bool SearchText::Words::allOccurIn(const QString &text) const
{
    // Without words the result is already true, so the cost of folding the text is saved.
    return m_folded.isEmpty() || allOccurInFolded(ValueCoding::fold(text));
}

bool SearchText::Words::allOccurInFolded(const QString &foldedText) const
{
    // Words match as substrings: "ann" is found in "hannah".
    return std::all_of(m_folded.cbegin(), m_folded.cend(),
        [&](const QString &word) { return foldedText.contains(word); });
}

bool SearchText::matchesEveryWord(QStringView search, const QString &text)
{
    return Words(search).allOccurIn(text);
}
