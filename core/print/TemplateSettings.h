#pragma once

#include <QHashFunctions>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class Business;

// The choices of the templates pane. Each enumeration is stored on the business as its raw
// text ("classic"), which is also its id; `titleOf` is the pane's English title.

enum class TemplateDesign : uint8_t { classic, modern, minimal, bold, compact };
enum class TemplateFont : uint8_t { system, serif, rounded, mono };
enum class LogoPosition : uint8_t { left, center, right };
enum class LogoSize : uint8_t { small, medium, large };
enum class PaperSize : uint8_t { automatic, a4, letter };

inline constexpr std::array<TemplateDesign, 5> allTemplateDesigns {TemplateDesign::classic,
    TemplateDesign::modern, TemplateDesign::minimal, TemplateDesign::bold, TemplateDesign::compact};
inline constexpr std::array<TemplateFont, 4> allTemplateFonts {
    TemplateFont::system, TemplateFont::serif, TemplateFont::rounded, TemplateFont::mono};
inline constexpr std::array<LogoPosition, 3> allLogoPositions {
    LogoPosition::left, LogoPosition::center, LogoPosition::right};
inline constexpr std::array<LogoSize, 3> allLogoSizes {
    LogoSize::small, LogoSize::medium, LogoSize::large};
inline constexpr std::array<PaperSize, 3> allPaperSizes {
    PaperSize::automatic, PaperSize::a4, PaperSize::letter};

[[nodiscard]] QString rawValue(TemplateDesign design);
[[nodiscard]] QString rawValue(TemplateFont font);
[[nodiscard]] QString rawValue(LogoPosition position);
[[nodiscard]] QString rawValue(LogoSize size);
// "auto" for PaperSize::automatic.
[[nodiscard]] QString rawValue(PaperSize size);

// Exact, case-sensitive matches of the raw texts; nothing for any other text.
[[nodiscard]] std::optional<TemplateDesign> templateDesignFromRawValue(QStringView raw);
[[nodiscard]] std::optional<TemplateFont> templateFontFromRawValue(QStringView raw);
[[nodiscard]] std::optional<LogoPosition> logoPositionFromRawValue(QStringView raw);
[[nodiscard]] std::optional<LogoSize> logoSizeFromRawValue(QStringView raw);
[[nodiscard]] std::optional<PaperSize> paperSizeFromRawValue(QStringView raw);

[[nodiscard]] QString titleOf(TemplateDesign design);
[[nodiscard]] QString titleOf(TemplateFont font);
[[nodiscard]] QString titleOf(LogoPosition position);
[[nodiscard]] QString titleOf(LogoSize size);
[[nodiscard]] QString titleOf(PaperSize size);

// One sentence describing the design, for the pane's design picker.
[[nodiscard]] QString summaryOf(TemplateDesign design);

// `a4` and `letter` stay; `automatic` becomes US Letter in the countries that use it (the
// code is compared upper-cased, untrimmed) and A4 everywhere else.
[[nodiscard]] PaperSize resolved(PaperSize size, QStringView countryCode);

// Width × height in PostScript points, portrait; `automatic` answers the A4 size, so resolve
// first.
[[nodiscard]] QSizeF points(PaperSize size);

// The look of every printed document of one business. Stored as ten attributes of the
// business record; read() and write() are the only way in and out.
struct TemplateSettings
{
    TemplateDesign design = TemplateDesign::classic;
    // As typed; read it through accentColor().
    QString accentColorHex = QStringLiteral("#2F6FED");
    TemplateFont font = TemplateFont::system;
    LogoPosition logoPosition = LogoPosition::left;
    LogoSize logoSize = LogoSize::medium;
    PaperSize paperSize = PaperSize::automatic;
    bool showClientNumber = true;
    bool showSellerContact = true;
    bool showPaymentQRCode = true;
    QString footerNote;

    static constexpr QStringView defaultAccentColor = u"#2F6FED";

    // The colour upper-cased when the whole text is "#" and six hex digits, else the default.
    [[nodiscard]] QString accentColor() const;

    // From the business's attributes; an enumeration text that matches no raw value exactly
    // gives that field's default.
    [[nodiscard]] static TemplateSettings read(const Business &business);
    // Assigns only the attributes whose stored value differs, so writing back what was read
    // leaves the record unchanged.
    static void write(Business &business, const TemplateSettings &settings);

    bool operator==(const TemplateSettings &) const = default;
};

[[nodiscard]] size_t qHash(const TemplateSettings &settings, size_t seed = 0) noexcept;
