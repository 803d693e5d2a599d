#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// Outside text (a client's name, an item's details, a CSV field) shown where Qt would read it
// as markup or mnemonics, or beside other text it could reorder.
namespace PlainText {

// A tooltip shows rich text whenever its text merely looks like markup, so outside text that
// could be markup is escaped inside a paragraph that keeps its line breaks and spaces; text
// without "<" or "&" can't be, and stays as is.
[[nodiscard]] inline QString toolTip(const QString &text)
{
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

// A button's or a buddied label's text takes "&" as the mark of its shortcut; outside text
// keeps its "&" by doubling it.
[[nodiscard]] inline QString withoutMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Outside text on one line, so that it can't pose as a line of the app's own (a peer's
// announced name, a program's path): controls show as their pictures ("␊", "␉"), line and
// paragraph separators as "␤", and other C1 and bidirectional controls, which could reorder
// the words around them, as "�". Nothing else changes; the result keeps its length.
[[nodiscard]] inline QString oneLine(QString text)
{
    for (QChar &character : text) {
        const char16_t code = character.unicode();
        if (code < 0x20)
            character = QChar(char16_t(0x2400 + code));
        else if (code == 0x7f)
            character = QChar(u'\u2421');
        else if (code == 0x85 || code == 0x2028 || code == 0x2029)
            character = QChar(u'\u2424');
        else if ((code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e
            || code == 0x200f || (code >= 0x202a && code <= 0x202e)
            || (code >= 0x2066 && code <= 0x2069))
            character = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// Whether `text` could reorder what stands beside it on a line: it holds right-to-left
// letters or digits, or a direction mark (an embedding, override or isolate, or the end of
// one).
[[nodiscard]] inline bool needsIsolation(QStringView text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t code = text[at].unicode();
        if (QChar::isHighSurrogate(code) && at + 1 < text.size()
            && text[at + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        }
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Outside text (a name, an address line, an item) set beside other text on a line, of the
// window, of a printed page or handed on: between a first-strong isolate and its end when it
// needs isolation, else as it is. Its right-to-left words read as written without turning the
// words around it, and what it leaves open is closed before the isolate ends (each embedding or
// override by a pop, each isolate by its end), for readers that would let it run on. An end
// that would close more than the text opened is left out: an isolate's end would end the
// isolate early.
[[nodiscard]] inline QString isolated(QStringView text)
{
    if (!needsIsolation(text))
        return text.toString();
    QString kept;
    kept.reserve(text.size() + 4);
    kept += QChar(u'\u2068');
    // The ends of what is open, innermost last.
    QString open;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code == 0x202a || code == 0x202b || code == 0x202d || code == 0x202e) {
            open += QChar(u'\u202c');
        } else if (code >= 0x2066 && code <= 0x2068) {
            open += QChar(u'\u2069');
        } else if (code == 0x202c) {
            // Inside an isolate, a pop closes only an embedding opened there.
            if (!open.endsWith(QChar(u'\u202c')))
                continue;
            open.chop(1);
        } else if (code == 0x2069) {
            const qsizetype isolate = open.lastIndexOf(QChar(u'\u2069'));
            if (isolate < 0)
                continue;
            // It closes its isolate and whatever was opened inside.
            open.truncate(isolate);
        }
        kept += character;
    }
    std::reverse(open.begin(), open.end());
    kept += open;
    kept += QChar(u'\u2069');
    return kept;
}

// What goes before outside text that may begin a line of the app's own words: a left-to-right
// mark when the text needs isolation, else nothing. Qt's text documents (a message box's text, a
// selectable label) take a line's direction from its first strong letter, an isolate's too.
[[nodiscard]] inline QString leftToRightStart(QStringView text)
{
    return needsIsolation(text) ? QStringLiteral("\u200e") : QString();
}

// Whether `character` is a line break of entered text: LF, CR, NEL, or the line or paragraph
// separator.
[[nodiscard]] constexpr bool isLineBreak(char16_t character)
{
    return character == u'\n' || character == u'\r' || character == 0x85 || character == 0x2028
        || character == 0x2029;
}

// Whether a field drops `character`: a control character (C0, DEL, C1) other than tab and the
// line breaks, which no field shows and which cut the text short for programs that read it
// (a NUL ends a C string, an ESC starts a terminal's command).
[[nodiscard]] constexpr bool isDroppedControl(char16_t character)
{
    const bool control = character < 0x20 || (character >= 0x7f && character <= 0x9f);
    return control && character != u'\t' && !isLineBreak(character);
}

// How a field takes line breaks.
enum class Lines { kept, asSpaces };

// Text entered into a field (typed, pasted, dropped, dictated) as the field keeps it: control
// characters dropped but tab; each line break (CR LF counting as one) an LF where `lines` keeps
// them, else one space. Also for text leaving the app (an e-mail's subject and body).
[[nodiscard]] inline QString entered(const QString &text, Lines lines)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t character = text[at].unicode();
        if (isLineBreak(character)) {
            if (character == u'\r' && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n'))
                ++at;
            kept += lines == Lines::kept ? QLatin1Char('\n') : QLatin1Char(' ');
        } else if (!isDroppedControl(character)) {
            kept += text[at];
        }
    }
    return kept;
}

// Whether entered(text, lines) would change `text` beyond its kind of line breaks: true for a
// dropped control character, or any line break where lines become spaces.
[[nodiscard]] inline bool needsCleaning(QStringView text, Lines lines)
{
    for (const QChar character : text) {
        if (isDroppedControl(character.unicode())
            || (lines == Lines::asSpaces && isLineBreak(character.unicode())))
            return true;
    }
    return false;
}

// The most characters of a peer's name that are shown: far less than a line of the narrowest
// question, so that the name, which never breaks (see peerName()), can't take a line of its own.
inline constexpr qsizetype peerNameLength = 32;

// A name a peer chose (an assistant's announced name) as the app shows it, in a question's
// wrapped text too: on one line (see oneLine()); each run of characters that show nothing (white
// space, the braille blank, fillers and other default-ignorable characters) one no-break space
// and none at either end, so empty when nothing of the name shows; at most peerNameLength
// characters (the rest cut to "…"); and every other place where a line could break (after a
// hyphen or a slash, between ideographs) held by a word joiner. Otherwise the peer could push
// its own words to the start of a line, where they pass for a line of the app's, such as
// "Started by".
[[nodiscard]] QString peerName(const QString &text);

} // namespace PlainText
