/*
 * Turns the choices of a print template into the strings kept on a Business and back, and derives
 * what the page needs from them. The rawValue() overloads define the stored spellings, and the
 * parsers search the lists of values through them, so a spelling is written down once.
 * TemplateSettings::read() replaces a spelling it does not know with the default, and write()
 * stores the choices under the same spellings. Titles and summaries are separate texts for display
 * and play no part in storage.
 */
#include "core/print/TemplateSettings.h"

#include "core/model/Business.h"

#include <QRegularExpression>

namespace {

// Compares the raw string of the listed values with `raw`, exactly and with case: "modern" is
// found, "Modern" gives nullopt. An enum value missing from the array could be written but not
// read back, so a new one must go into the array as well as into rawValue().
template<class Enum, size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N> &all, QStringView raw)
{
    for (Enum value : all) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace

// These strings are stored on the business, so changing one would make records that hold it fall
// back to the default. The return after the switch serves a value outside the enumerators, such as
// one cast from a number.
QString rawValue(TemplateDesign design)
{
    switch (design) {
    case TemplateDesign::classic:
        return QStringLiteral("classic");
    case TemplateDesign::modern:
        return QStringLiteral("modern");
    case TemplateDesign::minimal:
        return QStringLiteral("minimal");
    case TemplateDesign::bold:
        return QStringLiteral("bold");
    case TemplateDesign::compact:
        return QStringLiteral("compact");
    }
    return QStringLiteral("classic");
}

QString rawValue(TemplateFont font)
{
    switch (font) {
    case TemplateFont::system:
        return QStringLiteral("system");
    case TemplateFont::serif:
        return QStringLiteral("serif");
    case TemplateFont::rounded:
        return QStringLiteral("rounded");
    case TemplateFont::mono:
        return QStringLiteral("mono");
    }
    return QStringLiteral("system");
}

QString rawValue(LogoPosition position)
{
    switch (position) {
    case LogoPosition::left:
        return QStringLiteral("left");
    case LogoPosition::center:
        return QStringLiteral("center");
    case LogoPosition::right:
        return QStringLiteral("right");
    }
    return QStringLiteral("left");
}

// The fallback is medium, the middle of the three sizes, and not the first value in the list.
QString rawValue(LogoSize size)
{
    switch (size) {
    case LogoSize::small:
        return QStringLiteral("small");
    case LogoSize::medium:
        return QStringLiteral("medium");
    case LogoSize::large:
        return QStringLiteral("large");
    }
    return QStringLiteral("medium");
}

QString rawValue(PaperSize size)
{
    switch (size) {
    case PaperSize::automatic:
        // Stored as "auto", which differs from the enumerator's name; the parser accepts just this
        // short form.
        return QStringLiteral("auto");
    case PaperSize::a4:
        return QStringLiteral("a4");
    case PaperSize::letter:
        return QStringLiteral("letter");
    }
    return QStringLiteral("auto");
}

// Returns nullopt for an unknown string rather than a default, which leaves the choice of fallback
// to the caller.
std::optional<TemplateDesign> templateDesignFromRawValue(QStringView raw)
{
    return fromRaw(allTemplateDesigns, raw);
}

std::optional<TemplateFont> templateFontFromRawValue(QStringView raw)
{
    return fromRaw(allTemplateFonts, raw);
}

std::optional<LogoPosition> logoPositionFromRawValue(QStringView raw)
{
    return fromRaw(allLogoPositions, raw);
}

std::optional<LogoSize> logoSizeFromRawValue(QStringView raw)
{
    return fromRaw(allLogoSizes, raw);
}

// "auto", "a4" and "letter" are recognised. The display form "A4" is not, because the comparison
// respects case.
std::optional<PaperSize> paperSizeFromRawValue(QStringView raw)
{
    return fromRaw(allPaperSizes, raw);
}

// Display text, free to change without touching stored data. A value outside the enumerators gives
// an empty string here, where rawValue() gives a usable default.
QString titleOf(TemplateDesign design)
{
    switch (design) {
    case TemplateDesign::classic:
        return QStringLiteral("Classic");
    case TemplateDesign::modern:
        return QStringLiteral("Modern");
    case TemplateDesign::minimal:
        return QStringLiteral("Minimal");
    case TemplateDesign::bold:
        return QStringLiteral("Bold");
    case TemplateDesign::compact:
        return QStringLiteral("Compact");
    }
    return {};
}

QString titleOf(TemplateFont font)
{
    switch (font) {
    case TemplateFont::system:
        return QStringLiteral("System");
    case TemplateFont::serif:
        return QStringLiteral("Serif");
    case TemplateFont::rounded:
        return QStringLiteral("Rounded");
    case TemplateFont::mono:
        // The title differs from the stored "mono", so one cannot be used in place of the other.
        return QStringLiteral("Monospaced");
    }
    return {};
}

QString titleOf(LogoPosition position)
{
    switch (position) {
    case LogoPosition::left:
        return QStringLiteral("Left");
    case LogoPosition::center:
        return QStringLiteral("Center");
    case LogoPosition::right:
        return QStringLiteral("Right");
    }
    return {};
}

QString titleOf(LogoSize size)
{
    switch (size) {
    case LogoSize::small:
        return QStringLiteral("Small");
    case LogoSize::medium:
        return QStringLiteral("Medium");
    case LogoSize::large:
        return QStringLiteral("Large");
    }
    return {};
}

QString titleOf(PaperSize size)
{
    switch (size) {
    case PaperSize::automatic:
        return QStringLiteral("Automatic");
    case PaperSize::a4:
        return QStringLiteral("A4");
    case PaperSize::letter:
        return QStringLiteral("US Letter");
    }
    return {};
}

QString summaryOf(TemplateDesign design)
{
    switch (design) {
    case TemplateDesign::classic:
        return QStringLiteral("Timeless, with a sender line for window envelopes.");
    case TemplateDesign::modern:
        return QStringLiteral("A colored top edge and a highlighted total.");
    case TemplateDesign::minimal:
        return QStringLiteral("Quiet type and lots of white space.");
    case TemplateDesign::bold:
        return QStringLiteral("A full-width colored header.");
    case TemplateDesign::compact:
        return QStringLiteral("Smaller type that fits long invoices on fewer pages.");
    }
    return {};
}

// An explicit size wins whatever the country. For automatic the country decides: "us" gives
// Letter, while "DE", an unknown code or an empty one gives A4.
PaperSize resolved(PaperSize size, QStringView countryCode)
{
    if (size != PaperSize::automatic)
        return size;
    // The count must match the entries. A larger one would fill the rest with empty views, and
    // those equal an empty country code, so a business without a country would get Letter.
    static constexpr std::array<QStringView, 14> letterCountries {u"US", u"CA", u"MX", u"PH", u"CL",
        u"CO", u"CR", u"GT", u"VE", u"PR", u"DO", u"SV", u"NI", u"PA"};
    // The list is in upper case, so the code is brought to the same form before comparing.
    const QString code = countryCode.toString().toUpper();
    for (QStringView letter : letterCountries) {
        if (code == letter)
            return PaperSize::letter;
    }
    return PaperSize::a4;
}

// Portrait sizes in points of 1/72 inch: Letter is 8.5 by 11 inches, which gives 612 by 792, and
// A4 is 210 by 297 mm. Automatic also ends up as A4 here, so the size should go through resolved()
// first.
QSizeF points(PaperSize size)
{
    if (size == PaperSize::letter)
        return QSizeF(612, 792);
    return QSizeF(595.28, 841.89);
}

// Checks the colour when it is used, not when it is stored. "#1a2b3c" becomes "#1A2B3C", while
// "#fff" or an empty text gives the default colour.
QString TemplateSettings::accentColor() const
{
    // \A and \z tie the pattern to the whole text; a $ at the end would also accept a trailing
    // line break. Being static, the expression is built once and shared by later calls.
    static const QRegularExpression pattern(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    if (pattern.match(accentColorHex).hasMatch())
        return accentColorHex.toUpper();
    return defaultAccentColor.toString();
}

// Starts from the default settings, and value_or() keeps a default where the stored string is
// unknown, so an unexpected value in one field does not affect the others.
TemplateSettings TemplateSettings::read(const Business &business)
{
    TemplateSettings settings;
    settings.design = templateDesignFromRawValue(business.templateID()).value_or(settings.design);
    // Taken over unchecked; accentColor() decides later whether it is usable.
    settings.accentColorHex = business.accentColorHex();
    settings.font = templateFontFromRawValue(business.templateFont()).value_or(settings.font);
    settings.logoPosition
        = logoPositionFromRawValue(business.logoPosition()).value_or(settings.logoPosition);
    settings.logoSize = logoSizeFromRawValue(business.logoSize()).value_or(settings.logoSize);
    settings.paperSize = paperSizeFromRawValue(business.paperSize()).value_or(settings.paperSize);
    settings.showClientNumber = business.showClientNumber();
    settings.showSellerContact = business.showSellerContact();
    settings.showPaymentQRCode = business.showPaymentQRCode();
    settings.footerNote = business.footerNote();
    return settings;
}

void TemplateSettings::write(Business &business, const TemplateSettings &settings)
{
    // Record setters ignore an equal value, so writing back what was read leaves the record
    // clean and nothing is saved or synced for it.
    business.setTemplateID(rawValue(settings.design));
    // Writes the text as it was entered, not the result of accentColor(), so a lower-case colour
    // keeps its spelling in the record.
    business.setAccentColorHex(settings.accentColorHex);
    business.setTemplateFont(rawValue(settings.font));
    business.setLogoPosition(rawValue(settings.logoPosition));
    business.setLogoSize(rawValue(settings.logoSize));
    business.setPaperSize(rawValue(settings.paperSize));
    business.setShowClientNumber(settings.showClientNumber);
    business.setShowSellerContact(settings.showSellerContact);
    business.setShowPaymentQRCode(settings.showPaymentQRCode);
    business.setFooterNote(settings.footerNote);
}

// Covers the same fields that read() fills. The accent colour goes in as stored, so two spellings
// of one colour count as different settings. A field added later may be left out without breaking
// lookups, but settings differing just in it would then share a hash.
size_t qHash(const TemplateSettings &settings, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(settings.design), settings.accentColorHex,
        static_cast<int>(settings.font), static_cast<int>(settings.logoPosition),
        static_cast<int>(settings.logoSize), static_cast<int>(settings.paperSize),
        settings.showClientNumber, settings.showSellerContact, settings.showPaymentQRCode,
        settings.footerNote);
}
