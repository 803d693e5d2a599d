/*
 * Prints PDFs and counts the pixels that other PDF readers draw, to check that emoji show up and
 * that hidden outline text stays hidden. The parameterised test prints an invoice, draws its first
 * page with one reader and takes the places of the words from pdftotext. The last test builds a
 * small PDF by hand and passes it through PDFFinisher. Both go through the same helpers: ranOn
 * runs a program on the PDF's bytes, drawn loads the picture it wrote, and pixelsWithin counts the
 * pixels that match. Places stay in points from the page's top left until pixelsWithin scales
 * them.
 */
#include "ui/pdf/ColourGlyphs.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/print/TemplateSettings.h"
#include "tests/core/print/PrintTesting.h"
#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFFinisher.h"
#include "ui/pdf/PDFRenderer.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A PDF reader other than the app's own, run as a program that draws a PDF's first page into a
// PNG file.
struct Reader
{
    const char *name;
    const char *program;
    // The program must write its picture to `png`. The path has to end in ".png", as the one from
    // drawn does, because poppler's row cuts off the last four characters.
    std::function<QStringList(const QString &pdf, const QString &png, int dotsPerInch)> arguments;
};

const Reader kReaders[] = {
    {"poppler", "pdftoppm",
        [](const QString &pdf, const QString &png, int dotsPerInch) {
            // It adds the ".png" itself.
            return QStringList {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                QStringLiteral("-r"), QString::number(dotsPerInch), pdf, png.chopped(4)};
        }},
    {"ghostscript", "gs",
        [](const QString &pdf, const QString &png, int dotsPerInch) {
            // With -dBATCH and -dNOPAUSE gs neither pauses after a page nor waits at its prompt
            // when done; otherwise ranOn would wait until its time ran out.
            return QStringList {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                QStringLiteral("-dLastPage=1"), QStringLiteral("-sDEVICE=png16m"),
                QStringLiteral("-r%1").arg(dotsPerInch), QStringLiteral("-sOutputFile=") + png,
                pdf};
        }},
    {"mupdf", "mutool",
        [](const QString &pdf, const QString &png, int dotsPerInch) {
            // The last argument is the page to draw; mutool takes it after the file.
            return QStringList {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                QString::number(dotsPerInch), QStringLiteral("-o"), png, pdf, QStringLiteral("1")};
        }},
};

// GoogleTest finds this overload by the argument's type and shows the reader's name for a failing
// case, not the bytes of the struct.
void PrintTo(const Reader &reader, std::ostream *out)
{
    *out << reader.name;
}

// Two pixels a point.
constexpr int kDotsPerInch = 144;

// Runs `program` with `arguments(file)`, `file` holding `pdf`; its standard output, or nothing
// when it failed.
std::optional<QByteArray> ranOn(const QByteArray &pdf, const QString &program,
    const std::function<QStringList(const QString &file)> &arguments)
{
    // The folder and all in it go when this returns, so a program's result has to come through
    // standard output or be written to a folder of the caller's, as drawn does.
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("page.pdf"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return std::nullopt;
    // Closing writes out what QFile still buffers; without it the program could read a file cut
    // short.
    file.close();
    QProcess process;
    process.start(program, arguments(input));
    // A program that can't start or takes over 60 seconds fails the first test, a crash the
    // second, and an error it reports itself the third.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The first page of `pdf` as `reader` draws it; a null image when it could not.
QImage drawn(const Reader &reader, const QByteArray &pdf)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("page.png"));
    const auto ran = ranOn(pdf, QString::fromLatin1(reader.program),
        [&](const QString &input) { return reader.arguments(input, output, kDotsPerInch); });
    // The image is loaded before `folder` is destroyed and its file with it. A missing or
    // unreadable PNG gives a null image too, even after a run that succeeded.
    return ran ? QImage(output) : QImage();
}

bool colourful(QRgb pixel)
{
    // Both values run from 0 to 255. Black, grey and white have saturation 0 and don't count,
    // while pure red has 255 for both and does. The second bound drops nearly black pixels, whose
    // saturation can still be high.
    const QColor colour(pixel);
    return colour.hsvSaturation() > 80 && colour.value() > 60;
}

bool inked(QRgb pixel)
{
    // Black is 0 and white 255. Pure red comes to 87, so this counts coloured pixels as well as
    // black ones.
    return qGray(pixel) < 160;
}

// The pixels inside `bounds` (points from the page's top left) that `counts`.
int pixelsWithin(const QImage &page, const QRectF &bounds, bool (*counts)(QRgb))
{
    // A point is 1/72 inch, so the scale is 144 / 72 = 2, and a box 10 points wide spans 20
    // pixels.
    constexpr double scale = kDotsPerInch / 72.0;
    // Rounds outwards to whole pixels, so those a box only partly covers are looked at too.
    const QRect area = QRectF(bounds.topLeft() * scale, bounds.size() * scale).toAlignedRect();
    int counted = 0;
    // QRect's bottom and right are its last row and column, not one past them, hence the <=.
    // Pixels off the page are skipped by valid() before pixel() is asked for them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            counted += page.valid(x, y) && counts(page.pixel(x, y));
    }
    return counted;
}

// The words of the first page with their bounds as poppler reads them, direction marks left out.
std::vector<std::pair<QString, QRectF>> wordsOf(const QByteArray &pdf)
{
    // With -bbox pdftotext writes each word with its box, in points from the top left; the final
    // "-" sends that to standard output, which ranOn returns.
    const auto page = ranOn(pdf, QStringLiteral("pdftotext"), [](const QString &input) {
        return QStringList {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), input, QStringLiteral("-")};
    });
    // An empty list doesn't let the emoji test pass: its last loop then misses every emoji.
    if (!page)
        return {};
    // Captures 1 to 4 are the left, top, right and bottom edges and 5 is the word. Escapes such as
    // &amp; stay as they are, which makes no difference to the emoji compared here.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    static const QRegularExpression marks(
        QStringLiteral("[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]"));
    std::vector<std::pair<QString, QRectF>> words;
    for (const QRegularExpressionMatch &match : word.globalMatch(QString::fromUtf8(*page))) {
        const QRectF bounds(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
            QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
        words.emplace_back(match.captured(5).remove(marks), bounds);
    }
    return words;
}

bool installed(const Reader &reader)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(reader.program)).isEmpty();
}

// An invoice to a client whose name has emoji, with a line whose title has emoji: both print in
// bold, which the engine fakes for the emoji font.
class EmojiInReaders : public ::testing::TestWithParam<std::tuple<Reader, TemplateDesign>>
{
protected:
    EmojiInReaders()
    {
        store.business().setName(QStringLiteral("Studio Brell"));
        store.business().setCountryCode(QStringLiteral("DE"));
        store.business().setTemplateID(rawValue(std::get<TemplateDesign>(GetParam())));
        document = store.insert<Document>();
        document->setLanguageCode(QStringLiteral("en"));
        document->setNumber(QStringLiteral("INV-7"));
        document->setIssueDate(PrintStore::day(2025, 1, 15));
        auto *client = store.insert<Client>();
        client->setName(QStringLiteral("Party Co 🎉🚀 Team 👩‍💻 🇩🇪"));
        document->setClient(client);
        auto *line = store.insert<LineItem>();
        line->setTitle(QStringLiteral("Launch 🎉 😀"));
        // Quantities are counted in thousandths, so this is a quantity of one.
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(10000);
        line->setDocument(document);
    }

    static PDFRenderer &renderer()
    {
        // Built by the first case that prints and kept until the program ends, so all the cases
        // share one renderer.
        static PDFRenderer instance;
        return instance;
    }

    PrintStore store;
    Document *document = nullptr;
};

TEST_P(EmojiInReaders, every_emoji_draws_where_it_stands)
{
    const Reader &reader = std::get<Reader>(GetParam());
    if (!installed(reader))
        GTEST_SKIP() << reader.program << " is not installed";

    const auto printed
        = PdfTesting::await(PDFExport::render(*document, store.business(), renderer()));

    ASSERT_TRUE(printed.value) << printed.failure.toStdString();
    const QImage page = drawn(reader, *printed.value);
    ASSERT_FALSE(page.isNull()) << reader.program << " drew nothing";
    // The emoji words in the client's name and the line's title, split at spaces as pdftotext
    // splits them. Words are compared whole, so 🎉🚀 doesn't stand in for the single 🎉 of the title.
    const QStringList emoji {QStringLiteral("🎉🚀"), QStringLiteral("👩‍💻"),
        QStringLiteral("🇩🇪"), QStringLiteral("🎉"), QStringLiteral("😀")};
    QStringList found;
    for (const auto &[word, bounds] : wordsOf(*printed.value)) {
        if (!emoji.contains(word))
            continue;
        found.append(word);
        // The word being in the text proves only that it can be copied or searched for; the
        // coloured pixels in its box show that the reader drew it.
        EXPECT_GT(pixelsWithin(page, bounds, colourful), 20)
            << "blank where " << word.toStdString() << " stands";
    }
    // The loop above checks nothing when no word matches, so each emoji must also have been found.
    for (const QString &each : emoji)
        EXPECT_TRUE(found.contains(each)) << each.toStdString() << " is not in the page's text";
}

// Pairs each reader with each template design. GoogleTest takes only letters, digits and
// underscores in these names, so a new reader's name must keep to them.
INSTANTIATE_TEST_SUITE_P(Table, EmojiInReaders,
    ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(allTemplateDesigns)),
    [](const auto &info) {
        return std::string(std::get<Reader>(info.param).name) + "_"
            + rawValue(std::get<TemplateDesign>(info.param)).toStdString();
    });

// A printed page with one font whose glyph is a picture (a red square) and one whose glyph is
// an outline (a black square), each shown once at zero opacity and once opaque: the engine's
// invisible text and its ordinary text.
QByteArray printedWithHiddenText()
{
    QPDF pdf;
    pdf.emptyPDF();
    // One red pixel of three bytes. The length is passed because two of them are zero, and a
    // string made from the bare literal would end after the first byte.
    QPDFObjectHandle red = QPDFObjectHandle::newStream(&pdf, std::string("\xff\x00\x00", 3));
    red.replaceDict(
        QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 1 "
                                "/Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>"));
    // The d0 operator marks a glyph that brings its own colours, so the image keeps its red. The
    // outline's d1 marks a bare shape, painted in the text's fill colour, which is black unless
    // set.
    QPDFObjectHandle picture = QPDFObjectHandle::newStream(&pdf, "1 0 d0 /Red Do");
    QPDFObjectHandle outline = QPDFObjectHandle::newStream(&pdf, "1 0 0 0 1 1 d1 0 0 1 1 re f");
    // The identity FontMatrix makes a glyph one unit wide and high, so at size 50 it covers a
    // square of 50 points. The one character either font has is code 97, "a".
    const auto type3 = [&](QPDFObjectHandle glyph, const std::string &resources) {
        QPDFObjectHandle font = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
            "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
            "/Widths [1] /Resources "
            + resources + " >>");
        // A stream has to be an indirect object and can't be written inside the parsed text, so
        // the glyph is put in afterwards, as the image is below.
        font.replaceKey("/CharProcs", QPDFObjectHandle::newDictionary({{"/a", glyph}}));
        return pdf.makeIndirectObject(font);
    };
    QPDFObjectHandle emojiFont = type3(picture, "<< /XObject << >> >>");
    // The handles refer to the font's own dictionaries, so the change made at the end of this
    // chain lands in emojiFont.
    emojiFont.getKey("/Resources").getKey("/XObject").replaceKey("/Red", red);
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 400 400] /Resources << /ExtGState << /Hidden << /ca 0 >> "
        "/Shown << /ca 1 >> >> /Font << >> >> >>"));
    QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
    fonts.replaceKey("/Emoji", emojiFont);
    fonts.replaceKey("/Square", type3(outline, "<< >>"));
    // Above, both hidden in one text object, the opacity set before it and restored with Q as
    // the engine writes it; below, both shown.
    page.replaceKey("/Contents",
        QPDFObjectHandle::newStream(&pdf,
            "q /Hidden gs BT /Emoji 50 Tf 50 300 Td (a) Tj /Square 50 Tf 100 0 Td (a) Tj ET Q "
            "BT /Emoji 50 Tf 50 100 Td (a) Tj /Square 50 Tf 100 0 Td (a) Tj ET"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return PdfInspection::written(pdf);
}

} // namespace

TEST(ColourGlyphs, picture_glyphs_at_zero_opacity_draw_and_outlines_stay_hidden)
{
    const Reader &poppler = kReaders[0];
    // Asserted, where the emoji cases skip: this test has no other reader to fall back on.
    ASSERT_TRUE(installed(poppler));

    const std::optional<QByteArray> finished
        = PDFFinisher::finish(printedWithHiddenText(), QSizeF(400, 400), PDFRenderer::Metadata());

    ASSERT_TRUE(finished);
    const QImage page = drawn(poppler, *finished);
    ASSERT_FALSE(page.isNull());
    // Squares of 50 points, inset by 5 so that the edges' blending doesn't count.
    const auto square = [](double left, double baseline) {
        // PDF heights run up from the bottom and image rows run down. For baseline 300 the
        // square's top is 400 - 300 - 50 = 50 points from the page's top, and with the inset the
        // area runs from 55 to 95.
        return QRectF(left + 5, 400 - baseline - 50 + 5, 40, 40);
    };
    // The area is 80 by 80 pixels, 6400 in all, so more than 6000 means the square is almost
    // filled. The second glyph of each pair stands at 150 because its Td moves 100 on from the
    // first.
    EXPECT_GT(pixelsWithin(page, square(50, 300), colourful), 6000) << "the hidden emoji";
    // This outline shares its text object and its opacity with the emoji before it, so whatever
    // makes the emoji visible must not carry over to it.
    EXPECT_EQ(pixelsWithin(page, square(150, 300), inked), 0) << "the hidden outline after it";
    EXPECT_GT(pixelsWithin(page, square(50, 100), colourful), 6000) << "the shown emoji";
    EXPECT_GT(pixelsWithin(page, square(150, 100), inked), 6000) << "the shown outline";
}
