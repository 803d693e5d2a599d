#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPDF;

// Reads produced PDFs back for tests: geometry and text through QtPdf (an
// independent reader), structure and metadata through qpdf.
namespace PdfInspection {

std::vector<QSizeF> pageSizes(const QByteArray &pdf);
QString pageText(const QByteArray &pdf, int page);
// Bounds of the first occurrence of text on the page, in points from the
// page's top-left corner.
std::optional<QRectF> textBounds(const QByteArray &pdf, int page, const QString &text);
// Bounds of each of the words where the page's text first holds them in this order with
// nothing but white space (a line break among it) between them; empty when it never does.
std::vector<QRectF> wordBounds(const QByteArray &pdf, int page, const QStringList &words);

QString infoEntry(const QByteArray &pdf, const char *key);
// Pixel sizes of the images the file holds.
std::vector<QSize> imageSizes(const QByteArray &pdf);

// The names of the fonts the pages use, inside their forms too; of those that carry no font
// file, so that a reader has to find the face elsewhere.
QStringList fontNames(const QByteArray &pdf);
QStringList fontsWithoutFile(const QByteArray &pdf);

// The file `pdf` makes, as QPDFWriter writes it by default; for tests that build their input.
QByteArray written(QPDF &pdf);

// What a full check of the file finds: reopened, every stream decoded, every
// page's content parsed; empty when there is nothing to complain about.
QStringList problems(const QByteArray &pdf);

} // namespace PdfInspection
