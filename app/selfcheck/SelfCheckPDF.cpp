#include "app/selfcheck/SelfCheckPDF.h"

#include "app/selfcheck/Accessibility.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/print/TemplateSettings.h"
#include "ui/pdf/PDFExport.h"
#include "ui/views/pdf/PDFView.h"

#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QPointer>
#include <QWidget>

#include <ZXing/ReadBarcode.h>

#include <chrono>

namespace SelfCheck {

namespace {

// Each wait for the Templates preview: a render of the sample, twice over on a slow machine.
constexpr std::chrono::milliseconds templatePreviewWait {std::chrono::seconds(8)};

PDFView *firstPDFView(QObject *parent)
{
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        if (auto *view = qobject_cast<PDFView *>(child))
            return view;
        if (PDFView *found = firstPDFView(child))
            return found;
    }
    return nullptr;
}

QPdfDocument *templatePreviewDocument(QWidget *window)
{
    const PDFView *view = window ? pdfView(window) : nullptr;
    return view ? view->document() : nullptr;
}

bool templatePreviewHasPages(QWidget *window)
{
    const QPdfDocument *document = templatePreviewDocument(window);
    return document && document->status() == QPdfDocument::Status::Ready
        && document->pageCount() > 0;
}

} // namespace

QCoro::Task<std::optional<SelfCheckPdfReader>> renderPDF(
    const Document &document, const Business &business, QString label, PDFRenderer &renderer)
{
    QByteArray bytes;
    try {
        bytes = co_await PDFExport::render(document, business, renderer);
    } catch (const PDFRenderer::Failure &failure) {
        check(label + QStringLiteral(": the PDF is made"), false, failure.message());
        co_return std::nullopt;
    } catch (const std::exception &error) {
        check(label + QStringLiteral(": the PDF is made"), false, QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    co_return openRenderedPDF(bytes, label);
}

std::optional<SelfCheckPdfReader> openRenderedPDF(const QByteArray &bytes, const QString &label)
{
    SelfCheckPdfReader pdf(bytes);
    if (!pdf.isOpen()) {
        check(label + QStringLiteral(": the PDF opens"), false, QString());
        return std::nullopt;
    }
    if (const QString folder = screenshotsFolder(); !folder.isEmpty()) {
        const QImage page = pdf.pageImage(0, pageImageSize);
        if (!page.isNull())
            (void)page.save(QDir(folder).filePath(pageImageName(label)), "PNG");
    }
    return pdf;
}

QString pageImageName(const QString &label)
{
    return QStringLiteral("pdf-") + label.toLower().replace(u' ', u'-') + QStringLiteral(".png");
}

std::optional<QString> scanQR(const SelfCheckPdfReader &pdf)
{
    const QImage page = pdf.pageImage(0, qrReadingSize).convertToFormat(QImage::Format_Grayscale8);
    if (page.isNull())
        return std::nullopt;
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(),
        ZXing::ImageFormat::Lum, static_cast<int>(page.bytesPerLine()));
    // The app's codes carry UTF-8 without saying so; a guess could misread a payee's accents.
    const ZXing::Result result = ZXing::ReadBarcode(view,
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setCharacterSet("UTF-8"));
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

PDFView *pdfView(QWidget *window)
{
    return window ? firstPDFView(window) : nullptr;
}

QCoro::Task<> checkTemplatesTab(QWidget *settingsWindow, Business *business)
{
    if (!settingsWindow || !business)
        co_return;
    const QPointer<QWidget> window = settingsWindow;
    const QStringList texts = Accessibility::texts(window);
    expectContains(texts, QStringLiteral("Accent color"),
        QStringLiteral("Templates has the accent color"));
    expectContains(texts, QStringLiteral("Payment QR code"), QStringLiteral("and what to show"));

    const bool previewed = co_await waitUntil(
        [&window] { return templatePreviewHasPages(window); }, templatePreviewWait);
    check(QStringLiteral("Templates previews a sample invoice"), previewed,
        QStringLiteral("no preview"));

    // Only a new document object counts as a redraw: the view keeps its document for equal
    // bytes, and a freed document's address may come back for a new one.
    const QPointer<QPdfDocument> first = templatePreviewDocument(window);
    const QString firstText = first ? SelfCheckPdfReader::text(*first) : QString();
    expectContains({firstText}, QStringLiteral("Acme Inc."),
        QStringLiteral("the sample has its client"));

    TemplateSettings settings = TemplateSettings::read(*business);
    settings.design = TemplateDesign::bold;
    TemplateSettings::write(*business, settings);
    const bool redrawn = co_await waitUntil(
        [&window, &first] {
            const QPdfDocument *now = templatePreviewDocument(window);
            return now && now != first.data();
        },
        templatePreviewWait);
    check(QStringLiteral("changing the design redraws the preview"), redrawn, QString());
    snapshot(window, QStringLiteral("settings-templates"));

    settings.design = TemplateDesign::classic;
    TemplateSettings::write(*business, settings);
}

} // namespace SelfCheck
