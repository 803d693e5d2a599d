#include "ui/pdf/FontCoverage.h"

#include "core/values/Graphemes.h"
#include "core/values/PlainText.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <atomic>

namespace {

// How much of a text the message quotes.
constexpr qsizetype quotedLength = 40;
// How many texts the message quotes before it counts the rest.
constexpr qsizetype quotedTexts = 3;

// The characters of every installed font the web engine can draw with: scalable TrueType and
// OpenType faces (bitmap and Type 1 faces it leaves aside).
FcCharSet *installedCharacters()
{
    FcCharSet *const all = FcCharSetCreate();
    FcPattern *const pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet *const objects = FcObjectSetBuild(FC_CHARSET, FC_FONTFORMAT, nullptr);
    if (FcFontSet *const fonts = FcFontList(nullptr, pattern, objects)) {
        for (int index = 0; index < fonts->nfont; ++index) {
            FcChar8 *format = nullptr;
            FcCharSet *characters = nullptr;
            if (FcPatternGetString(fonts->fonts[index], FC_FONTFORMAT, 0, &format) != FcResultMatch
                || FcPatternGetCharSet(fonts->fonts[index], FC_CHARSET, 0, &characters)
                    != FcResultMatch)
                continue;
            if (FontCoverage::drawsWith(reinterpret_cast<const char *>(format)))
                FcCharSetMerge(all, characters, nullptr);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return all;
}

// The installed fonts' characters, read on first use and again after a refusal.
FcCharSet *&installedSet()
{
    static FcCharSet *characters = nullptr;
    return characters;
}

bool installedFontsHave(char32_t character)
{
    if (!installedSet())
        installedSet() = installedCharacters();
    return FcCharSetHasChar(installedSet(), character);
}

// A refusal tells the user to install a font and try again: the next check must see it
// without a restart. Fontconfig's own check for new fonts looks at most every 30 s, so a font
// installed right after a refusal would go unseen: its configuration is loaded again.
std::atomic<quint64> fontReadings {0};

void readInstalledFontsAgain()
{
    FcInitReinitialize();
    ++fontReadings;
    if (installedSet())
        FcCharSetDestroy(installedSet());
    installedSet() = installedCharacters();
}

bool needsNoFont(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
        return true;
    case QChar::Other_Format:
        // Marks written before numbers (the Arabic end of ayah, the Syriac abbreviation mark)
        // are drawn, not merely read.
        return !u_hasBinaryProperty(UChar32(character), UCHAR_PREPENDED_CONCATENATION_MARK);
    default:
        return u_hasBinaryProperty(UChar32(character), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

// The text of an element's content as the page shows it: the escapes DocumentHTML writes (and
// numeric ones) read back.
QString decoded(QStringView raw)
{
    static const std::pair<QStringView, QChar> named[] = {{u"amp", u'&'}, {u"lt", u'<'},
        {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", QChar(QChar::Nbsp)}};
    QString text;
    for (qsizetype at = 0; at < raw.size(); ++at) {
        const qsizetype end = raw[at] == u'&' ? raw.indexOf(u';', at) : -1;
        if (end < 0 || end - at > 10) {
            text += raw[at];
            continue;
        }
        const QStringView name = raw.mid(at + 1, end - at - 1);
        std::optional<char32_t> character;
        for (const auto &[entity, value] : named) {
            if (name == entity)
                character = value.unicode();
        }
        if (!character && name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && value <= 0x10FFFF)
                character = char32_t(value);
        }
        if (!character) {
            text += raw[at];
            continue;
        }
        text += QString::fromUcs4(&*character, 1);
        at = end;
    }
    return text;
}

// The texts between the body's tags, leaving out styles and scripts.
QStringList bodyTexts(QStringView html)
{
    QStringList texts;
    qsizetype at = html.indexOf(u"<body");
    while (at >= 0 && at < html.size()) {
        const qsizetype tag = html.indexOf(u'<', at);
        if (tag > at)
            texts.append(decoded(html.mid(at, tag - at)));
        if (tag < 0)
            break;
        qsizetype end = html.indexOf(u'>', tag);
        for (const QStringView skipped : {QStringView(u"style"), QStringView(u"script")}) {
            if (html.mid(tag + 1).startsWith(skipped, Qt::CaseInsensitive))
                end = html.indexOf(
                    QStringLiteral("</") + skipped.toString(), tag, Qt::CaseInsensitive);
        }
        at = end < 0 ? -1 : html.indexOf(u'>', end) + 1;
        if (at == 0)
            break;
    }
    return texts;
}

QString scriptName(char32_t character)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(character), &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED
        || script == USCRIPT_UNKNOWN)
        return {};
    return QString::fromLatin1(uscript_getName(script)).replace(u'_', u' ');
}

// The text from the word of its first missing letter on, cut short.
QString excerpt(const QString &text, qsizetype firstMissing)
{
    const qsizetype from = text.lastIndexOf(u' ', firstMissing) + 1;
    const QString rest = text.mid(from);
    QString shown = Graphemes::left(rest, quotedLength);
    if (shown.size() < rest.size())
        shown = shown.trimmed() + QChar(u'\u2026');
    if (from > 0)
        shown.prepend(QChar(u'\u2026'));
    return shown;
}

QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", "))
        + QStringLiteral(" and ") + items.last();
}

} // namespace

quint64 FontCoverage::readings()
{
    return fontReadings;
}

bool FontCoverage::drawsWith(QByteArrayView fontFormat)
{
    return fontFormat == "TrueType" || fontFormat == "CFF";
}

FontCoverage::Has &FontCoverage::has()
{
    static Has hook;
    return hook;
}

std::optional<FontCoverage::Missing> FontCoverage::missing(QStringView html)
{
    std::optional<Missing> found = missingFrom(html, has() ? has() : Has(installedFontsHave));
    if (found && !has()) {
        readInstalledFontsAgain();
        found = missingFrom(html, installedFontsHave);
    }
    return found;
}

std::optional<FontCoverage::Missing> FontCoverage::missingFrom(QStringView html, const Has &fonts)
{
    Missing found;
    for (const QString &raw : bodyTexts(html)) {
        const QString text = raw.simplified();
        std::optional<qsizetype> first;
        for (qsizetype at = 0; at < text.size();) {
            const char32_t character = text.at(at).isHighSurrogate() && at + 1 < text.size()
                ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                : text.at(at).unicode();
            if (!needsNoFont(character) && !fonts(character)) {
                first = first.value_or(at);
                const QString script = scriptName(character);
                if (!script.isEmpty() && !found.scripts.contains(script))
                    found.scripts.append(script);
            }
            at += QChar::requiresSurrogates(character) ? 2 : 1;
        }
        if (first) {
            // On one line in the message: the same length, so `first` still points at it.
            const QString shown = excerpt(PlainText::oneLine(text), *first);
            if (!found.texts.contains(shown))
                found.texts.append(shown);
        }
    }
    if (found.texts.isEmpty())
        return std::nullopt;
    return found;
}

QString FontCoverage::message(const Missing &missing)
{
    QStringList quoted;
    for (const QString &text : missing.texts.mid(0, quotedTexts))
        quoted.append(u'\u201c' + text + u'\u201d');
    if (missing.texts.size() > quotedTexts)
        quoted.append(QStringLiteral("%1 more places").arg(missing.texts.size() - quotedTexts));
    const QString letters = missing.scripts.isEmpty()
        ? QStringLiteral("Some characters")
        : listed(missing.scripts) + QStringLiteral(" letters");
    return letters + QStringLiteral(" in ") + listed(quoted)
        + QStringLiteral(" can't be printed: no installed font has them. Install fonts for them "
                         "(Debian's fonts-noto-core, fonts-noto-cjk and fonts-noto-color-emoji "
                         "cover most scripts and emoji), then try again.");
}
