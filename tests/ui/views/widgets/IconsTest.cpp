/*
 * Renders icons at 24×24 and judges them by their pixels, since a QIcon can be non-null and still
 * paint nothing. The bundled names and the button symbols must each draw something, and an unknown
 * name must give a null icon. The fallback test asks for a theme name that shouldn't exist, and
 * the tint test compares the tinted picture with its base pixel by pixel.
 */
#include "ui/views/widgets/Icons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Whether any pixel of the icon at 24×24 is drawn: catches a missing resource as well as a
// missing SVG plugin, which both give an empty picture rather than an error.
bool drawsSomething(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(24, 24)).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

TEST(Icons, every_bundled_symbol_draws)
{
    for (const char *name : {"overview", "invoices", "quotes", "recurring", "clients", "catalog",
             "time", "reports", "find", "lock", "recurring-circle-fill"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(drawsSomething(Icons::bundled(QString::fromLatin1(name))));
    }
    // An unknown name must be null, which tells it apart from an icon that exists but paints
    // nothing.
    EXPECT_TRUE(Icons::bundled(QStringLiteral("no-such-symbol")).isNull());
}

TEST(Icons, every_button_symbol_has_a_bundled_drawing)
{
    for (Icons::Symbol symbol : Icons::allSymbols) {
        SCOPED_TRACE(Icons::bundledName(symbol).toStdString());
        EXPECT_TRUE(drawsSomething(Icons::bundled(Icons::bundledName(symbol))));
        EXPECT_TRUE(drawsSomething(Icons::symbol(symbol)));
    }
}

TEST(Icons, the_bundled_symbol_stands_in_where_the_theme_has_none)
{
    const QIcon icon = Icons::themedOrBundled(
        {QStringLiteral("quillmoor-test-missing")}, QStringLiteral("clients"));

    EXPECT_TRUE(drawsSomething(icon));
    EXPECT_EQ(icon.name(), QString()) << "not a theme icon";
}

TEST(Icons, a_tinted_symbol_keeps_its_shape_in_the_one_colour)
{
    const QColor blue(0x1a, 0x6d, 0xd6);
    const QIcon base = Icons::bundled(QStringLiteral("recurring-circle-fill"));
    const QIcon icon = Icons::tinted(base, blue);

    const QImage shape = base.pixmap(QSize(24, 24)).toImage();
    const QImage tinted = icon.pixmap(QSize(24, 24)).toImage();
    // The loop reads both images at the same coordinates, so a size mismatch has to stop the test
    // here.
    ASSERT_EQ(tinted.size(), shape.size());
    int drawn = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            EXPECT_EQ(qAlpha(tinted.pixel(x, y)), qAlpha(shape.pixel(x, y)));
            // Colour is compared at full opacity only, because rounding in half-transparent edge
            // pixels can shift their channels.
            if (qAlpha(tinted.pixel(x, y)) == 255) {
                ++drawn;
                EXPECT_EQ(QColor(tinted.pixel(x, y)).rgb(), blue.rgb());
            }
        }
    }
    // Without this count, two fully transparent pictures would pass the loop.
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(Icons::tinted(QIcon(), blue).isNull());
}

} // namespace
