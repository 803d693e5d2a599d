/*
 * Checks the words, colours, size and painting of status badges. A table test compares text and
 * colour for pairs of status and document kind, and another changes a live badge. The rest read
 * pixels: one grabs badges on light and dark windows and counts text and capsule pixels, the other
 * paints them on a selection colour and measures contrast. Palettes are built here so the results
 * don't hang on the desktop theme.
 */
#include "ui/views/documents/StatusBadge.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The grey for PlaceholderText equals the 0x808080 expected of draft and declined badges in the
// table, so change them together.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    return palette;
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
    return palette;
}

// The kind matters as well as the status: a paid invoice reads "Paid", a paid credit note
// "Refunded".
struct BadgeRow
{
    const char *name;
    DisplayStatus status;
    DocumentKind kind;
    const char *text;
    QRgb light; // the text colour on a light window
};

const BadgeRow kBadgeRows[] = {
    {"draft", DisplayStatus::draft, DocumentKind::invoice, "Draft", 0x808080},
    {"sent", DisplayStatus::sent, DocumentKind::invoice, "Sent", 0x006EE6},
    {"partly_paid", DisplayStatus::partlyPaid, DocumentKind::invoice, "Partly Paid", 0x1A9CB3},
    {"overdue", DisplayStatus::overdue, DocumentKind::invoice, "Overdue", 0xE62E24},
    {"paid_invoice", DisplayStatus::paid, DocumentKind::invoice, "Paid", 0x28A745},
    {"paid_credit_note", DisplayStatus::paid, DocumentKind::creditNote, "Refunded", 0x28A745},
    {"accepted", DisplayStatus::accepted, DocumentKind::quote, "Accepted", 0x28A745},
    {"declined", DisplayStatus::declined, DocumentKind::quote, "Declined", 0x808080},
    {"expired", DisplayStatus::expired, DocumentKind::quote, "Expired", 0xE07A00},
};

class StatusBadgeRows : public ::testing::TestWithParam<BadgeRow>
{
};

TEST_P(StatusBadgeRows, shows_the_status_words_in_its_colour)
{
    const BadgeRow &row = GetParam();

    const StatusBadge badge(row.status, row.kind);

    EXPECT_EQ(badge.text(), QString::fromUtf8(row.text));
    EXPECT_EQ(badge.accessibleName(), QString::fromUtf8(row.text));
    // rgb() carries the alpha in its top byte. The mask turns 0xFF28A745 into 0x28A745, the form
    // used in the table.
    EXPECT_EQ(StatusBadge::color(row.status, lightPalette()).rgb() & 0xFFFFFF, row.light);
}

INSTANTIATE_TEST_SUITE_P(Table, StatusBadgeRows, ::testing::ValuesIn(kBadgeRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StatusBadge, a_new_status_renames_it_and_resizes_it)
{
    StatusBadge badge(DisplayStatus::paid, DocumentKind::invoice);
    // Taken before the change, because the hint must grow in width for "Refunded" over "Paid"
    // while the height stays.
    const QSize paid = badge.sizeHint();

    badge.setStatus(DisplayStatus::paid, DocumentKind::creditNote);

    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Refunded"));
    EXPECT_GT(badge.sizeHint().width(), paid.width());
    EXPECT_EQ(badge.sizeHint().height(), paid.height());
}

// Counts the pixels of a colour and of its faint capsule fill behind the text.
struct Coverage
{
    int text = 0;
    int fill = 0;
};

// The area is in image pixels, not widget coordinates. A pixel close to neither colour, such as a
// blended glyph edge, is left out of both counts.
Coverage coverage(const QImage &image, const QRect &area, const QColor &color, const QColor &window)
{
    // Mixes each channel in a straight line from the window to the colour: alpha 0 gives the
    // window, 1 the full colour, and 0.5 the midpoint. This predicts what a translucent fill looks
    // like once painted.
    const auto blend = [&](qreal alpha) {
        return QColor::fromRgbF(window.redF() + (color.redF() - window.redF()) * alpha,
            window.greenF() + (color.greenF() - window.greenF()) * alpha,
            window.blueF() + (color.blueF() - window.blueF()) * alpha);
    };
    const QColor fill = blend(StatusBadge::fillOpacity);
    // Allows 6 steps out of 255 in each channel, so rounding in painting doesn't lose a match.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6
            && std::abs(a.blue() - b.blue()) <= 6;
    };
    Coverage result;
    // QRect's bottom() and right() are the last pixels inside it, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The text colour is tested first, so a pixel near both counts once, as text.
            if (near(pixel, color))
                ++result.text;
            else if (near(pixel, fill))
                ++result.fill;
        }
    }
    return result;
}

TEST(StatusBadge, grabs_of_every_status_in_light_and_dark_show_text_on_a_faint_capsule)
{
    QTemporaryDir shots;
    for (const auto &[paletteName, palette] :
        {std::pair {"light", lightPalette()}, std::pair {"dark", darkPalette()}}) {
        SCOPED_TRACE(paletteName);
        QWidget strip;
        strip.setPalette(palette);
        // coverage() blends against the window colour, so the strip has to paint that colour
        // behind the badges.
        strip.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&strip);
        QList<StatusBadge *> badges;
        for (DisplayStatus status : allDisplayStatuses) {
            badges.append(new StatusBadge(status, DocumentKind::invoice));
            // The layout makes the strip the badge's parent, which then deletes it; the list only
            // borrows the pointers.
            layout->addWidget(badges.last());
        }
        // Nothing is shown on screen, so the strip is sized explicitly to fit its badges before
        // the grab and before their geometry is read.
        strip.adjustSize();
        const QString path
            = shots.filePath(QString::fromLatin1(paletteName) + QStringLiteral(".png"));

        ASSERT_TRUE(strip.grab().save(path, "PNG"));

        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        const qreal ratio = image.devicePixelRatio();
        for (StatusBadge *badge : std::as_const(badges)) {
            SCOPED_TRACE(badge->text().toStdString());
            const QRect logical = badge->geometry();
            const QRect area((QPointF(logical.topLeft()) * ratio).toPoint(),
                (QSizeF(logical.size()) * ratio).toSize());
            const Coverage seen = coverage(image, area,
                StatusBadge::color(badge->status(), palette), palette.color(QPalette::Window));
            EXPECT_GT(seen.text, 5) << "text in the status colour";
            // More than a quarter of the badge must be plain fill: at 60 by 20 pixels that is over
            // 300 of 1200.
            EXPECT_GT(seen.fill, area.width() * area.height() / 4) << "the capsule behind it";
        }
    }
}

// WCAG's contrast ratio of two colours, 1 to 21.
qreal contrast(const QColor &a, const QColor &b)
{
    // Channels are first converted from their gamma-encoded values to linear light, then weighted,
    // with green counting most and blue least. Black gives 0 and white 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Putting the lighter colour on top makes the argument order irrelevant. White against black
    // gives 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(StatusBadge, every_badge_is_readable_on_a_selected_row)
{
    QPalette palette = lightPalette();
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x64, 0xE1));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const QColor selection = palette.color(QPalette::Highlight);
    const QFont font;
    for (const DisplayStatus status : allDisplayStatuses) {
        // The image is exactly as large as the badge, so the scan below covers the badge and
        // nothing else.
        const QSize size = StatusBadge::size(status, DocumentKind::invoice, font);
        SCOPED_TRACE(StatusBadge::text(status, DocumentKind::invoice).toStdString());
        QImage row(size, QImage::Format_RGB32);
        // A new QImage has undefined contents, and the translucent capsule needs the selection
        // colour beneath it.
        row.fill(selection);
        {
            // The inner scope ends the painter before the pixels are read and before the image it
            // paints on goes away.
            QPainter painter(&row);
            StatusBadge::paint(painter, row.rect(), status, DocumentKind::invoice, palette, font,
                Qt::LeftToRight, true);
        }

        // The strongest text pixel against the capsule behind it.
        qreal best = 1;
        for (int y = 0; y < row.height(); ++y) {
            for (int x = 0; x < row.width(); ++x)
                best = std::max(best, contrast(row.pixelColor(x, y), selection));
        }
        // 4.5 is WCAG's minimum for normal text. One pixel reaching it is enough, since thin
        // glyphs are mostly softened edges with less contrast.
        EXPECT_GE(best, 4.5);
    }
}

} // namespace
