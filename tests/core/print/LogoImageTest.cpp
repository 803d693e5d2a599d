/*
 * Runs LogoImage on pictures generated in memory and checks that normalize() yields an upright PNG
 * of bounded size, or throws a Failure of the right kind. Small helpers build the inputs:
 * two-coloured images, JPEGs with an orientation tag and hand-assembled PNG chunks. The outputs
 * are decoded again to compare size and pixels, because the encoded bytes themselves say little.
 * Further tests cover the input size limit, files on disk, SVG links and the messages shown for
 * failures.
 */
#include "core/print/LogoImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using Kind = LogoImage::Failure::Kind;

// Left half red, right half blue, so that a turn shows where the left edge went.
QImage twoHalves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores a pixel in 32 bits, which is what makes this cast to QRgb valid;
        // another format would need other code.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Integer division gives the middle column of an odd width to the blue half.
        std::fill(line, line + width / 2, qRgb(255, 0, 0));
    }
    return image;
}

// JPEG is lossy, so colours that pass through it can only be compared with a tolerance; PNG gives
// them back exactly.
QByteArray encode(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return buffer.data();
}

// A JPEG with an Exif segment holding only the orientation tag, right after the start marker.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The explicit lengths here and below are needed because the literals contain zero bytes, at
    // which a plain C string would end. MM announces big-endian numbers, so the orientation is
    // appended high byte first.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, count 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    // A SHORT fills two bytes of the four-byte value field, and these zeros pad the rest.
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no further directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment length counts its own two bytes but not the marker. Here the payload is 6 +
    // 26 = 32 bytes, so the length is 34.
    const quint16 length = quint16(payload.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// PNG readers check this sum for a chunk, so a hand-made chunk needs a correct one to get past
// that check and reach the code under test.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Without the cast, a char of 0x80 or more could be sign-extended and flip the upper 24
        // bits too.
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives all ones or all zeros, so the constant is mixed
        // in only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The checksum covers the type and the data, while the length written below counts the data
    // alone.
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return chunk + body + crc;
}

// A few dozen bytes that declare a gigantic RGBA canvas.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // The four-byte width and height and two single bytes fill the first ten; the last three stay
    // zero.
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    const QByteArray emptyDeflate("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", emptyDeflate) + pngChunk("IEND", {});
}

// Returns the kind of the Failure that the call throws. If nothing is thrown, the recorded test
// failure is what counts: the kind returned afterwards only satisfies the signature, and would
// otherwise let a test expecting unreadable pass. Exceptions of other types go through to
// GoogleTest.
Kind failureOf(const auto &call)
{
    try {
        (void)call();
    } catch (const LogoImage::Failure &failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no failure";
    return Kind::unreadable;
}

// The signature is checked apart from decoding, so that output in another format is reported as
// such.
QImage decoded(const QByteArray &png)
{
    QImage image;
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(image.loadFromData(png, "png"));
    return image;
}

struct SizeRow
{
    const char *name;
    int width;
    int height;
    const char *format;
    quint16 orientation; // 0: no Exif segment
    int expectedWidth;
    int expectedHeight;
};

// The longer side is brought down to 1200 and the other follows: 4000 x 3000 becomes 1200 x 900.
// Smaller pictures aren't enlarged, and exactly 1200 is left alone. The expected size is the one
// after turning: 4000 x 2000 with tag 6 stands as 2000 x 4000, then shrinks to 600 x 1200.
const SizeRow kSizeRows[] = {
    {"jpeg_photo_scaled_down", 4000, 3000, "jpeg", 0, 1200, 900},
    {"png_portrait_scaled_down", 3000, 4000, "png", 0, 900, 1200},
    {"bmp_wide_scaled_down", 2400, 600, "bmp", 0, 1200, 300},
    {"small_png_kept", 300, 100, "png", 0, 300, 100},
    {"exact_limit_kept", 1200, 1200, "png", 0, 1200, 1200},
    {"jpeg_quarter_turn", 400, 200, "jpeg", 6, 200, 400},
    {"jpeg_quarter_turn_scaled", 4000, 2000, "jpeg", 6, 600, 1200},
    {"jpeg_upright_tag", 400, 200, "jpeg", 1, 400, 200},
};

class LogoImageSize : public ::testing::TestWithParam<SizeRow>
{
};

TEST_P(LogoImageSize, normalizes_to_bounded_upright_png)
{
    const SizeRow &row = GetParam();
    QByteArray input = encode(twoHalves(row.width, row.height), row.format);
    if (row.orientation != 0)
        input = withOrientation(input, row.orientation);

    const QByteArray png = LogoImage::normalize(input);

    EXPECT_EQ(decoded(png).size(), QSize(row.expectedWidth, row.expectedHeight));
    // On normalized output, pixelSize() has to agree with a full decode.
    EXPECT_EQ(LogoImage::pixelSize(png), QSize(row.expectedWidth, row.expectedHeight));
}

INSTANTIATE_TEST_SUITE_P(Table, LogoImageSize, ::testing::ValuesIn(kSizeRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LogoImage, orientation_tag_turns_content_upright)
{
    // Tag 6 moves the red left half to the top and tag 8 moves it to the bottom. Size alone
    // couldn't tell them apart, as both give 40 x 80.
    const struct
    {
        quint16 orientation;
        QRgb top;
        QRgb bottom;
    } rows[] = {{6, qRgb(255, 0, 0), qRgb(0, 0, 255)}, {8, qRgb(0, 0, 255), qRgb(255, 0, 0)}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.orientation);
        const QByteArray input
            = withOrientation(encode(twoHalves(80, 40), "jpeg"), row.orientation);

        const QImage image = decoded(LogoImage::normalize(input));

        ASSERT_EQ(image.size(), QSize(40, 80));
        // JPEG shifts colours slightly, so red and blue may be off by up to 39. That is far less
        // than the 255 between the two halves.
        const auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
        };
        // The halves meet at row 40, so rows 10 and 70 both lie 30 rows from the blurred seam.
        EXPECT_TRUE(near(image.pixel(20, 10), row.top));
        EXPECT_TRUE(near(image.pixel(20, 70), row.bottom));
    }
    // pixelSize() reports the stored size and ignores the tag, unlike normalize(), which would
    // give 40 x 80 here.
    EXPECT_EQ(
        LogoImage::pixelSize(withOrientation(encode(twoHalves(80, 40), "jpeg"), 6)), QSize(80, 40));
}

TEST(LogoImage, output_carries_no_text_from_the_source)
{
    QImage source = twoHalves(20, 10);
    source.setText(QStringLiteral("Description"), QStringLiteral("secret comment"));

    const QImage image = decoded(LogoImage::normalize(encode(source, "jpeg")));

    // Checking for an empty key list also catches text that was carried over under another key.
    EXPECT_TRUE(image.textKeys().isEmpty());
}

TEST(LogoImage, size_limit_is_checked_before_decoding)
{
    QByteArray valid = encode(twoHalves(30, 20), "png");
    valid.resize(LogoImage::maxInputBytes, '\0'); // trailing bytes after the image end
    QByteArray oneMore = valid;
    oneMore.append('\0');
    // These bytes are no image, so a decoder that ran first would report unreadable. Getting
    // tooLarge shows that the size is judged beforehand.
    const QByteArray garbage(LogoImage::maxInputBytes + 1, 'x');

    EXPECT_EQ(decoded(LogoImage::normalize(valid)).size(), QSize(30, 20));
    EXPECT_EQ(failureOf([&] { return LogoImage::normalize(oneMore); }), Kind::tooLarge);
    EXPECT_EQ(failureOf([&] { return LogoImage::normalize(garbage); }), Kind::tooLarge);
}

TEST(LogoImage, file_over_the_limit_is_refused_without_reading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString atLimit = dir.filePath(QStringLiteral("at-limit.png"));
    const QString overLimit = dir.filePath(QStringLiteral("over-limit.png"));
    {
        // The block closes the file at its end, so the data is on disk before normalizeFile()
        // opens it.
        QFile file(atLimit);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encode(twoHalves(30, 20), "png"));
        ASSERT_TRUE(file.resize(LogoImage::maxInputBytes)); // sparse tail
    }
    {
        QFile file(overLimit);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Nothing but zeros, so decoding couldn't succeed either; tooLarge must come from the
        // file's size.
        ASSERT_TRUE(file.resize(LogoImage::maxInputBytes + 1));
    }

    EXPECT_EQ(decoded(LogoImage::normalizeFile(atLimit)).size(), QSize(30, 20));
    EXPECT_EQ(failureOf([&] { return LogoImage::normalizeFile(overLimit); }), Kind::tooLarge);
    EXPECT_EQ(failureOf([&] { return LogoImage::normalizeFile(dir.filePath(u"missing"_qs)); }),
        Kind::unreadable);
}

TEST(LogoImage, undecodable_input_is_unreadable)
{
    const QByteArray png = encode(twoHalves(30, 20), "png");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"empty", {}},
        {"text", QByteArrayLiteral("just some words, not an image")},
        {"truncated_png", png.left(40)},
        {"declared_bomb", pngDeclaring(60000, 60000)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf([&] { return LogoImage::normalize(row.bytes); }), Kind::unreadable);
    }
    // Here a bad input is an empty optional rather than an exception.
    EXPECT_EQ(LogoImage::pixelSize({}), std::nullopt);
    EXPECT_EQ(LogoImage::pixelSize(QByteArrayLiteral("not an image")), std::nullopt);
}

TEST(LogoImage, an_svg_logo_draws_what_it_carries_and_reads_no_other_file)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.png"));
    // This file really exists and its left half is red. If a link to it were followed, the sampled
    // pixel would be red, so green can't be the result of a missing file.
    ASSERT_TRUE(twoHalves(20, 20).save(outside));
    const QByteArray carried = encode(twoHalves(20, 20), "png").toBase64();
    // The linked picture is drawn after the green square and covers it completely, so the square
    // shows only where the link gives nothing.
    const auto svg = [](const QByteArray &link) {
        return "<?xml version=\"1.0\"?><!-- made by hand -->"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" height=\"20\">"
               "<defs><rect id=\"r\" width=\"20\" height=\"20\" fill=\"#00ff00\"/></defs>"
               "<use xlink:href=\"#r\"/>"
               "<image width=\"20\" height=\"20\" xlink:href=\""
            + link + "\"/></svg>";
    };
    const auto pixel = [](const QByteArray &png) {
        return QImage::fromData(png, "png").pixel(2, 10);
    };

    EXPECT_EQ(pixel(LogoImage::normalize(svg("data:image/png;base64," + carried))),
        qRgb(255, 0, 0))
        << "a picture carried in the file draws";
    // The outside file is named by a bare path, by a file URL, and from within a second SVG that
    // is itself carried as data. The last one shows that the rule holds for nested pictures as
    // well.
    for (const QByteArray &link : {QFile::encodeName(outside),
             "file://" + QFile::encodeName(outside),
             "data:image/svg+xml;base64," + svg(QFile::encodeName(outside)).toBase64()}) {
        // Shortened because the nested SVG makes a very long link.
        SCOPED_TRACE(link.left(40).toStdString());
        EXPECT_EQ(pixel(LogoImage::normalize(svg(link))), qRgb(0, 255, 0))
            << "only the file's own green square";
    }
}

TEST(LogoImage, failures_have_their_sentences)
{
    EXPECT_EQ(LogoImage::Failure(Kind::tooLarge).message(),
        u"That file is over 25 MB. Choose a smaller logo.");
    EXPECT_EQ(LogoImage::Failure(Kind::unreadable).message(),
        u"That file isn't an image Quillmoor can open.");
    EXPECT_EQ(LogoImage::Failure(Kind::tooLarge), LogoImage::Failure(Kind::tooLarge));
    EXPECT_NE(LogoImage::Failure(Kind::tooLarge), LogoImage::Failure(Kind::unreadable));
}

} // namespace
