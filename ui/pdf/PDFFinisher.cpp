#include "ui/pdf/PDFFinisher.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace {

// Advance widths (1/1000 em) of Helvetica from its standard font metrics, for
// the WinAnsi codes 32-126 and 160-255.
constexpr std::array<short, 95> asciiWidths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // space-/
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // 0-?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // @-O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // P-_
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // `-o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584, // p-~
};

constexpr std::array<short, 96> latin1Widths = {
    278, 333, 556, 556, 556, 556, 260, 556, 333, 737, 370, 556, 584, 333, 737, 333, // A0-AF
    400, 584, 333, 333, 333, 556, 537, 278, 333, 333, 365, 556, 834, 834, 834, 611, // B0-BF
    667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278, // C0-CF
    722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722, 667, 667, 611, // D0-DF
    556, 556, 556, 556, 556, 556, 889, 500, 556, 556, 556, 556, 278, 278, 278, 278, // E0-EF
    556, 556, 556, 556, 556, 556, 556, 584, 611, 556, 556, 556, 556, 500, 556, 500, // F0-FF
};

struct Special
{
    char16_t unicode;
    unsigned char code;
    short width;
};

// WinAnsi's codes 128-159, which differ from Latin-1.
constexpr std::array<Special, 27> specials = {{
    {0x20AC, 0x80, 556},
    {0x201A, 0x82, 222},
    {0x0192, 0x83, 556},
    {0x201E, 0x84, 333},
    {0x2026, 0x85, 1000},
    {0x2020, 0x86, 556},
    {0x2021, 0x87, 556},
    {0x02C6, 0x88, 333},
    {0x2030, 0x89, 1000},
    {0x0160, 0x8A, 667},
    {0x2039, 0x8B, 333},
    {0x0152, 0x8C, 1000},
    {0x017D, 0x8E, 611},
    {0x2018, 0x91, 222},
    {0x2019, 0x92, 222},
    {0x201C, 0x93, 333},
    {0x201D, 0x94, 333},
    {0x2022, 0x95, 350},
    {0x2013, 0x96, 556},
    {0x2014, 0x97, 1000},
    {0x02DC, 0x98, 333},
    {0x2122, 0x99, 1000},
    {0x0161, 0x9A, 500},
    {0x203A, 0x9B, 333},
    {0x0153, 0x9C, 944},
    {0x017E, 0x9E, 500},
    {0x0178, 0x9F, 667},
}};

struct Glyph
{
    unsigned char code;
    short width;
};

Glyph winAnsiGlyph(char16_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return {static_cast<unsigned char>(c), asciiWidths[c - 0x20]};
    if (c >= 0xA0 && c <= 0xFF)
        return {static_cast<unsigned char>(c), latin1Widths[c - 0xA0]};
    for (const Special &special : specials) {
        if (special.unicode == c)
            return {special.code, special.width};
    }
    return {'?', asciiWidths['?' - 0x20]};
}

std::vector<Glyph> glyphs(const QString &text)
{
    std::vector<Glyph> result;
    result.reserve(text.size());
    for (const QChar c : text)
        result.push_back(winAnsiGlyph(c.unicode()));
    return result;
}

std::string number(double value)
{
    return QByteArray::number(value, 'f', 3).toStdString();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Label text as a PDF hex string in WinAnsi bytes.
std::string hexString(const std::vector<Glyph> &text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex = "<";
    for (const Glyph &glyph : text) {
        hex += digits[glyph.code >> 4];
        hex += digits[glyph.code & 0xF];
    }
    hex += '>';
    return hex;
}

void setExactSize(QPDFPageObjectHelper &page, QSizeF pageSize)
{
    // The engine rounds the paper to its printing resolution (A4 comes out
    // as 594.96 x 841.92); the difference is a fraction of a point of margin.
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    const double width = box.urx - box.llx;
    const double height = box.ury - box.lly;
    if (std::abs(width - pageSize.width()) >= 1.0 || std::abs(height - pageSize.height()) >= 1.0)
        return;
    const QPDFObjectHandle::Rectangle exact(
        box.llx, box.lly, box.llx + pageSize.width(), box.lly + pageSize.height());
    QPDFObjectHandle pageObject = page.getObjectHandle();
    pageObject.replaceKey("/MediaBox", QPDFObjectHandle::newArray(exact));
    if (pageObject.hasKey("/CropBox"))
        pageObject.replaceKey("/CropBox", QPDFObjectHandle::newArray(exact));
}

// Adds the font under a name free on this page and returns that name.
std::string addFont(QPDFPageObjectHelper &page, QPDFObjectHandle font)
{
    QPDFObjectHandle pageObject = page.getObjectHandle();
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        pageObject.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) {
        fonts = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
    }
    std::string name = "/PageLabel";
    for (int suffix = 1;; ++suffix) {
        if (!fonts.hasKey(name))
            break;
        // Pages may share one resource dictionary: the font is already there.
        if (fonts.getKey(name).getObjGen() == font.getObjGen())
            return name;
        name = "/PageLabel" + std::to_string(suffix);
    }
    fonts.replaceKey(name, font);
    return name;
}

void drawLabel(QPDF &pdf, QPDFPageObjectHelper &page, QPDFObjectHandle font, const QString &text)
{
    const std::string fontName = addFont(page, font);
    const double width = PDFFinisher::helveticaWidth(text, PDFFinisher::labelFontSize);
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    const double x = box.urx - PDFFinisher::labelRightInset - width;
    const double y = box.lly + PDFFinisher::labelBaseline;

    // The printed content may leave the graphics state changed (a flipped
    // matrix, a colour); fence it in so the label starts from the defaults.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    const std::string content = "\nQ\nq\nBT\n" + fontName + " " + number(PDFFinisher::labelFontSize)
        + " Tf\n" + number(PDFFinisher::labelGrey) + " g\n" + number(x) + " " + number(y) + " Td\n"
        + hexString(glyphs(text)) + " Tj\nET\nQ\n";
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, content), false);
}

std::optional<QByteArray> finishOrThrow(
    const QByteArray &printed, QSizeF pageSize, const PDFMetadata &metadata)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("printed", printed.constData(), static_cast<size_t>(printed.size()));

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty())
        return std::nullopt;

    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(metadata.title)));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(metadata.author)));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(utf8(metadata.creator)));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    const int count = static_cast<int>(pages.size());
    QPDFObjectHandle font;
    if (count > 1) {
        font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    }
    for (int index = 0; index < count; ++index) {
        QPDFPageObjectHelper &page = pages[static_cast<size_t>(index)];
        setExactSize(page, pageSize);
        if (count > 1)
            drawLabel(pdf, page, font, PDFFinisher::label(metadata.pageFormat, index + 1, count));
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Same input, same bytes: a preview can tell an unchanged document.
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
        static_cast<qsizetype>(buffer->getSize()));
}

} // namespace

std::optional<QByteArray> PDFFinisher::finish(
    const QByteArray &printed, QSizeF pageSize, const PDFMetadata &metadata)
{
    try {
        return finishOrThrow(printed, pageSize, metadata);
    } catch (const std::exception &) {
        // qpdf reports damaged or empty input with its own exception types.
        return std::nullopt;
    }
}

QString PDFFinisher::label(const QString &pageFormat, int page, int pages)
{
    QString text = pageFormat;
    text.replace(QLatin1String("{page}"), QString::number(page));
    text.replace(QLatin1String("{pages}"), QString::number(pages));
    return text;
}

double PDFFinisher::helveticaWidth(const QString &text, double fontSize)
{
    double units = 0;
    for (const Glyph &glyph : glyphs(text))
        units += glyph.width;
    return units / 1000.0 * fontSize;
}
