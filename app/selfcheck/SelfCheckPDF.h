#pragma once

#include "app/selfcheck/SelfCheck.h"
#include "app/selfcheck/SelfCheckPdfReader.h"
#include "ui/pdf/PDFRenderer.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

class Business;
class Document;
class PDFView;
class QWidget;

// How the self-check looks at PDFs: it renders documents through the export path and reads
// them back with QtPdf, reads the payment code off page 1, and finds the PDF view a window
// shows; and the Templates tab's family, which watches that tab's live preview.
namespace SelfCheck {

// Page 1 of every render, with a screenshots folder.
inline constexpr QSize pageImageSize {1190, 1684};
// Large enough for the printed payment code's modules to read reliably.
inline constexpr QSize qrReadingSize {1785, 2526};

// Renders the document as an export does and opens the PDF. A render that throws records
// "<label>: the PDF is made" with the error's message, bytes that QtPdf can't open record
// "<label>: the PDF opens"; both answer none. A good render records nothing. With a
// screenshots folder, page 1 goes into it as pageImageName(label) (the folder isn't made
// here; a picture that can't be written is left out).
QCoro::Task<std::optional<SelfCheckPdfReader>> renderPDF(const Document &document,
    const Business &business, QString label, PDFRenderer &renderer = PDFRenderer::shared());
// renderPDF's second half, over bytes already made.
[[nodiscard]] std::optional<SelfCheckPdfReader> openRenderedPDF(
    const QByteArray &bytes, const QString &label);
// "pdf-" and the label lower-cased with every space a "-", then ".png".
[[nodiscard]] QString pageImageName(const QString &label);

// Records "a long invoice runs over pages, numbered": at least two pages, with "Page 1 of P" and
// "Page P of P" in the English PDF's text.
void checkPageNumbers(const QString &text, int pages);

// The text of the first QR code on page 1, or none; a code elsewhere is never read.
[[nodiscard]] std::optional<QString> scanQR(const SelfCheckPdfReader &pdf);

// The first PDFView under the window, depth first, children in their order; or null.
[[nodiscard]] PDFView *pdfView(QWidget *window);

// Whether the view has drawn ink on its pages: enough pixels far from both the backdrop and the
// paper, as text makes. A blank page, or one the view hasn't drawn yet, has none.
[[nodiscard]] bool previewPainted(PDFView *view);

// Whether `line` is printed whole in a PDF's text: followed by a line break or a space, so that
// "Extra line 1" isn't found inside "Extra line 10".
[[nodiscard]] bool hasPrintedLine(const QString &text, const QString &line);

// The printed road of the INV- invoice of "Müller GmbH": its payment code, every design, the
// title, German labels, a long copy over numbered pages (in a scratch context rolled back),
// the credit note, two exports into a scratch folder, dragging out, the editor's preview, the
// Preview window and Document › Export PDF…'s shortcut. Leaves the invoice paid, the template
// settings as found, the editor closed on the Invoices section and no scratch folder.
QCoro::Task<> checkPDFs(Subjects subjects);

// The Templates tab of the shown settings window: its accent colour and what to show, the
// sample invoice in the live preview, and a new preview once the design changes to bold
// through the business record. Leaves the design classic, every other template setting as it
// was.
QCoro::Task<> checkTemplatesTab(QWidget *settingsWindow, Business *business);

} // namespace SelfCheck
