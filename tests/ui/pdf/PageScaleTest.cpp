#include "ui/pdf/PDFExport.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include "core/documents/PaymentQR.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/ReminderLevel.h"
#include "core/print/PrintedDocument.h"
#include "core/print/TemplateSettings.h"
#include "tests/core/print/PrintTesting.h"
#include "ui/pdf/PDFPreviewImage.h"

#include <QImage>
#include <QStringList>
#include <QUuid>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

// Every document language and design prints at the same full scale: nothing on the page may be
// wider than the printable area, or the engine shrinks the whole page to fit, with smaller text
// and a payment code too small to read. Measured as a reader sees it: a word's width in the
// printed PDF, and the payment code read back from the page picture that sample renders draw.
namespace {

constexpr auto kSellerWord = "Northwind";
// The size of the page pictures the sample renders write.
constexpr QSize kPictureBox {1190, 1684};
// Taller than any glyph box of the meta block's one line, lower than two lines'.
constexpr double kOneLine = 16.0;

// A business and a client in Berlin, and the documents the tests print for them.
class ScaleFixture
{
protected:
    ScaleFixture()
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

        client = store.insert<Client>();
        client->setName(QStringLiteral("Müller Kommunikationsdesign GmbH"));
        client->setAddressLine(QStringLiteral("Hohe Straße 52"));
        client->setPostalCode(QStringLiteral("50667"));
        client->setCity(QStringLiteral("Köln"));
        client->setCountryCode(QStringLiteral("DE"));
        client->setNumber(QStringLiteral("KD-2026-00417"));
    }

    void setDesign(TemplateDesign design)
    {
        TemplateSettings settings = TemplateSettings::read(store.business());
        settings.design = design;
        TemplateSettings::write(store.business(), settings);
    }

    // A document with the longest dates of every language in its meta block: for an invoice
    // a service period from late September to late November.
    Document *document(DocumentKind kind, DocumentLanguage language, bool withPeriod)
    {
        auto *document = store.insert<Document>();
        document->setKind(kind);
        document->setLanguage(language);
        document->setNumber(QStringLiteral("RE-2026-00042"));
        document->setCurrencyCode(QStringLiteral("EUR"));
        document->setClient(client);
        document->setIssueDate(PrintStore::day(2026, 11, 28));
        document->setDueDate(PrintStore::day(2026, 12, 12));
        document->setPaymentTermsDays(14);
        if (kind == DocumentKind::quote)
            document->setValidUntil(PrintStore::day(2026, 12, 28));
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

    Document *invoice(DocumentLanguage language, bool withPeriod)
    {
        return document(DocumentKind::invoice, language, withPeriod);
    }

    QByteArray render(const PrintedDocument &printed)
    {
        auto outcome
            = PdfTesting::await(PDFExport::render(printed, store.business().name(), renderer()));
        EXPECT_TRUE(outcome.value) << outcome.failure.toStdString();
        return outcome.value.value_or(QByteArray());
    }

    QByteArray render(const Document &document)
    {
        return render(
            PrintedDocument(document, store.business(), std::nullopt, PrintStore::berlin()));
    }

    QByteArray renderReminder(const Document &invoice, ReminderLevel level)
    {
        return render(PrintedDocument::reminder(invoice, level, 500, PrintStore::day(2026, 12, 28),
            PrintStore::day(2027, 1, 11), store.business(), std::nullopt, PrintStore::berlin()));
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

class PageScale : public ScaleFixture, public ::testing::TestWithParam<TemplateDesign>
{
protected:
    PageScale() { setDesign(GetParam()); }
};

// Every design in one test: one renderer, one web engine process for all of them.
class PageScaleAll : public ScaleFixture, public ::testing::Test
{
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

TEST_F(PageScaleAll, every_document_kind_and_reminder_level_prints_at_full_size)
{
    // The reminders' one-word titles are the longest ("Betalingsherinnering"): they must not
    // make the page wider than the paper beside the buyer's block. At full size the word
    // measures the same to the last digit; a page shrunk to 99 % has to show.
    for (TemplateDesign design : allTemplateDesigns) {
        SCOPED_TRACE(rawValue(design).toStdString());
        setDesign(design);
        const double fullWidth = wordWidth(render(*invoice(DocumentLanguage::english, false)));
        ASSERT_GT(fullWidth, 0.0);

        for (DocumentLanguage language : allDocumentLanguages) {
            SCOPED_TRACE(rawValue(language).toStdString());
            Document *source = invoice(language, true);
            source->setUuid(QUuid::createUuid());
            Document *creditNote = document(DocumentKind::creditNote, language, false);
            creditNote->setSourceDocumentID(source->uuid());
            const std::pair<const char *, QByteArray> pdfs[] = {
                {"invoice", render(*source)},
                {"quote", render(*document(DocumentKind::quote, language, true))},
                {"credit note", render(*creditNote)},
                {"first reminder", renderReminder(*source, ReminderLevel::first)},
                {"second reminder", renderReminder(*source, ReminderLevel::second)},
                {"final reminder", renderReminder(*source, ReminderLevel::final)},
            };
            for (const auto &[kind, pdf] : pdfs)
                EXPECT_NEAR(wordWidth(pdf) / fullWidth, 1.0, 0.002) << kind;
        }
    }
}

TEST_F(PageScaleAll, long_client_names_leave_the_number_and_dates_whole)
{
    struct Name
    {
        const char *name;
        QString text;
    };
    const Name names[] = {
        {"one_word_of_40", QStringLiteral("Rechtsschutzversicherungsgesellschaften1")},
        {"words_60",
            QStringLiteral("Sociedad Cooperativa de Servicios Editoriales y Gráficos Sur")},
        {"words_70",
            QStringLiteral(
                "Distribuciones y Representaciones Comerciales del Mediterráneo Sur, SL")},
        {"words_80",
            QStringLiteral("International Association of Independent Architecture and Interior "
                           "Design Studio")},
    };
    const qsizetype lengths[] = {40, 60, 70, 80};
    for (size_t index = 0; index < std::size(names); ++index)
        ASSERT_EQ(names[index].text.size(), lengths[index]) << names[index].name;

    for (TemplateDesign design : allTemplateDesigns) {
        SCOPED_TRACE(rawValue(design).toStdString());
        setDesign(design);
        for (const Name &name : names) {
            for (DocumentLanguage language :
                {DocumentLanguage::spanish, DocumentLanguage::english}) {
                SCOPED_TRACE(std::string(name.name) + " " + rawValue(language).toStdString());
                client->setName(name.text);
                const Document &document = *invoice(language, true);
                const PrintedDocument printed(
                    document, store.business(), std::nullopt, PrintStore::berlin());

                const QByteArray pdf = render(printed);

                EXPECT_TRUE(PdfInspection::pageText(pdf, 0).contains(document.number()));
                for (const PrintedDocument::Row &row : printed.meta) {
                    SCOPED_TRACE(row.value.toStdString());
                    const QStringList words = row.value.split(u' ');
                    const std::vector<QRectF> bounds = PdfInspection::wordBounds(pdf, 0, words);
                    ASSERT_EQ(bounds.size(), static_cast<size_t>(words.size()))
                        << PdfInspection::pageText(pdf, 0).toStdString();
                    // No word spans two lines; a period's two dates each keep to one line.
                    const qsizetype dash = words.indexOf(QStringLiteral("\u2013"));
                    for (qsizetype word = 0; word < words.size(); ++word) {
                        EXPECT_LT(bounds[word].height(), kOneLine) << words[word].toStdString();
                        const qsizetype first = dash < 0 || word <= dash ? 0 : dash + 1;
                        if (dash >= 0) {
                            EXPECT_NEAR(
                                bounds[word].center().y(), bounds[first].center().y(), kOneLine / 4)
                                << words[word].toStdString();
                        }
                    }
                }
            }
        }
    }
}
