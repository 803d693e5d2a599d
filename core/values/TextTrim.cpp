/*
 * Trims both ends of a text with one shared loop; the two predicates decide which characters go.
 */
#include "core/values/TextTrim.h"

namespace TextTrim {

namespace {

// Every character of both sets lies in the Basic Multilingual Plane.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // These are control characters by category, so the separator test below would miss them.
    if ((u >= 0x09 && u <= 0x0D) || u == 0x85)
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

template<typename Predicate>
QStringView trimmed(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    // Stopping at begin matters when everything was dropped: the result is then empty.
    while (end > begin && drop(text[end - 1]))
        --end;
    // The view points into the caller's characters, so it lasts only as long as they do.
    return text.mid(begin, end - begin);
}

} // namespace

QString spacesAndTabs(QStringView text)
{
    return trimmed(text, isSpaceOrTab).toString();
}

QStringView spacesAndTabsView(QStringView text)
{
    return trimmed(text, isSpaceOrTab);
}

QString whiteSpaceAndLineBreaks(QStringView text)
{
    return trimmed(text, isWhiteSpaceOrLineBreak).toString();
}

} // namespace TextTrim
