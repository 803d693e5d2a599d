/*
 * Reduces free text to comparison keys and looks them up in tables of country, currency and
 * language names. The tables' names and the imported text meet in the form normalized() gives, so
 * accents, case and punctuation don't keep them apart. Each lookup tries codes before names and
 * answers nullopt when nothing matches. Country names sit in a hash built from the locales, while
 * the short currency and language lists are scanned. The shared tables are filled on first use and
 * only read afterwards.
 */
#include "core/clientimport/ImportText.h"

#include "core/values/Countries.h"
#include "core/values/Currencies.h"
#include "core/values/Graphemes.h"
#include "core/values/TextTrim.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace ImportText {

namespace {

// The word must already have the form its lookup compares: a normalised key for countries and
// currency names, the exact spelling for symbols. An entry "u.k." among the countries would never
// match, since the key of "U.K." is "uk".
struct Alias
{
    const char16_t *word;
    const char16_t *code;
};

// Where an alias equals a country's name, the alias wins.
constexpr Alias countryAliases[]
    = {{u"usa", u"US"}, {u"us", u"US"}, {u"unitedstatesofamerica", u"US"}, {u"america", u"US"},
        {u"uk", u"GB"}, {u"greatbritain", u"GB"}, {u"england", u"GB"}, {u"scotland", u"GB"},
        {u"wales", u"GB"}, {u"northernireland", u"GB"}, {u"britain", u"GB"}, {u"holland", u"NL"},
        {u"thenetherlands", u"NL"}, {u"uae", u"AE"}, {u"southkorea", u"KR"}, {u"korea", u"KR"},
        {u"russia", u"RU"}, {u"czechia", u"CZ"}, {u"czechrepublic", u"CZ"}, {u"brd", u"DE"},
        {u"ch", u"CH"}, {u"schweiz", u"CH"}, {u"suisse", u"CH"}, {u"osterreich", u"AT"},
        {u"oesterreich", u"AT"}, {u"bharat", u"IN"}};

// Compared exactly as written: case and punctuation count.
constexpr Alias currencySymbols[]
    = {{u"€", u"EUR"}, {u"$", u"USD"}, {u"US$", u"USD"}, {u"£", u"GBP"}, {u"₹", u"INR"},
        {u"¥", u"JPY"}, {u"CHF", u"CHF"}, {u"A$", u"AUD"}, {u"C$", u"CAD"}, {u"Fr.", u"CHF"},
        {u"kr", u"SEK"}, {u"zł", u"PLN"}, {u"Rs", u"INR"}, {u"Rs.", u"INR"}};

// Normalised names.
constexpr Alias currencyWords[] = {{u"euro", u"EUR"}, {u"euros", u"EUR"}, {u"dollar", u"USD"},
    {u"usdollar", u"USD"}, {u"pound", u"GBP"}, {u"pfund", u"GBP"}, {u"rupee", u"INR"},
    {u"rupees", u"INR"}, {u"rupie", u"INR"}, {u"yen", u"JPY"}, {u"franken", u"CHF"}};

// The word is a normalised key, so "Français" is listed as "francais" and "Español" as "espanol".
struct LanguageName
{
    const char16_t *word;
    DocumentLanguage language;
};

constexpr LanguageName languageNames[] = {{u"english", DocumentLanguage::english},
    {u"englisch", DocumentLanguage::english}, {u"anglais", DocumentLanguage::english},
    {u"ingles", DocumentLanguage::english}, {u"engels", DocumentLanguage::english},
    {u"inglese", DocumentLanguage::english}, {u"german", DocumentLanguage::german},
    {u"deutsch", DocumentLanguage::german}, {u"allemand", DocumentLanguage::german},
    {u"aleman", DocumentLanguage::german}, {u"duits", DocumentLanguage::german},
    {u"tedesco", DocumentLanguage::german}, {u"french", DocumentLanguage::french},
    {u"franzosisch", DocumentLanguage::french}, {u"francais", DocumentLanguage::french},
    {u"frances", DocumentLanguage::french}, {u"frans", DocumentLanguage::french},
    {u"francese", DocumentLanguage::french}, {u"spanish", DocumentLanguage::spanish},
    {u"spanisch", DocumentLanguage::spanish}, {u"espagnol", DocumentLanguage::spanish},
    {u"espanol", DocumentLanguage::spanish}, {u"spaans", DocumentLanguage::spanish},
    {u"spagnolo", DocumentLanguage::spanish}, {u"dutch", DocumentLanguage::dutch},
    {u"niederlandisch", DocumentLanguage::dutch}, {u"neerlandais", DocumentLanguage::dutch},
    {u"neerlandes", DocumentLanguage::dutch}, {u"nederlands", DocumentLanguage::dutch},
    {u"olandese", DocumentLanguage::dutch}, {u"italian", DocumentLanguage::italian},
    {u"italienisch", DocumentLanguage::italian}, {u"italien", DocumentLanguage::italian},
    {u"italiano", DocumentLanguage::italian}, {u"italiaans", DocumentLanguage::italian}};

// Scans in table order and returns the first match, or null. The pointer leads into the table
// passed in, here constants that live as long as the program. The entry type can't be deduced, so
// callers name it.
template<typename Entry>
const Entry *find(const auto &table, QStringView word)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
        [&](const Entry &entry) { return word == QStringView(entry.word); });
    return found == std::end(table) ? nullptr : &*found;
}

// Normalised country names in the six document languages, then the aliases; a later locale
// wins a clash. Built once, also when two threads ask first at the same time.
const QHash<QString, QString> &countryNames()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> names;
        for (const char *identifier : {"en", "de", "fr", "es", "nl", "it"}) {
            const QLocale locale(QString::fromLatin1(identifier));
            for (const Country &country : Countries::all(locale, locale))
                names.insert(normalized(country.name), country.code);
        }
        // These go in last because insert() replaces the value of a key that is already there.
        for (const Alias &alias : countryAliases)
            names.insert(QString::fromUtf16(alias.word), QString::fromUtf16(alias.code));
        return names;
    }();
    return table;
}

// Appends the key of text without ASCII characters.
void appendKey(QString &key, QStringView text)
{
    // Neither the decomposition nor the folding of single characters below turns "ß" into two
    // letters, so it is replaced beforehand.
    QString unfolded = text.toString();
    if (unfolded.contains(QChar(0x00DF)))
        unfolded.replace(QChar(0x00DF), QStringLiteral("ss"));
    // Splits "é" into "e" and a combining accent, which the loop then drops. "½" becomes "1", a
    // fraction slash and "2", which leaves "12".
    const QString decomposed = unfolded.normalized(QString::NormalizationForm_KD);
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        // A surrogate pair is joined first, since category and folding apply to the whole
        // character. An unpaired surrogate is neither letter nor number and drops out.
        char32_t scalar = decomposed[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < decomposed.size()
            && decomposed[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(decomposed[i], decomposed[i + 1]);
            ++i;
        }
        // Marks must go before folding: U+0345 is a combining mark, but its case folding is the
        // letter iota, which would pass the test for letters.
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        const char32_t folded = QChar::toCaseFolded(scalar);
        if (QChar::isLetterOrNumber(folded))
            key.append(QStringView(QChar::fromUcs4(folded)));
    }
}

// The accented letters of European names recur in every other cell; their keys are worked
// out once, each as it stands alone.
constexpr char16_t latinKeysEnd = 0x0250;

// Indexed by code unit less 0x80, so "é" (U+00E9) is entry 0x69. An entry is empty where the
// character leaves nothing, as with the no-break space.
const std::array<QString, latinKeysEnd - 0x80> &latinKeys()
{
    static const std::array<QString, latinKeysEnd - 0x80> keys = [] {
        std::array<QString, latinKeysEnd - 0x80> result;
        for (char16_t u = 0x80; u < latinKeysEnd; ++u)
            appendKey(result[u - 0x80], QStringView(&u, 1));
        return result;
    }();
    return keys;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QString normalized(QStringView text)
{
    QString key;
    // Only an estimate: the key may outgrow the text, as "ß" gives two letters.
    key.reserve(text.size());
    qsizetype index = 0;
    while (index < text.size()) {
        const char16_t u = text[index].unicode();
        // Most characters are ASCII, whose key is the lower-cased letter or the digit.
        if (u < 0x80) {
            // Other ASCII characters, spaces and punctuation among them, add nothing to the key.
            if (u >= u'A' && u <= u'Z')
                key.append(QChar(u + (u'a' - u'A')));
            else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
                key.append(QChar(u));
            ++index;
            continue;
        }
        // Takes the whole run of non-ASCII characters, so a surrogate pair is never cut in two. An
        // accent typed as a separate mark after an ASCII "e" forms a run of its own with an empty
        // key, so both spellings of "é" give "e".
        qsizetype end = index + 1;
        while (end < text.size() && text[end].unicode() >= 0x80)
            ++end;
        // An ASCII character starts afresh: nothing before it decomposes, reorders or
        // combines across it, so the key of the text is the keys of its pieces in a row.
        if (end == index + 1 && u < latinKeysEnd)
            key.append(latinKeys()[u - 0x80]);
        else
            appendKey(key, text.sliced(index, end - index));
        index = end;
    }
    return key;
}

std::optional<QString> countryCode(QStringView text)
{
    const QString trimmed = TextTrim::spacesAndTabs(text);
    // The length is tested on the trimmed text, not on the key: "U.K." has four characters, skips
    // this test and is found below as the alias "uk".
    if (trimmed.size() == 2 && Countries::isKnown(trimmed))
        return trimmed.toUpper();
    const auto found = countryNames().constFind(normalized(trimmed));
    if (found == countryNames().cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> currencyCode(QStringView text)
{
    const QString trimmed = TextTrim::spacesAndTabs(text);
    // A code wins over the symbols and names that follow.
    if (Currencies::isKnown(trimmed))
        return trimmed.toUpper();
    // Symbols are compared before normalising, which would leave nothing of "$" and turn "US$"
    // into "us".
    if (const Alias *symbol = find<Alias>(currencySymbols, trimmed))
        return QString::fromUtf16(symbol->code);
    // Here spaces and case no longer count: "US Dollar" is looked up as "usdollar".
    if (const Alias *word = find<Alias>(currencyWords, normalized(trimmed)))
        return QString::fromUtf16(word->code);
    return std::nullopt;
}

std::optional<DocumentLanguage> language(QStringView text)
{
    const QString key = normalized(text);
    // Counted in characters; a key that kept only ASCII has one per code unit.
    const qsizetype length = isAscii(key) ? key.size() : Graphemes::split(key).size();
    // "de-AT" has the key "deat", four characters, and is read by its first two. Three are left
    // out because the start of a three-letter code can name another language: "est", Estonian,
    // would be read as "es".
    if (length <= 5 && length != 3) {
        if (const auto code = documentLanguageFromRawValue(QStringView(key).left(2)))
            return code;
    }
    // Short words whose first two letters are no code get here too, so a name of five letters such
    // as "Dutch" can still be found.
    if (const LanguageName *name = find<LanguageName>(languageNames, key))
        return name->language;
    return std::nullopt;
}

} // namespace ImportText
