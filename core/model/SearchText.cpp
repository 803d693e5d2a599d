#include "core/model/SearchText.h"

#include "core/store/ValueCoding.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

bool SearchText::matchesEveryWord(QStringView search, const QString &text)
{
    static const QRegularExpression whiteSpace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = search.toString().split(whiteSpace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString folded = ValueCoding::fold(text);
    return std::all_of(words.begin(), words.end(),
        [&](const QString &word) { return folded.contains(ValueCoding::fold(word)); });
}
