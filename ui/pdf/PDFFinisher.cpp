#include "ui/pdf/PDFFinisher.h"

#include "ui/pdf/ColourGlyphs.h"

#include "core/values/PlainText.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRect>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace {

std::string number(double value)
{
    return QByteArray::number(value, 'f', 3).toStdString();
}

// On one line and without control characters, as the names a document's fields hold.
std::string infoText(const QString &text)
{
    return PlainText::entered(text, PlainText::Lines::asSpaces).toStdString();
}

QSizeF boxSize(const QPDFObjectHandle::Rectangle &box)
{
    return {box.urx - box.llx, box.ury - box.lly};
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

// The labels as a PDF of their own, one page for each page of the document and of its size,
// drawn by Qt's PDF writer: it embeds the part of the face that holds the labels' glyphs,
// whatever the language, so that the finished file needs no font from the reader's system.
QByteArray labelsPDF(const std::vector<QSizeF> &sizes, const QString &pageFormat)
{
    // Device units of a tenth of a point: the writer sets text in whole units, and the
    // label's 7.5 points would come out as 8.
    constexpr double unitsPerPoint = 10.0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(static_cast<int>(72 * unitsPerPoint));
    // The system's sans-serif face, which the page's own system font stack comes to as well.
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(PDFFinisher::labelFontSize);
    const double grey = PDFFinisher::labelGrey;
    const int count = static_cast<int>(sizes.size());
    QPainter painter;
    for (int index = 0; index < count; ++index) {
        const QSizeF size = sizes[static_cast<size_t>(index)];
        writer.setPageLayout(
            QPageLayout(QPageSize(size, QPageSize::Point, {}, QPageSize::ExactMatch),
                QPageLayout::Portrait, QMarginsF()));
        if (index == 0)
            painter.begin(&writer);
        else
            writer.newPage();
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(grey, grey, grey));
        const QString text = PDFFinisher::label(pageFormat, index + 1, count);
        const double width = QFontMetricsF(font, &writer).horizontalAdvance(text);
        // The writer's page may be a fraction of a point off the size asked for; drawLabel()
        // sets the label page's lower right corner on the page's.
        const QRect area = writer.pageLayout().fullRectPixels(writer.resolution());
        painter.drawText(
            QPointF(area.right() + 1 - PDFFinisher::labelRightInset * unitsPerPoint - width,
                area.bottom() + 1 - PDFFinisher::labelBaseline * unitsPerPoint),
            text);
    }
    painter.end();
    return buffer.data();
}

// Qt's writer embeds a subset of the face but names it like the whole face, a name the format
// keeps for complete faces. A subset's name begins with a tag of six capitals and "+"; this
// one is taken from the subset's bytes.
void tagSubsets(std::vector<QPDFPageObjectHelper> &labelPages)
{
    for (QPDFPageObjectHelper &page : labelPages) {
        QPDFObjectHandle fonts = page.getAttribute("/Resources", false).getKey("/Font");
        if (!fonts.isDictionary())
            continue;
        for (auto &[key, font] : fonts.ditems()) {
            if (!font.getKey("/Subtype").isNameAndEquals("/Type0")
                || !font.getKey("/BaseFont").isName())
                continue;
            const std::string name = font.getKey("/BaseFont").getName();
            QPDFObjectHandle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
            QPDFObjectHandle descriptor = descendant.getKey("/FontDescriptor");
            QPDFObjectHandle file = descriptor.getKey("/FontFile2");
            // Pages share their font: tagged on the first.
            if (!file.isStream() || (name.size() > 8 && name[7] == '+'))
                continue;
            const std::shared_ptr<Buffer> data = file.getStreamData(qpdf_dl_generalized);
            const QByteArray hash = QCryptographicHash::hash(
                QByteArrayView(data->getBuffer(), static_cast<qsizetype>(data->getSize())),
                QCryptographicHash::Sha1);
            std::string tagged = "/";
            for (int index = 0; index < 6; ++index)
                tagged += static_cast<char>('A' + static_cast<unsigned char>(hash[index]) % 26);
            tagged += '+' + name.substr(1);
            font.replaceKey("/BaseFont", QPDFObjectHandle::newName(tagged));
            descendant.replaceKey("/BaseFont", QPDFObjectHandle::newName(tagged));
            descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(tagged));
        }
    }
}

// Draws the label page over the page, the label page's lower right corner on the page's.
void drawLabel(QPDF &pdf, QPDFPageObjectHelper &page, QPDFPageObjectHelper &label)
{
    QPDFObjectHandle form = pdf.copyForeignObject(label.getFormXObjectForPage(false));
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    // Pages that share one resource dictionary get a name of their own each.
    int suffix = 1;
    const std::string name = resources.getUniqueResourceName("/PageLabel", suffix);
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
        xobjects = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
    }
    xobjects.replaceKey(name, form);

    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    const QPDFObjectHandle::Rectangle labelBox = label.getMediaBox().getArrayAsRectangle();
    // The printed content may leave the graphics state changed (a flipped matrix, a colour);
    // fence it in so the label starts from the defaults.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    const std::string content = "\nQ\nq\n1 0 0 1 " + number(box.urx - labelBox.urx) + " "
        + number(box.lly - labelBox.lly) + " cm\n" + name + " Do\nQ\n";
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
    ColourGlyphs::show(pdf);

    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(infoText(metadata.title)));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(infoText(metadata.author)));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(infoText(metadata.creator)));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    std::vector<QSizeF> sizes;
    for (QPDFPageObjectHelper &page : pages) {
        setExactSize(page, pageSize);
        sizes.push_back(boxSize(page.getMediaBox().getArrayAsRectangle()));
    }
    // Read until the writer is done: the copied labels' streams are read from there.
    QByteArray labelBytes;
    QPDF labels;
    if (pages.size() > 1) {
        labelBytes = labelsPDF(sizes, metadata.pageFormat);
        labels.setSuppressWarnings(true);
        labels.processMemoryFile(
            "labels", labelBytes.constData(), static_cast<size_t>(labelBytes.size()));
        std::vector<QPDFPageObjectHelper> labelPages = QPDFPageDocumentHelper(labels).getAllPages();
        if (labelPages.size() != pages.size())
            return std::nullopt;
        tagSubsets(labelPages);
        for (size_t index = 0; index < pages.size(); ++index)
            drawLabel(pdf, pages[index], labelPages[index]);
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
