#include "ui/pdf/PDFExport.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include "core/documents/PaymentQR.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/print/PrintedDocument.h"
#include "core/print/TemplateSettings.h"
#include "tests/core/print/PrintTesting.h"
#include "ui/pdf/PDFPreviewImage.h"

#include <QImage>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

// Every document language and design prints at the same full scale: nothing on the page may be
// wider than the printable area, or the engine shrinks the whole page to fit, with smaller text
// and a payment code too small to read. Measured as a reader sees it: a word's width in the
// printed PDF, and the payment code read back from the page picture that sample renders draw.
namespace {

constexpr auto kSellerWord = "Northwind";
// The size of the page pictures the sample renders write.
constexpr QSize kPictureBox {1190, 1684};

class PageScale : public ::testing::TestWithParam<TemplateDesign>
{
protected:
    PageScale()
    {
        Business &business = store.business();
        business.setName(QStringLiteral("Northwind Studio"));
        business.setAddressLine(QStringLiteral("Torstraße 118"));
        business.setPostalCode(QStringLiteral("10119"));
        business.setCity(QStringLiteral("Berlin"));
        business.setCountryCode(QStringLiteral("DE"));
        business.setCurrencyCode(QStringLiteral("EUR"));
        business.setEmail(QStringLiteral("hello@northwind-studio.example"));
        business.setVatID(QStringLiteral("DE123456789"));
        business.setIban(QStringLiteral("DE89370400440532013000"));
        business.setBic(QStringLiteral("DEUTDEFF"));
        TemplateSettings settings = TemplateSettings::read(business);
        settings.design = GetParam();
        TemplateSettings::write(business, settings);

        client = store.insert<Client>();
        client->setName(QStringLiteral("Müller Kommunikationsdesign GmbH"));
        client->setAddressLine(QStringLiteral("Hohe Straße 52"));
        client->setPostalCode(QStringLiteral("50667"));
        client->setCity(QStringLiteral("Köln"));
        client->setCountryCode(QStringLiteral("DE"));
        client->setNumber(QStringLiteral("KD-2026-00417"));
    }

    // An invoice with the longest dates of every language in its meta block: a service
    // period from late September to late November.
    Document *invoice(DocumentLanguage language, bool withPeriod)
    {
        auto *document = store.insert<Document>();
        document->setKind(DocumentKind::invoice);
        document->setLanguage(language);
        document->setNumber(QStringLiteral("RE-2026-00042"));
        document->setCurrencyCode(QStringLiteral("EUR"));
        document->setClient(client);
        document->setIssueDate(PrintStore::day(2026, 11, 28));
        document->setDueDate(PrintStore::day(2026, 12, 12));
        document->setPaymentTermsDays(14);
        if (withPeriod) {
            document->setDeliveryKind(DeliveryKind::servicePeriod);
            document->setDeliveryStart(PrintStore::day(2026, 9, 28));
            document->setDeliveryEnd(PrintStore::day(2026, 11, 28));
        }
        auto *line = store.insert<LineItem>();
        line->setTitle(QStringLiteral("Brand workshop"));
        line->setQuantityThousandths(2500);
        line->setUnitPriceMinorUnits(80000);
        line->setVatBasisPoints(1900);
        line->setDocument(document);
        return document;
    }

    QByteArray render(const Document &document)
    {
        const PrintedDocument printed(
            document, store.business(), std::nullopt, PrintStore::berlin());
        auto outcome = PdfTesting::await(
            PDFExport::render(printed, store.business().name(), renderer()));
        EXPECT_TRUE(outcome.value) << outcome.failure.toStdString();
        return outcome.value.value_or(QByteArray());
    }

    static double wordWidth(const QByteArray &pdf)
    {
        const std::optional<QRectF> bounds
            = PdfInspection::textBounds(pdf, 0, QString::fromLatin1(kSellerWord));
        return bounds ? bounds->width() : 0.0;
    }

    // The text of the payment code read off the first page's picture; empty when none is read.
    static QString paymentCodeOnPicture(const QByteArray &pdf)
    {
        const std::optional<QByteArray> png = PDFPreviewImage::Pages(pdf).png(0, kPictureBox);
        QImage picture;
        if (!png || !picture.loadFromData(*png, "PNG"))
            return {};
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(),
            ZXing::ImageFormat::Lum, static_cast<int>(picture.bytesPerLine()));
        const ZXing::Result result = ZXing::ReadBarcode(view,
            ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setCharacterSet("UTF-8"));
        return result.isValid() ? QString::fromStdString(result.text()) : QString();
    }

    static PDFRenderer &renderer()
    {
        static PDFRenderer instance;
        return instance;
    }

    PrintStore store;
    Client *client = nullptr;
};

} // namespace

TEST_P(PageScale, every_language_prints_at_full_size_with_a_readable_payment_code)
{
    // Nothing on this page comes near the page's width: its scale is the full one.
    const double fullWidth = wordWidth(render(*invoice(DocumentLanguage::english, false)));
    ASSERT_GT(fullWidth, 0.0);

    for (DocumentLanguage language : allDocumentLanguages) {
        SCOPED_TRACE(rawValue(language).toStdString());
        const Document &document = *invoice(language, true);

        const QByteArray pdf = render(document);

        EXPECT_NEAR(wordWidth(pdf) / fullWidth, 1.0, 0.01);
        const std::optional<QString> payload
            = PaymentQR::payload(document, store.business(), std::nullopt);
        ASSERT_TRUE(payload);
        EXPECT_EQ(paymentCodeOnPicture(pdf), *payload);
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, PageScale, ::testing::ValuesIn(allTemplateDesigns),
    [](const auto &info) { return rawValue(info.param).toStdString(); });
