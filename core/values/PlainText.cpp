#include "core/values/PlainText.h"

#include "core/values/Graphemes.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace PlainText {
namespace {

// A character that shows nothing: white space, the braille blank, and what fonts leave
// undrawn (default-ignorable characters such as the Hangul fillers and zero-width spaces).
bool showsNothing(char32_t scalar)
{
    return QChar::isSpace(scalar) || scalar == U'\u2800'
        || u_hasBinaryProperty(UChar32(scalar), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Whole characters as a reader sees them: a joiner or a variation selector inside an emoji
// stays with it, while a filler or a zero-width space on its own reads as a space.
QString blanksAsSpaces(const QString &text)
{
    QString result;
    for (const QString &grapheme : Graphemes::split(text)) {
        const QList<uint> scalars = grapheme.toUcs4();
        const bool blank = std::all_of(scalars.begin(), scalars.end(),
            [](uint scalar) { return showsNothing(char32_t(scalar)); });
        result += blank ? QStringLiteral(" ") : grapheme;
    }
    return result;
}

} // namespace

QString peerName(const QString &text)
{
    QString name = blanksAsSpaces(oneLine(text)).simplified();
    if (Graphemes::split(name).size() > peerNameLength)
        name = Graphemes::left(name, peerNameLength - 1).trimmed() + QChar(u'\u2026');
    name.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    QString joined;
    qsizetype from = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < name.size();
         at = breaks.toNextBoundary()) {
        joined += QStringView(name).mid(from, at - from);
        joined += QChar(u'\u2060');
        from = at;
    }
    joined += QStringView(name).mid(from);
    return joined;
}

} // namespace PlainText
