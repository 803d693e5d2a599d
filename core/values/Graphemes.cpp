/*
 * Cuts text at grapheme boundaries and checks its code points for control and format characters.
 */
#include "core/values/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

QStringList split(QStringView text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // Keeps empty pieces out of the list.
        if (end > start)
            result.append(text.mid(start, end - start).toString());
        start = end;
    }
    return result;
}

QString left(QStringView text, qsizetype count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        // For "e" plus a combining accent and a count of 1, the first boundary is at 2, so both
        // code units are returned.
        if (finder.position() > 0 && ++seen == count)
            return text.left(finder.position()).toString();
    }
    return text.toString();
}

bool containsControlOrFormat(QStringView text)
{
    // Decoding joins surrogate pairs first, so characters beyond U+FFFF get their own category.
    for (char32_t scalar : text.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace Graphemes
