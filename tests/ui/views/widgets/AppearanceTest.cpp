/*
 * Checks the fonts and tints that Appearance derives from a base font and a palette. The font
 * table runs each maker on a base set in points and on one set in pixels; the tint test compares
 * the same tint on a light and a dark window.
 */
#include "ui/views/widgets/Appearance.h"

#include <QFont>
#include <QPalette>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

// One font maker with the size and weight expected of it.
struct FontRow
{
    const char *name;
    std::function<QFont(const QFont &)> make;
    int thirteenths; // the size against 13-point body text
    bool semibold;
};

const FontRow kFontRows[] = {
    {"callout", Appearance::calloutFont, 12, false},
    {"subheadline", Appearance::subheadlineFont, 11, true},
    {"caption", Appearance::captionFont, 10, false},
    {"heading", Appearance::headingFont, 15, true},
    {"title", Appearance::titleFont, 17, true},
};

class AppearanceFonts : public ::testing::TestWithParam<FontRow>
{
};

// The bases are 13 points and 26 pixels, so a row's number is the point size itself and half the
// pixel size: caption, with 10, gives 10 points and 20 pixels. A font set in pixels has no point
// size, so scaling points alone would fail on it.
TEST_P(AppearanceFonts, scale_body_text_set_in_points_or_pixels)
{
    const FontRow &row = GetParam();
    QFont points;
    points.setPointSizeF(13);
    QFont pixels;
    pixels.setPixelSize(26);

    const QFont fromPoints = row.make(points);
    const QFont fromPixels = row.make(pixels);

    EXPECT_DOUBLE_EQ(fromPoints.pointSizeF(), row.thirteenths);
    EXPECT_EQ(fromPixels.pixelSize(), 2 * row.thirteenths);
    for (const QFont &font : {fromPoints, fromPixels})
        EXPECT_EQ(font.weight() == QFont::DemiBold, row.semibold);
}

INSTANTIATE_TEST_SUITE_P(Table, AppearanceFonts, ::testing::ValuesIn(kFontRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Appearance, tints_have_a_variant_that_reads_on_light_and_on_dark_windows)
{
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    using Appearance::Tint;

    for (Tint tint : {Tint::blue, Tint::teal, Tint::red, Tint::green, Tint::orange}) {
        // Names the tint by its number in a failure message, since the loop covers five.
        SCOPED_TRACE(int(tint));
        const QColor onLight = Appearance::tint(tint, light);
        const QColor onDark = Appearance::tint(tint, dark);
        EXPECT_NE(onLight, onDark);
        EXPECT_GT(onDark.lightness(), onLight.lightness()) << "lighter where the window is dark";
    }
    // This tint is the palette's own placeholder colour, so it is kept out of the light and dark
    // comparison above.
    EXPECT_EQ(Appearance::tint(Tint::secondary, light), light.color(QPalette::PlaceholderText));
}

} // namespace
