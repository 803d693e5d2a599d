/*
 * Answers questions about a finished PDF in two ways. For page sizes, text and word positions, the
 * bytes go through a temporary file into QPdfDocument, and positions come from finding a string in
 * the page's text and selecting that range of characters. For metadata, images, fonts and the full
 * check, qpdf parses the bytes in memory and its object tree is walked. No state outlasts a call:
 * the bytes are opened afresh each time, so several questions about one PDF parse it several
 * times.
 */
#include "PdfInspection.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <memory>
#include <set>

namespace {

// QPdfDocument reads files synchronously; from a device it loads in the background.
struct OpenedPdf
{
    QTemporaryFile file;
    // Declared after the file so that it is destroyed first, while the file it reads still exists.
    QPdfDocument document {nullptr};

    explicit OpenedPdf(const QByteArray &pdf)
    {
        if (file.open()) {
            file.write(pdf);
            // The document opens the file by name, so bytes still in this object's write buffer
            // would be missing from what it reads.
            file.flush();
            document.load(file.fileName());
        }
    }
};

struct IgnoreContent : QPDFObjectHandle::ParserCallbacks
{
    void handleObject(QPDFObjectHandle) override { }
    void handleEOF() override { }
};

bool hasFontFile(QPDFObjectHandle font)
{
    // A composite font keeps its face in its one descendant; a Type 3 font draws its glyphs.
    if (font.getKey("/Subtype").isNameAndEquals("/Type3"))
        return true;
    if (font.getKey("/Subtype").isNameAndEquals("/Type0"))
        font = font.getKey("/DescendantFonts").getArrayItem(0);
    // A missing key reads as a null object, so a font without a descriptor counts as one without a
    // file.
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    return descriptor.isDictionary()
        && (descriptor.getKey("/FontFile").isStream() || descriptor.getKey("/FontFile2").isStream()
            || descriptor.getKey("/FontFile3").isStream());
}

// Calls `use` with every font of the resources and of the forms they hold.
void forEachFont(QPDFObjectHandle resources, std::set<QPDFObjGen> &seen,
    const std::function<void(QPDFObjectHandle)> &use)
{
    // Ends the recursion for a form that has no resources of its own.
    if (!resources.isDictionary())
        return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (fonts.isDictionary()) {
        for (auto &[name, font] : fonts.ditems())
            use(font);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary())
        return;
    for (auto &[name, xobject] : xobjects.ditems()) {
        if (!xobject.isStream() || !xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
            continue;
        // A form shared by pages, or one that holds itself, is entered only once; without this a
        // cycle would never end. Fonts are not tracked: if two pages name font F and both draw a
        // form using G, F is reported twice and G once.
        if (seen.insert(xobject.getObjGen()).second)
            forEachFont(xobject.getDict().getKey("/Resources"), seen, use);
    }
}

// The base font names of the fonts the pages use for which `select` holds.
QStringList selectedFontNames(
    const QByteArray &pdf, const std::function<bool(QPDFObjectHandle)> &select)
{
    QPDF reader;
    reader.setSuppressWarnings(true);
    // qpdf reads from this buffer without copying it, so the bytes must outlive the reader.
    reader.processMemoryFile("pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
    std::set<QPDFObjGen> seen;
    QStringList found;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(reader).getAllPages()) {
        // Resources may be inherited from the page tree, which a plain lookup in the page's
        // dictionary would miss.
        forEachFont(page.getAttribute("/Resources", false), seen, [&](QPDFObjectHandle font) {
            if (select(font))
                found << QString::fromStdString(font.getKey("/BaseFont").getName()).mid(1);
        });
    }
    return found;
}

} // namespace

namespace PdfInspection {

std::vector<QSizeF> pageSizes(const QByteArray &pdf)
{
    OpenedPdf opened(pdf);
    std::vector<QSizeF> sizes;
    for (int page = 0; page < opened.document.pageCount(); ++page)
        sizes.push_back(opened.document.pagePointSize(page));
    return sizes;
}

QString pageText(const QByteArray &pdf, int page)
{
    OpenedPdf opened(pdf);
    return opened.document.getAllText(page).text();
}

std::optional<QRectF> textBounds(const QByteArray &pdf, int page, const QString &text)
{
    OpenedPdf opened(pdf);
    const QString all = opened.document.getAllText(page).text();
    const qsizetype start = all.indexOf(text);
    if (start < 0)
        return std::nullopt;
    // The rectangle encloses the whole selection, so text broken over two lines gives one as tall
    // as both.
    const QPdfSelection selection = opened.document.getSelectionAtIndex(
        page, static_cast<int>(start), static_cast<int>(text.size()));
    return selection.boundingRectangle();
}

std::vector<QRectF> wordBounds(const QByteArray &pdf, int page, const QStringList &words)
{
    // One capture group for each word: "28" and "Sept." become (28)\s+(Sept\.). Escaping also
    // keeps a word's own parentheses from adding groups, which would shift the numbers used below.
    QStringList patterns;
    for (const QString &word : words)
        patterns << u'(' + QRegularExpression::escape(word) + u')';
    const QRegularExpression pattern(patterns.join(QStringLiteral("\\s+")));
    OpenedPdf opened(pdf);
    const QRegularExpressionMatch match = pattern.match(opened.document.getAllText(page).text());
    std::vector<QRectF> bounds;
    if (!match.hasMatch())
        return bounds;
    // Group 0 is the whole match, so the words start at 1.
    for (int word = 1; word <= match.lastCapturedIndex(); ++word) {
        bounds.push_back(opened.document
                             .getSelectionAtIndex(page, static_cast<int>(match.capturedStart(word)),
                                 static_cast<int>(match.capturedLength(word)))
                             .boundingRectangle());
    }
    return bounds;
}

QString infoEntry(const QByteArray &pdf, const char *key)
{
    QPDF reader;
    reader.setSuppressWarnings(true);
    reader.processMemoryFile("pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFObjectHandle value = reader.getTrailer().getKey("/Info").getKey(key);
    if (!value.isString())
        return QString();
    return QString::fromStdString(value.getUTF8Value());
}

QByteArray written(QPDF &pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // Copies the bytes, since the buffer is released when this function returns.
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
        static_cast<qsizetype>(buffer->getSize()));
}

std::vector<QSize> imageSizes(const QByteArray &pdf)
{
    QPDF reader;
    reader.setSuppressWarnings(true);
    reader.processMemoryFile("pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
    std::vector<QSize> sizes;
    // Goes through the file's objects, not its pages, so an image with a soft mask adds two sizes:
    // its own and the mask's.
    for (QPDFObjectHandle object : reader.getAllObjects()) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dictionary = object.getDict();
        if (dictionary.getKey("/Subtype").isNameAndEquals("/Image")) {
            sizes.emplace_back(dictionary.getKey("/Width").getIntValueAsInt(),
                dictionary.getKey("/Height").getIntValueAsInt());
        }
    }
    return sizes;
}

QStringList fontNames(const QByteArray &pdf)
{
    return selectedFontNames(pdf, [](QPDFObjectHandle) { return true; });
}

QStringList fontsWithoutFile(const QByteArray &pdf)
{
    return selectedFontNames(pdf, [](QPDFObjectHandle font) { return !hasFontFile(font); });
}

QStringList problems(const QByteArray &pdf)
{
    QStringList found;
    try {
        QPDF reader;
        // Only keeps warnings from being printed; they are still collected for the loop below.
        reader.setSuppressWarnings(true);
        reader.processMemoryFile("pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
        IgnoreContent ignore;
        // Writing the file does not parse page content, so syntax errors there need this separate
        // pass.
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(reader).getAllPages())
            page.parseContents(&ignore);
        QPDFWriter writer(reader);
        Pl_Discard discard;
        writer.setOutputPipeline(&discard);
        // Decodes lossy filters such as JPEG too, which the default level leaves untouched.
        writer.setDecodeLevel(qpdf_dl_all);
        writer.write();
        // Read after the write, because decoding adds warnings of its own.
        for (const QPDFExc &warning : reader.getWarnings())
            found << QString::fromStdString(warning.what());
    } catch (const std::exception &error) {
        // An exception skips the loop above, so its message is then the only entry.
        found << QString::fromUtf8(error.what());
    }
    return found;
}

} // namespace PdfInspection
