/*
 * Checks what the finisher does to a printed PDF: it replaces the information dictionary, corrects
 * the paper size, and draws a page label when there is more than one page. The input is built with
 * QPDF by makePrinted from a Source, so no web engine runs here, and the results are read back
 * through PdfInspection. The finisher returns an optional, which is empty for input it refuses;
 * the last test looks at that case.
 */
#include "ui/pdf/PDFFinisher.h"
#include "ui/pdf/PDFRenderer.h"

#include "PdfInspection.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Filled by position, as in Source {2, 612, 792}, so the order of pages, width and height matters.
// The content can only use font names that fonts defines, such as /F1.
struct Source
{
    int pages = 1;
    double width = 594.96; // as the web engine prints A4
    double height = 841.92;
    // Content of every page.
    std::string content = "BT /F1 12 Tf 72 720 Td (Body text) Tj ET";
    // Extra page resources in PDF syntax.
    std::string fonts = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
};

// A printed PDF as the engine would hand it over, with an information
// dictionary of its own that the finished file must not keep.
QByteArray makePrinted(const Source &source)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper document(pdf);
    for (int index = 0; index < source.pages; ++index) {
        // The sizes go in as std::to_string writes them, 594.96 as 594.960000, and fonts is pasted
        // in as it is, so each entry must bring its name with the slash and its dictionary.
        QPDFObjectHandle page
            = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 "
                + std::to_string(source.width) + " " + std::to_string(source.height)
                + "] /Resources << /Font << " + source.fonts + " >> >> >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, source.content));
        document.addPage(QPDFPageObjectHelper(page), false);
    }
    pdf.getTrailer().replaceKey("/Info",
        pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Creator (Engine) /Producer (Engine PDF) /CreationDate (D:20260101) >>")));
    return PdfInspection::written(pdf);
}

PDFRenderer::Metadata metadata(const QString &pageFormat = QStringLiteral("Page {page} of {pages}"))
{
    PDFRenderer::Metadata result;
    result.title = QStringLiteral("Invoice 2026-007");
    result.author = QStringLiteral("Acme Studio");
    result.pageFormat = pageFormat;
    return result;
}

} // namespace

TEST(PDFFinisher, writes_title_author_and_creator_only)
{
    PDFRenderer::Metadata info = metadata();
    info.title = QStringLiteral("Facture F-7 « Été » 東京");
    info.author = QStringLiteral("Müller & Söhne");

    const QByteArray pdf
        = PDFFinisher::finish(makePrinted({}), PDFRenderer::a4Size, info).value_or(QByteArray());

    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Title"), info.title);
    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Author"), info.author);
    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Creator"), QStringLiteral("Quillmoor"));
    EXPECT_TRUE(PdfInspection::infoEntry(pdf, "/Producer").isEmpty());
    EXPECT_TRUE(PdfInspection::infoEntry(pdf, "/CreationDate").isEmpty());
    EXPECT_TRUE(PdfInspection::problems(pdf).isEmpty())
        << PdfInspection::problems(pdf).join(u'\n').toStdString();
}

TEST(PDFFinisher, writes_the_title_and_author_on_one_line_without_control_characters)
{
    PDFRenderer::Metadata info = metadata();
    // U+0000 and U+0007 vanish, while the CR LF pair becomes a single space. QStringLiteral takes
    // its length from the literal, so the U+0000 is part of the title and doesn't end it.
    info.title = QStringLiteral("Invoice\u0000 7\r\nfor\u0007 Acme");
    // Only the escape character goes; the [2J after it is ordinary text and stays.
    info.author = QStringLiteral("Ada\u001b[2J\nStudio");

    const QByteArray pdf
        = PDFFinisher::finish(makePrinted({}), PDFRenderer::a4Size, info).value_or(QByteArray());

    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Title"), QStringLiteral("Invoice 7 for Acme"));
    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Author"), QStringLiteral("Ada[2J Studio"));
}

TEST(PDFFinisher, one_page_gets_no_label)
{
    const QByteArray pdf = PDFFinisher::finish(makePrinted({}), PDFRenderer::a4Size, metadata())
                               .value_or(QByteArray());

    const QString text = PdfInspection::pageText(pdf, 0);
    // Shows that there is a finished page; on empty bytes the check below for a missing label
    // would prove nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("Body text")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page")));
}

TEST(PDFFinisher, engine_rounded_paper_becomes_the_exact_size)
{
    struct Row
    {
        const char *name;
        double printedWidth, printedHeight;
        QSizeF asked;
        QSizeF expected;
    };
    // The engine's 594.96 is 0.32 pt short of A4's 595.28 and is corrected, while 300 by 400 is
    // too far from the asked size to be a rounding and is kept. The tolerance of 0.01 below tells
    // 594.96 and 595.28 apart.
    const Row rows[] = {
        {"a4_rounded", 594.96, 841.92, PDFRenderer::a4Size, PDFRenderer::a4Size},
        {"letter_exact", 612, 792, PDFRenderer::letterSize, PDFRenderer::letterSize},
        {"far_off_is_left_alone", 300, 400, PDFRenderer::a4Size, QSizeF(300, 400)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Source source;
        source.pages = 2;
        source.width = row.printedWidth;
        source.height = row.printedHeight;

        const QByteArray pdf = PDFFinisher::finish(makePrinted(source), row.asked, metadata())
                                   .value_or(QByteArray());

        for (const QSizeF size : PdfInspection::pageSizes(pdf)) {
            EXPECT_NEAR(size.width(), row.expected.width(), 0.01);
            EXPECT_NEAR(size.height(), row.expected.height(), 0.01);
        }
    }
}

struct LabelRow
{
    const char *name;
    Source source;
    QSizeF pageSize;
    QString pageFormat;
    QString firstLabel; // expected on page 1
    QString lastLabel; // expected on the last page
};

class PDFFinisherLabels : public ::testing::TestWithParam<LabelRow>
{
};

// Only the first and the last page are searched for their label. Fonts without a file are compared
// with those of the input, not with an empty list, because the Helvetica of the body has no file
// either.
TEST_P(PDFFinisherLabels, labels_every_page_at_the_lower_right)
{
    const LabelRow &row = GetParam();

    const QByteArray pdf
        = PDFFinisher::finish(makePrinted(row.source), row.pageSize, metadata(row.pageFormat))
              .value_or(QByteArray());

    EXPECT_TRUE(PdfInspection::problems(pdf).isEmpty())
        << PdfInspection::problems(pdf).join(u'\n').toStdString();
    // The label brings no font that a reader would have to find on its own system.
    EXPECT_EQ(PdfInspection::fontsWithoutFile(pdf),
        PdfInspection::fontsWithoutFile(makePrinted(row.source)));
    const std::vector<QSizeF> sizes = PdfInspection::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), static_cast<size_t>(row.source.pages));
    const int last = row.source.pages - 1;
    for (const auto &[page, label] :
        {std::pair {0, row.firstLabel}, std::pair {last, row.lastLabel}}) {
        SCOPED_TRACE(page);
        const std::optional<QRectF> bounds = PdfInspection::textBounds(pdf, page, label);
        ASSERT_TRUE(bounds.has_value()) << PdfInspection::pageText(pdf, page).toStdString();
        // Right-aligned 44 pt from the right edge; the glyph box stops a
        // hair short of the advance width of the last digit.
        EXPECT_NEAR(bounds->right(), sizes[page].width() - 44, 1.0);
        // Baseline 24 pt above the bottom: digits sit on it, "g" hangs below.
        EXPECT_LT(bounds->top(), sizes[page].height() - 24 - 4.0);
        // Boxes are measured from the top of the page. On A4 the baseline is at 841.89 - 24 =
        // 817.89, so the box must end between 817.39 and 820.39: near the baseline for a label
        // without descenders, lower for the g in Page.
        EXPECT_GT(bounds->bottom(), sizes[page].height() - 24 - 0.5);
        EXPECT_LT(bounds->bottom(), sizes[page].height() - 24 + 2.5);
    }
}

Source pages(int count)
{
    Source source;
    source.pages = count;
    return source;
}

Source unfencedState()
{
    // Leaves a scaled, flipped matrix and a colour behind, as printed pages may.
    Source source = pages(2);
    // No q and Q enclose the changes, so they still hold when the content ends. The point 36 36 is
    // doubled to 72 72 and then flipped to 841.92 - 72 = 769.92 from the bottom. A label drawn in
    // that state would be twice as large, upside down, red and in another place.
    source.content = "1 0 0 -1 0 841.92 cm 2 0 0 2 0 0 cm 1 0 0 rg "
                     "BT /F1 12 Tf 36 36 Td (Body text) Tj ET";
    return source;
}

Source nameClash()
{
    // Resources already called like ours must stay, and ours must still be drawn.
    Source source = pages(2);
    // Two names are taken, so adding a 1 to the first doesn't yet give a free one.
    source.fonts += " /PageLabel << /Type /Font /Subtype /Type1 /BaseFont /Courier >>"
                    " /PageLabel1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
    return source;
}

const QString english = QStringLiteral("Page {page} of {pages}");

// Twelve pages make the labels longer, yet their right edge must stay 44 pt from the border.
// Página needs a letter beyond ASCII.
INSTANTIATE_TEST_SUITE_P(Table, PDFFinisherLabels,
    ::testing::Values(LabelRow {"english_three_pages_a4", pages(3), PDFRenderer::a4Size, english,
                          QStringLiteral("Page 1 of 3"), QStringLiteral("Page 3 of 3")},
        LabelRow {"german_letter", Source {2, 612, 792}, PDFRenderer::letterSize,
            QStringLiteral("Seite {page} von {pages}"), QStringLiteral("Seite 1 von 2"),
            QStringLiteral("Seite 2 von 2")},
        LabelRow {"spanish_accent", pages(2), PDFRenderer::a4Size,
            QStringLiteral("Página {page} de {pages}"), QStringLiteral("Página 1 de 2"),
            QStringLiteral("Página 2 de 2")},
        LabelRow {"twelve_pages_two_digits", pages(12), PDFRenderer::a4Size, english,
            QStringLiteral("Page 1 of 12"), QStringLiteral("Page 12 of 12")},
        LabelRow {"content_leaves_state_changed", unfencedState(), PDFRenderer::a4Size, english,
            QStringLiteral("Page 1 of 2"), QStringLiteral("Page 2 of 2")},
        LabelRow {"font_name_taken", nameClash(), PDFRenderer::a4Size, english,
            QStringLiteral("Page 1 of 2"), QStringLiteral("Page 2 of 2")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PDFFinisher, label_replaces_every_placeholder_literally)
{
    struct Row
    {
        QString pattern;
        QString expected;
    };
    // With page 2 of 10, each {page} becomes 2, also when it comes twice, and {pages} becomes 10.
    // The match is exact in case and braces, so {PAGE} and {pagess} stay as text.
    const Row rows[] = {
        {QStringLiteral("Page {page} of {pages}"), QStringLiteral("Page 2 of 10")},
        {QStringLiteral("{page}/{pages} ({page})"), QStringLiteral("2/10 (2)")},
        {QStringLiteral("No placeholders"), QStringLiteral("No placeholders")},
        {QStringLiteral("{PAGE} {pagess}"), QStringLiteral("{PAGE} {pagess}")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PDFFinisher::label(row.pattern, 2, 10), row.expected);
}

TEST(PDFFinisher, same_input_gives_the_same_bytes)
{
    const QByteArray printed = makePrinted(pages(2));

    const QByteArray first
        = PDFFinisher::finish(printed, PDFRenderer::a4Size, metadata()).value_or(QByteArray());
    const QByteArray second
        = PDFFinisher::finish(printed, PDFRenderer::a4Size, metadata()).value_or(QByteArray());

    // A time stamp or a random file identifier written by the finisher would make the two differ.
    EXPECT_TRUE(first == second);
}

TEST(PDFFinisher, refuses_what_is_not_a_printed_pdf)
{
    QPDF empty;
    empty.emptyPDF();
    const QByteArray noPages = PdfInspection::written(empty);

    // Nothing at all, text that isn't a PDF, and a PDF without pages must each give an empty
    // optional and not an exception. The size in the message tells which input was accepted: 0, 16
    // or that of the file without pages.
    for (const QByteArray &input : {QByteArray(), QByteArray("not a pdf at all"), noPages})
        EXPECT_FALSE(PDFFinisher::finish(input, PDFRenderer::a4Size, metadata())) << input.size();
}
