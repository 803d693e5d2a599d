#include "core/values/Validation.h"

#include "core/values/Graphemes.h"
#include "core/values/TextTrim.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <unicode/uchar.h>

namespace Validation {

namespace {

bool isWhiteSpace(char32_t c)
{
    // The white space of ASCII, without a call for each character of every address.
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// A character as a pattern's "\s" sees it: by its first code point.
char32_t firstCodePoint(QStringView character)
{
    if (character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character.isEmpty() ? 0 : character[0].unicode();
}

// Calls `visit` with the first code point and the units of each user-perceived character
// until it returns false. ASCII text has one character per code unit (a CR LF pair is white
// space either way), so it needs no boundary analysis; e-mail addresses are checked for
// every row of an import.
template<typename Visit>
bool forEachCharacter(QStringView text, Visit visit)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!visit(char32_t(text[i].unicode()), text.sliced(i, 1)))
                return false;
        }
        return true;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) {
            const QStringView character = text.sliced(start, end - start);
            if (!visit(firstCodePoint(character), character))
                return false;
        }
        start = end;
    }
    return true;
}

bool isUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isLetter(QChar c)
{
    return isUpper(c) || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The ASCII patterns below apply to code units: any non-ASCII unit fails them,
// and so would the user-perceived character that holds it.
bool allOf(QStringView text, bool (*accepted)(QChar))
{
    for (const QChar c : text) {
        if (!accepted(c))
            return false;
    }
    return true;
}

int characterValue(QChar c)
{
    return isDigit(c) ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
}

} // namespace

bool isValidEmail(QStringView text)
{
    const QStringView trimmed = TextTrim::spacesAndTabsView(text);
    qsizetype count = 0;
    qsizetype at = -1;
    qsizetype lastPoint = -1;
    // Counted in user-perceived characters; returns false to stop at a character that fails.
    const auto visit = [&](char32_t first, QStringView character) {
        if (isWhiteSpace(first))
            return false;
        const bool single = character.size() == 1;
        if (single && character[0] == u'@') {
            if (at >= 0)
                return false;
            at = count;
        } else if (single && character[0] == u'.') {
            lastPoint = count;
        }
        ++count;
        return true;
    };
    if (!forEachCharacter(trimmed, visit))
        return false;
    if (at < 1)
        return false;
    // The domain: something, a point, then two or more characters without points.
    return lastPoint > at + 1 && count - lastPoint - 1 >= 2;
}

QString compactIBAN(QStringView text)
{
    // Unit by unit: every white-space character lies in the BMP, and everything else must
    // stay exactly as typed (decoding would drop a byte-order mark, and the text would pass).
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!isWhiteSpace(char32_t(c.unicode())))
            compact.append(c);
    }
    return compact.toUpper();
}

bool isValidIBAN(QStringView text)
{
    const QString iban = compactIBAN(text);
    if (iban.size() < 15 || iban.size() > 34)
        return false;
    if (!isUpper(iban[0]) || !isUpper(iban[1]) || !isDigit(iban[2]) || !isDigit(iban[3]))
        return false;
    if (!allOf(QStringView(iban).mid(4), [](QChar c) { return isUpper(c) || isDigit(c); }))
        return false;
    const QString rearranged = iban.mid(4) + iban.left(4);
    int remainder = 0;
    for (const QChar c : rearranged) {
        const int value = characterValue(c);
        if (value >= 10)
            remainder = (remainder * 10 + value / 10) % 97;
        remainder = (remainder * 10 + value % 10) % 97;
    }
    return remainder == 1;
}

bool isValidBIC(QStringView text)
{
    const QString bic = compactIBAN(text);
    if (bic.size() != 8 && bic.size() != 11)
        return false;
    const QStringView view(bic);
    return allOf(view.left(6), isUpper)
        && allOf(view.mid(6), [](QChar c) { return isUpper(c) || isDigit(c); });
}

bool isValidUPI(QStringView text)
{
    const QString trimmed = TextTrim::spacesAndTabs(text);
    const qsizetype at = trimmed.indexOf(u'@');
    if (at < 0)
        return false;
    const QStringView handle = QStringView(trimmed).left(at);
    const QStringView provider = QStringView(trimmed).mid(at + 1);
    const bool handleValid
        = handle.size() >= 2 && handle.size() <= 256 && allOf(handle, [](QChar c) {
              return isLetter(c) || isDigit(c) || c == u'.' || c == u'_' || c == u'-';
          });
    const bool providerValid = provider.size() >= 2 && provider.size() <= 64
        && isLetter(provider[0])
        && allOf(provider, [](QChar c) { return isLetter(c) || isDigit(c); });
    return handleValid && providerValid;
}

QString groupedIBAN(QStringView text)
{
    const QString compact = compactIBAN(text);
    const QStringList characters = Graphemes::split(compact);
    QString grouped;
    grouped.reserve(compact.size() + compact.size() / 4);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            grouped.append(u' ');
        grouped.append(characters[i]);
    }
    return grouped;
}

} // namespace Validation
