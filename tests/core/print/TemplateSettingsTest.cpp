/*
 * Checks how the print template settings are read from and written to a business record, and how
 * raw texts become usable values. Reading is forgiving: a text that is not an exact match gives
 * the default, while the accent colour keeps what was typed and falls back only when it is used.
 * The tests that touch records use a fresh in-memory store each; the others work on plain values.
 */
#include "core/print/TemplateSettings.h"

#include "tests/core/print/PrintTesting.h"

#include <gtest/gtest.h>

namespace {

// The defaults exist twice, in the struct and in the record. Changing one side alone would make a
// new business print differently from default settings, and this comparison catches it.
TEST(TemplateSettings, defaults_match_a_new_business_record)
{
    PrintStore store;

    EXPECT_EQ(TemplateSettings::read(store.business()), TemplateSettings());
    EXPECT_EQ(rawValue(TemplateSettings().paperSize), u"auto");
    EXPECT_EQ(TemplateSettings().accentColor(), u"#2F6FED");
}

// Raw values are matched exactly: wrong case, a leading space, another spelling or an empty text
// each lead to the default, not to the nearest value. The loops run over the lists of values, so a
// new value in a list is covered without a change here.
TEST(TemplateSettings, every_raw_value_reads_back_and_near_misses_fall_back)
{
    for (TemplateDesign value : allTemplateDesigns)
        EXPECT_EQ(templateDesignFromRawValue(rawValue(value)), value);
    for (TemplateFont value : allTemplateFonts)
        EXPECT_EQ(templateFontFromRawValue(rawValue(value)), value);
    for (LogoPosition value : allLogoPositions)
        EXPECT_EQ(logoPositionFromRawValue(rawValue(value)), value);
    for (LogoSize value : allLogoSizes)
        EXPECT_EQ(logoSizeFromRawValue(rawValue(value)), value);
    for (PaperSize value : allPaperSizes)
        EXPECT_EQ(paperSizeFromRawValue(rawValue(value)), value);

    PrintStore store;
    Business &business = store.business();
    business.setTemplateID(QStringLiteral("Modern"));
    business.setTemplateFont(QStringLiteral(" serif"));
    business.setLogoPosition(QStringLiteral("centre"));
    business.setLogoSize(QString());
    business.setPaperSize(QStringLiteral("A4"));
    const TemplateSettings settings = TemplateSettings::read(business);

    EXPECT_EQ(settings.design, TemplateDesign::classic);
    EXPECT_EQ(settings.font, TemplateFont::system);
    EXPECT_EQ(settings.logoPosition, LogoPosition::left);
    EXPECT_EQ(settings.logoSize, LogoSize::medium);
    EXPECT_EQ(settings.paperSize, PaperSize::automatic);
}

TEST(TemplateSettings, titles_follow_the_pane)
{
    EXPECT_EQ(titleOf(TemplateFont::mono), u"Monospaced");
    EXPECT_EQ(titleOf(LogoPosition::center), u"Center");
    EXPECT_EQ(titleOf(PaperSize::automatic), u"Automatic");
    EXPECT_EQ(titleOf(PaperSize::letter), u"US Letter");
    EXPECT_EQ(summaryOf(TemplateDesign::bold), u"A full-width colored header.");
}

// Valid input is the hash sign plus six hex digits, returned in capitals. Everything else gives
// the default colour, including the three-digit short form and a trailing newline, which a pattern
// ending in $ could let through.
TEST(TemplateSettings, accent_colour_accepts_only_six_hex_digits)
{
    const struct
    {
        const char *typed;
        const char *read;
    } rows[] = {
        {"#1a2b3c", "#1A2B3C"},
        {"#ABCDEF", "#ABCDEF"},
        {"1a2b3c", "#2F6FED"},
        {"#1a2b3", "#2F6FED"},
        {" #1a2b3c", "#2F6FED"},
        {"#1a2b3c\n", "#2F6FED"},
        {"#1a2b3c4d", "#2F6FED"},
        {"#abc", "#2F6FED"},
        {"#12345g", "#2F6FED"},
        {"", "#2F6FED"},
    };
    for (const auto &row : rows) {
        TemplateSettings settings;
        settings.accentColorHex = QString::fromUtf8(row.typed);

        // Appends the typed text, because rows in a loop have no test name of their own to
        // identify a failure.
        EXPECT_EQ(settings.accentColor(), QString::fromUtf8(row.read)) << row.typed;
        // Falling back must not overwrite the field, so the user's text survives for further
        // editing.
        EXPECT_EQ(settings.accentColorHex, QString::fromUtf8(row.typed));
    }
}

// The country counts only for the automatic size and is matched without regard to case but with
// its spaces, so " US" gives A4.
TEST(TemplateSettings, automatic_paper_is_letter_in_the_americas_that_use_it)
{
    const struct
    {
        const char *country;
        PaperSize paper;
    } rows[] = {
        {"US", PaperSize::letter},
        {"us", PaperSize::letter},
        {"PR", PaperSize::letter},
        {"PA", PaperSize::letter},
        {"DE", PaperSize::a4},
        {"GB", PaperSize::a4},
        {"IN", PaperSize::a4},
        {"", PaperSize::a4},
        {" US", PaperSize::a4},
    };
    for (const auto &row : rows)
        EXPECT_EQ(resolved(PaperSize::automatic, QString::fromUtf8(row.country)), row.paper)
            << row.country;
    // An explicit size wins over the country.
    EXPECT_EQ(resolved(PaperSize::a4, u"US"), PaperSize::a4);
    EXPECT_EQ(resolved(PaperSize::letter, u"DE"), PaperSize::letter);
    // In points of 1/72 inch: 8.5 by 11 inches is 612 by 792.
    EXPECT_EQ(points(PaperSize::letter), QSizeF(612, 792));
    // An automatic size that was never resolved still has usable dimensions, those of A4.
    EXPECT_EQ(points(PaperSize::automatic), points(PaperSize::a4));
}

TEST(TemplateSettings, writing_touches_only_changed_attributes)
{
    PrintStore store;
    Business &business = store.business();
    business.setAccentColorHex(QStringLiteral("#abcdef"));
    // Saving clears the pending changes, so whatever is reported afterwards comes from write().
    store.store().save();
    ASSERT_FALSE(business.hasChanges());

    TemplateSettings settings = TemplateSettings::read(business);
    TemplateSettings::write(business, settings);

    // Writing back what was just read must not mark the record as changed.
    EXPECT_FALSE(business.hasChanges());

    settings.footerNote = QStringLiteral("Thank you!");
    TemplateSettings::write(business, settings);

    // Just the edited attribute is reported, and the colour keeps its lower case: write() stores
    // the typed text, not the capitals that accentColor() returns.
    EXPECT_EQ(business.changedKeys(), QStringList {QStringLiteral("footerNote")});
    EXPECT_EQ(business.accentColorHex(), u"#abcdef");
}

// Design, font, logo, paper and switches are set away from their defaults, so a field forgotten in
// read() or write() would come back as its default and fail the comparison.
TEST(TemplateSettings, round_trips_every_field)
{
    PrintStore store;
    TemplateSettings settings;
    settings.design = TemplateDesign::compact;
    // Not a valid colour on purpose: it has to be stored and read back unchanged, as the fallback
    // applies only on use.
    settings.accentColorHex = QStringLiteral("red");
    settings.font = TemplateFont::rounded;
    settings.logoPosition = LogoPosition::right;
    settings.logoSize = LogoSize::large;
    settings.paperSize = PaperSize::letter;
    settings.showClientNumber = false;
    settings.showSellerContact = false;
    settings.showPaymentQRCode = false;
    settings.footerNote = QStringLiteral("Footer");

    TemplateSettings::write(store.business(), settings);

    EXPECT_EQ(store.business().templateID(), u"compact");
    EXPECT_EQ(store.business().paperSize(), u"letter");
    EXPECT_EQ(TemplateSettings::read(store.business()), settings);
    EXPECT_NE(qHash(settings), qHash(TemplateSettings()));
}

} // namespace
