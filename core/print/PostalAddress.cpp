#include "core/print/PostalAddress.h"

#include "core/values/Countries.h"
#include "core/values/PlainText.h"
#include "core/values/TextTrim.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace {

// A layout is a line per "\n"; on a line, %A is the street (alone on its line, it may span
// several), %Z the postal code, %C the city, %S the state or province. The text before a field
// separates it from the previous filled field on the same line, so empty fields take their
// separator with them ("%C, %S %Z" gives "Boston 02110" without a state).
constexpr QStringView genericLayout = u"%A\n%Z %C\n%S";

const QHash<QString, QString> &layouts()
{
    static const QHash<QString, QString> table = [] {
        const QString postalCity = QStringLiteral("%A\n%Z %C");
        QHash<QString, QString> result;
        // Postal code before the city, no province line.
        for (const char *code :
            {"DE", "AT", "CH", "LI", "LU", "BE", "NL", "FR", "MC", "SM", "PT", "DK", "NO", "SE",
                "FI", "IS", "PL", "CZ", "SK", "HU", "SI", "HR", "RS", "GR", "CY", "EE", "LT", "LV",
                "RO", "BG", "TR", "IL", "DO", "BO", "PY", "GT", "VA", "AD", "GL", "FO", "MT"})
            result.insert(QLatin1String(code), postalCity);
        result.insert(QStringLiteral("IT"), QStringLiteral("%A\n%Z %C %S"));
        result.insert(QStringLiteral("ES"), QStringLiteral("%A\n%Z %C %S"));
        result.insert(QStringLiteral("UY"), QStringLiteral("%A\n%Z %C %S"));
        result.insert(QStringLiteral("MX"), QStringLiteral("%A\n%Z %C, %S"));
        for (const char *code : {"AR", "CL", "MY"})
            result.insert(QLatin1String(code), QStringLiteral("%A\n%Z %C\n%S"));
        // City, then state and postal code on one line.
        for (const char *code : {"US", "PR", "CA", "AU"})
            result.insert(QLatin1String(code), QStringLiteral("%A\n%C, %S %Z"));
        // City and postal code, province below.
        for (const char *code : {"IN", "NG", "PE"})
            result.insert(QLatin1String(code), QStringLiteral("%A\n%C %Z\n%S"));
        result.insert(QStringLiteral("VE"), QStringLiteral("%A\n%C %Z, %S"));
        result.insert(QStringLiteral("CO"), QStringLiteral("%A\n%C, %S, %Z"));
        result.insert(QStringLiteral("CR"), QStringLiteral("%A\n%S, %C\n%Z"));
        result.insert(QStringLiteral("BR"), QStringLiteral("%A\n%C-%S\n%Z"));
        result.insert(QStringLiteral("PH"), QStringLiteral("%A\n%C\n%Z %S"));
        // City and postal code on separate lines, as British-style addresses are written.
        for (const char *code : {"GB", "ZA", "KE", "EC", "GI", "IM", "JE", "GG"})
            result.insert(QLatin1String(code), QStringLiteral("%A\n%C\n%Z"));
        result.insert(QStringLiteral("IE"), QStringLiteral("%A\n%C\n%S\n%Z"));
        result.insert(QStringLiteral("NZ"), QStringLiteral("%A\n%C %Z"));
        result.insert(QStringLiteral("SG"), QStringLiteral("%A\n%C %Z"));
        result.insert(QStringLiteral("HK"), QStringLiteral("%A\n%C\n%S"));
        result.insert(QStringLiteral("PA"), QStringLiteral("%A\n%C\n%S"));
        result.insert(QStringLiteral("SR"), QStringLiteral("%A\n%C\n%S"));
        // From the largest unit down, as addresses are written there.
        result.insert(QStringLiteral("JP"), QStringLiteral("%Z\n%S %C\n%A"));
        result.insert(QStringLiteral("CN"), QStringLiteral("%Z\n%S %C\n%A"));
        result.insert(QStringLiteral("KR"), QStringLiteral("%S %C\n%A\n%Z"));
        result.insert(QStringLiteral("RU"), QStringLiteral("%A\n%C\n%S\n%Z"));
        return result;
    }();
    return table;
}

struct Fields
{
    QString street;
    QString postalCode;
    QString city;
    QString state;

    [[nodiscard]] QString value(QChar token) const
    {
        switch (token.unicode()) {
        case u'A':
            return street;
        case u'Z':
            return postalCode;
        case u'C':
            return city;
        case u'S':
            return state;
        default:
            return {};
        }
    }
};

QString layOutLine(QStringView line, const Fields &fields)
{
    QString result;
    QString separator;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'%' && i + 1 < line.size()) {
            const QString value = fields.value(line[i + 1]);
            ++i;
            if (!value.isEmpty()) {
                if (!result.isEmpty())
                    result += separator;
                result += value;
            }
            separator.clear();
        } else {
            separator += line[i];
        }
    }
    return result;
}

} // namespace

namespace PostalAddress {

QString format(const QString &street, const QString &postalCode, const QString &city,
    const QString &state, const QString &country, bool includeCountry, const QLocale &locale)
{
    // Each field isolated, the street line by line: a postal code and a city share a line, and
    // one's direction marks or right-to-left words must not reorder the other.
    const QString trimmedStreet = TextTrim::whiteSpaceAndLineBreaks(street);
    QStringList streetLines;
    for (QStringView line : QStringView(trimmedStreet).split(u'\n'))
        streetLines.append(PlainText::isolated(TextTrim::spacesAndTabs(line)));
    const Fields fields {streetLines.join(u'\n'),
        PlainText::isolated(TextTrim::spacesAndTabs(postalCode)),
        PlainText::isolated(TextTrim::spacesAndTabs(city)),
        PlainText::isolated(TextTrim::spacesAndTabs(state))};

    const QString code = country.toUpper();
    const bool known = Countries::isKnown(code);
    const QString layout
        = known ? layouts().value(code, genericLayout.toString()) : genericLayout.toString();

    QStringList pieces;
    for (QStringView line : QStringView(layout).split(u'\n'))
        pieces.append(layOutLine(line, fields));
    if (known && includeCountry)
        pieces.append(Countries::name(code, locale).value_or(QString()));

    QStringList lines;
    for (const QString &piece : pieces) {
        for (QStringView line : QStringView(piece).split(u'\n')) {
            QString trimmed = TextTrim::spacesAndTabs(line);
            if (!trimmed.isEmpty())
                lines.append(std::move(trimmed));
        }
    }
    return lines.join(u'\n');
}

bool usesState(QStringView countryCode)
{
    static constexpr std::array<QStringView, 14> codes {u"US", u"CA", u"AU", u"IN", u"BR", u"MX",
        u"IT", u"ES", u"JP", u"CN", u"MY", u"AR", u"IE", u"NG"};
    const QString upper = countryCode.toString().toUpper();
    for (QStringView code : codes) {
        if (upper == code)
            return true;
    }
    return false;
}

} // namespace PostalAddress
