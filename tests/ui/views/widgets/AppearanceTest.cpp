#include "ui/views/widgets/Appearance.h"

#include <QFont>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct FontRow
{
    const char *name;
    std::function<QFont(const QFont &)> make;
    int thirteenths; // the size against 13-point body text
    bool semibold;
};

const FontRow kFontRows[] = {
    {"callout", Appearance::calloutFont, 12, false},
    {"heading", Appearance::headingFont, 15, true},
    {"title", Appearance::titleFont, 17, true},
};

class AppearanceFonts : public ::testing::TestWithParam<FontRow>
{
};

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

} // namespace
