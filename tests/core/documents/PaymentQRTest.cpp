/*
 * Checks the payment texts built for euro transfers and Indian UPI links, and the QR images drawn
 * from them. Tables of rows feed the parameterised tests: a row holds the inputs and the expected
 * text, or no value where the input must be refused. Expected euro texts are put together by one
 * helper, so the line layout is stated in one place. Image tests go full circle, from text to PNG
 * to zxing and back to bytes. The later tests start from an invoice's currency and payee, and then
 * from a stored document.
 */
#include "core/documents/PaymentQR.h"

#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/values/Graphemes.h"
#include "tests/core/documents/DocumentTesting.h"

#include <QImage>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <string>

using namespace PaymentQR;

namespace {

// Table rows print as their name.
using ::PrintTo;

// Grouped as people write it, while the payload must hold the compact form below, so rows using it
// also check that the spaces are removed.
const QString kIBAN = QStringLiteral("DE89 3704 0044 0532 0130 00");
const QString kCompactIBAN = QStringLiteral("DE89370400440532013000");

// Builds the expected text independently of the code under test. The IBAN is fixed, so a row that
// expects a text must pass one that compacts to the same value.
QString epcText(
    const QString &bic, const QString &name, const QString &amount, const QString &reference)
{
    // Empty fields keep their line. The two empty strings after the amount hold the reference at
    // index 10, and the name sits at index 5; the limit tests read both by these positions.
    return QStringList {QStringLiteral("BCD"), QStringLiteral("002"), QStringLiteral("1"),
        QStringLiteral("SCT"), bic, name, kCompactIBAN, amount, QString(), QString(), reference}
        .join(QLatin1Char('\n'));
}

struct EpcRow
{
    const char *name;
    QString payee;
    QString iban;
    QString bic;
    Money amount;
    QString reference;
    // No value means that no payload may be produced, which differs from an empty text.
    std::optional<QString> expected;
};

// Longer than both the 140 characters a euro reference may have and the 80 of a UPI note, so one
// constant tests both cuts.
const QString kLongNumber = QString(200, QLatin1Char('7'));
// "é" as e and a combining accent: two code units, one character.
const QString kDecomposed = QString(QStringLiteral("e\u0301")).repeated(200);

// The bytes zxing reads from the PNG of `text`, once it has checked the image's shape and
// the error correction level M; empty when it reads nothing.
QByteArray decodedQR(const QString &text)
{
    // The scale of 8 pixels a module is what the width check below relies on.
    const std::optional<QByteArray> data = png(text, 8);
    QImage image;
    if (!data || !image.loadFromData(*data, "PNG")) {
        // Records the failure without leaving the test, so the empty return still has to be
        // compared by the caller.
        ADD_FAILURE() << "no image";
        return {};
    }
    // One byte a pixel, as the Lum format given to zxing expects.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(image.width(), image.height());
    // Any remainder would mean that modules were not drawn at a whole 8 pixels.
    EXPECT_EQ(image.width() % 8, 0);
    // The view only points into the image, which must therefore stay alive and unchanged until the
    // read is done. Rows may be padded in memory, so the stride is passed rather than assumed
    // equal to the width.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
        ZXing::ImageFormat::Lum, static_cast<int>(image.bytesPerLine()));
    const ZXing::Result result
        = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    // No failure is recorded here; the callers compare with a text that isn't empty, so an
    // unreadable code fails there.
    if (!result.isValid())
        return {};
    EXPECT_EQ(result.ecLevel(), "M");
    // Copies the bytes out, because the result that holds them ends with this function.
    return QByteArray(reinterpret_cast<const char *>(result.bytes().data()),
        static_cast<qsizetype>(result.bytes().size()));
}

} // namespace

class PaymentQREpc : public ::testing::TestWithParam<EpcRow>
{
};

TEST_P(PaymentQREpc, gives_expected_text)
{
    const EpcRow &row = GetParam();

    // Both sides are optionals: a refused input matches only a row without an expected text, and
    // an unexpected refusal fails as well.
    EXPECT_EQ(epcPayload(row.payee, row.iban, row.bic, row.amount, row.reference), row.expected);
}

// Amounts are in minor units: 123450 becomes EUR1234.50 and 5 becomes EUR0.05, with a point and
// two decimals. A bad BIC only empties its line, whereas a bad IBAN, a blank name, another
// currency or an amount outside 0.01 to 999999999.99 refuses the whole payload. The row names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PaymentQREpc,
    ::testing::Values(
        EpcRow {"eleven_lines", QStringLiteral(" Brell Studio GmbH "), kIBAN,
            QStringLiteral("cobadeff xxx"), Money(123450, QStringLiteral("EUR")),
            QStringLiteral("RE-2025-001"),
            epcText(QStringLiteral("COBADEFFXXX"), QStringLiteral("Brell Studio GmbH"),
                QStringLiteral("EUR1234.50"), QStringLiteral("RE-2025-001"))},
        EpcRow {"invalid_bic_leaves_its_line_empty", QStringLiteral("Brell"), kIBAN,
            QStringLiteral("COBA"), Money(5, QStringLiteral("EUR")), QStringLiteral("R1"),
            epcText({}, QStringLiteral("Brell"), QStringLiteral("EUR0.05"), QStringLiteral("R1"))},
        EpcRow {"empty_bic_and_reference", QStringLiteral("Brell"), kIBAN, {},
            Money(100, QStringLiteral("EUR")), {},
            epcText({}, QStringLiteral("Brell"), QStringLiteral("EUR1.00"), {})},
        EpcRow {"largest_amount", QStringLiteral("Brell"), kIBAN, {},
            Money(99'999'999'999, QStringLiteral("EUR")), QStringLiteral("R"),
            epcText({}, QStringLiteral("Brell"), QStringLiteral("EUR999999999.99"),
                QStringLiteral("R"))},
        EpcRow {"too_large_amount", QStringLiteral("Brell"), kIBAN, {},
            Money(100'000'000'000, QStringLiteral("EUR")), {}, std::nullopt},
        EpcRow {"zero_amount", QStringLiteral("Brell"), kIBAN, {}, Money(0, QStringLiteral("EUR")),
            {}, std::nullopt},
        EpcRow {"negative_amount", QStringLiteral("Brell"), kIBAN, {},
            Money(-100, QStringLiteral("EUR")), {}, std::nullopt},
        EpcRow {"other_currency", QStringLiteral("Brell"), kIBAN, {},
            Money(100, QStringLiteral("USD")), {}, std::nullopt},
        EpcRow {"failed_iban_check", QStringLiteral("Brell"),
            QStringLiteral("DE88370400440532013000"), {}, Money(100, QStringLiteral("EUR")), {},
            std::nullopt},
        EpcRow {"blank_name", QStringLiteral(" \n\t "), kIBAN, {},
            Money(100, QStringLiteral("EUR")), {}, std::nullopt},
        EpcRow {"long_name_and_reference_are_cut", QString(80, QLatin1Char('N')), kIBAN, {},
            Money(100, QStringLiteral("EUR")), kLongNumber,
            epcText({}, QString(70, QLatin1Char('N')), QStringLiteral("EUR1.00"),
                kLongNumber.left(140))},
        // Composed, 200 "é" are 400 bytes: 140 would still be 280, past the 331 of the whole.
        EpcRow {"decomposed_text_is_composed_and_cut_to_the_byte_limit", QStringLiteral("Brell"),
            kIBAN, {}, Money(100, QStringLiteral("EUR")), kDecomposed,
            epcText({}, QStringLiteral("Brell"), QStringLiteral("EUR1.00"),
                QString(138, QChar(0x00E9)))},
        // A line break in free text would otherwise move every following field.
        EpcRow {"line_breaks_and_controls_become_spaces", QStringLiteral("Brell\nStudio\u2028GmbH"),
            kIBAN, {}, Money(100, QStringLiteral("EUR")), QStringLiteral("RE-1\r\nBCD\u0007"),
            epcText({}, QStringLiteral("Brell Studio GmbH"), QStringLiteral("EUR1.00"),
                QStringLiteral("RE-1  BCD "))}),
    [](const auto &info) { return std::string(info.param.name); });

// The name takes its room first and the reference gets what is left of the 263 bytes. For example,
// 70 "ä" use 140 bytes, leaving 123, which hold 61 "ü" of two bytes each. Flags take 8 bytes each,
// so 32 of them use 256, and the 7 left are enough for all of "RE-1".
struct EpcLimitRow
{
    const char *name;
    QString payee;
    QString reference;
    // How many characters of each survive, as whole user-perceived characters.
    qsizetype payeeKept;
    // Can be lower than the limit of 140 for two reasons: the bytes run out, or a character needs
    // several code points. After 35 names of "q" with a dot (105 bytes), 158 bytes remain, enough
    // for 52 references of 3 bytes.
    qsizetype referenceKept;
};

// With an 11-character BIC and the largest amount, the name and the reference share 263 bytes.
const EpcLimitRow kEpcLimitRows[] = {
    {"umlauts_fill_the_name_and_cut_the_reference", QString(70, QChar(0x00E4)),
        QString(140, QChar(0x00FC)), 70, 61},
    {"decomposed_umlauts_are_composed_first", QStringLiteral("a\u0308").repeated(70),
        QStringLiteral("u\u0308").repeated(140), 70, 61},
    // No composed form: two code points a character.
    {"uncomposable_accents_count_as_code_points", QStringLiteral("q\u0307").repeated(80),
        QStringLiteral("x\u0323").repeated(200), 35, 52},
    // Four bytes each: only a name that alone outweighs the room is shortened.
    {"heavy_name_is_shortened_too", QStringLiteral("\U0001F600").repeated(70),
        QStringLiteral("RE-1"), 65, 3},
    {"flags_are_never_split", QStringLiteral("\U0001F1E9\U0001F1EA").repeated(40),
        QStringLiteral("RE-1"), 32, 4},
};

class PaymentQREpcLimits : public ::testing::TestWithParam<EpcLimitRow>
{
};

// Within 331 bytes, 70 and 140 code points, cut at character boundaries, read back intact.
TEST_P(PaymentQREpcLimits, keeps_the_code_within_the_guideline)
{
    const EpcLimitRow &row = GetParam();
    // Together with the largest amount this makes the fixed lines as long as the table assumes: 68
    // bytes with the line breaks, and 331 - 68 = 263.
    const QString bic = QStringLiteral("COBADEFFXXX");

    const std::optional<QString> text
        = epcPayload(row.payee, kIBAN, bic, Money(99'999'999'999, QStringLiteral("EUR")),
            row.reference);

    ASSERT_TRUE(text.has_value());
    // Measured in UTF-8, since that is what the code carries; the length of a QString counts
    // UTF-16 units instead.
    EXPECT_LE(text->toUtf8().size(), 331);
    const QStringList lines = text->split(QLatin1Char('\n'));
    // Must stop the test on failure, as the lines are indexed below. It also shows that neither
    // free text added a line of its own.
    ASSERT_EQ(lines.size(), 11);
    // Composed before splitting, as the payload is, so that "a" with a combining diaeresis is
    // compared as the single "ä".
    const QStringList payee = Graphemes::split(row.payee.normalized(QString::NormalizationForm_C));
    const QStringList reference
        = Graphemes::split(row.reference.normalized(QString::NormalizationForm_C));
    EXPECT_EQ(lines[5], payee.mid(0, row.payeeKept).join(QString()));
    EXPECT_EQ(lines[10], reference.mid(0, row.referenceKept).join(QString()));
    // Counts code points, not UTF-16 units: 65 emoji are 130 units but stay within the limit of
    // 70.
    EXPECT_LE(lines[5].toUcs4().size(), 70);
    EXPECT_LE(lines[10].toUcs4().size(), 140);
    // The fullest texts must still fit into an image that a reader can decode, byte for byte.
    EXPECT_EQ(decodedQR(*text), text->toUtf8());
}

INSTANTIATE_TEST_SUITE_P(Table, PaymentQREpcLimits, ::testing::ValuesIn(kEpcLimitRows),
    [](const auto &info) { return std::string(info.param.name); });

struct UpiRow
{
    const char *name;
    QString upiID;
    QString payee;
    Money amount;
    QString note;
    // The complete link including the order of its parameters, or no value when the input must be
    // refused.
    std::optional<QString> expected;
};

class PaymentQRUpi : public ::testing::TestWithParam<UpiRow>
{
};

TEST_P(PaymentQRUpi, gives_expected_link)
{
    const UpiRow &row = GetParam();

    EXPECT_EQ(upiPayload(row.upiID, row.payee, row.amount, row.note), row.expected);
}

// An "&", "=" or "#" left bare in a name or note would end the parameter early, and a bare "+" may
// be read as a space, so they are percent-encoded. The "@" of the ID stays as it is. A line break
// first becomes a space, so "a\nb" ends up as a%20b. The ID is trimmed, and one without "@" gives
// no link.
INSTANTIATE_TEST_SUITE_P(Table, PaymentQRUpi,
    ::testing::Values(
        UpiRow {"plain_link", QStringLiteral(" brell@okaxis\t"), QStringLiteral(" Brell Studio "),
            Money(123450, QStringLiteral("INR")), QStringLiteral("INV-7"),
            QStringLiteral(
                "upi://pay?pa=brell@okaxis&pn=Brell%20Studio&am=1234.50&cu=INR&tn=INV-7")},
        UpiRow {"plus_and_reserved_characters_are_encoded", QStringLiteral("brell@okaxis"),
            QStringLiteral("A+B & Co"), Money(1, QStringLiteral("INR")), QStringLiteral("a=b#c%d"),
            QStringLiteral("upi://pay?pa=brell@okaxis&pn=A%2BB%20%26%20Co&am=0.01&cu=INR"
                           "&tn=a%3Db%23c%25d")},
        UpiRow {"utf8_and_line_breaks", QStringLiteral("brell@okaxis"),
            QStringLiteral("M\u00fcller"), Money(100, QStringLiteral("INR")),
            QStringLiteral("a\nb"),
            QStringLiteral("upi://pay?pa=brell@okaxis&pn=M%C3%BCller&am=1.00&cu=INR&tn=a%20b")},
        UpiRow {"note_cut_to_80", QStringLiteral("brell@okaxis"), QStringLiteral("B"),
            Money(100, QStringLiteral("INR")), kLongNumber,
            QStringLiteral("upi://pay?pa=brell@okaxis&pn=B&am=1.00&cu=INR&tn=")
                + kLongNumber.left(80)},
        UpiRow {"invalid_id", QStringLiteral("brell"), QStringLiteral("B"),
            Money(100, QStringLiteral("INR")), {}, std::nullopt},
        UpiRow {"zero_amount", QStringLiteral("brell@okaxis"), QStringLiteral("B"),
            Money(0, QStringLiteral("INR")), {}, std::nullopt},
        UpiRow {"other_currency", QStringLiteral("brell@okaxis"), QStringLiteral("B"),
            Money(100, QStringLiteral("EUR")), {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PaymentQR, invoice_code_is_chosen_by_currency_and_payee)
{
    // Set up for both schemes at once, so that the currency alone decides which code comes out.
    Payee payee;
    payee.name = QStringLiteral("Brell Studio");
    payee.iban = kIBAN;
    payee.upiID = QStringLiteral("brell@okaxis");

    const auto euro = invoicePayload(QStringLiteral("EUR"), QStringLiteral("RE-1"), payee, 990);
    const auto rupee = invoicePayload(QStringLiteral("INR"), QStringLiteral("RE-1"), payee, 990);

    EXPECT_EQ(euro,
        epcText(
            {}, QStringLiteral("Brell Studio"), QStringLiteral("EUR9.90"), QStringLiteral("RE-1")));
    EXPECT_EQ(rupee,
        QStringLiteral("upi://pay?pa=brell@okaxis&pn=Brell%20Studio&am=9.90&cu=INR&tn=RE-1"));
    // A payee with both accounts still gets no code for a currency that neither scheme covers.
    EXPECT_EQ(invoicePayload(QStringLiteral("USD"), {}, payee, 990), std::nullopt);
    // The currency code is matched exactly, including its case.
    EXPECT_EQ(invoicePayload(QStringLiteral("eur"), {}, payee, 990), std::nullopt);

    // A set account holder takes the place of the business name in the payload.
    payee.accountHolder = QStringLiteral("Jo Brell");
    EXPECT_EQ(invoicePayload(QStringLiteral("EUR"), QStringLiteral("RE-1"), payee, 990),
        epcText({}, QStringLiteral("Jo Brell"), QStringLiteral("EUR9.90"), QStringLiteral("RE-1")));
    // Only spaces still count as set, and then trim to no payee at all.
    payee.accountHolder = QStringLiteral("   ");
    EXPECT_EQ(
        invoicePayload(QStringLiteral("EUR"), QStringLiteral("RE-1"), payee, 990), std::nullopt);
}

TEST(PaymentQR, stored_invoice_uses_its_total_unless_an_amount_is_given)
{
    // Owns the context in which the objects below are created, so it has to outlive them.
    DocumentStore store;
    Context *context = store.context();
    Business *business = context->insertNew<Business>();
    business->setName(QStringLiteral("Brell Studio"));
    business->setIban(kIBAN);
    Document *document = context->insertNew<Document>();
    document->setCurrencyCode(QStringLiteral("EUR"));
    document->setNumber(QStringLiteral("RE-9"));
    LineItem *line = context->insertNew<LineItem>();
    // 1.5 units at 10.00 make 15.00, and 19% VAT adds 2.85, which gives the 17.85 expected below.
    line->setQuantityThousandths(1500);
    line->setUnitPriceMinorUnits(1000);
    line->setVatBasisPoints(1900);
    line->setDocument(document);
    // The amount is the one field that differs between the checks of this test.
    auto epc = [](const char *amount) {
        return epcText({}, QStringLiteral("Brell Studio"), QString::fromLatin1(amount),
            QStringLiteral("RE-9"));
    };

    EXPECT_EQ(payload(*document, *business), epc("EUR17.85"));
    // A given amount replaces the total, for instance to ask for 5.00 of the 17.85.
    EXPECT_EQ(payload(*document, *business, 500), epc("EUR5.00"));
    document->setKindRaw(1); // quote
    // Currency, payee and total are unchanged here, so the refusal comes from the kind alone.
    EXPECT_EQ(payload(*document, *business), std::nullopt);
    document->setKindRaw(3); // recurring template
    EXPECT_EQ(payload(*document, *business), std::nullopt);
    document->setKindRaw(42); // unknown kinds count as invoices
    EXPECT_EQ(payload(*document, *business), epc("EUR17.85"));
}

struct ImageRow
{
    const char *name;
    QString text;
};

class PaymentQRImage : public ::testing::TestWithParam<ImageRow>
{
};

// Tests the drawing on its own: the texts are written out in the table and don't pass through the
// payload functions.
TEST_P(PaymentQRImage, decodes_back_to_the_same_bytes)
{
    const QString &text = GetParam().text;

    // Compared as UTF-8 bytes, so a code that stored umlauts in another encoding would fail.
    EXPECT_EQ(decodedQR(text), text.toUtf8());
}

// Covers plain ASCII, two-byte characters with a reference at its full 140, and a link whose
// percent signs must come back untouched.
INSTANTIATE_TEST_SUITE_P(Table, PaymentQRImage,
    ::testing::Values(
        ImageRow {"epc",
            epcText(QStringLiteral("COBADEFFXXX"), QStringLiteral("Brell Studio GmbH"),
                QStringLiteral("EUR1234.50"), QStringLiteral("RE-2025-001"))},
        ImageRow {"epc_with_utf8_and_longest_reference",
            epcText({}, QStringLiteral("M\u00fcller & S\u00f6hne \u00e9\u00e8"),
                QStringLiteral("EUR0.05"), QString(140, QLatin1Char('9')))},
        ImageRow {
            "upi", QStringLiteral("upi://pay?pa=brell@okaxis&pn=A%2BB&am=1.00&cu=INR&tn=INV-7")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PaymentQR, image_scales_by_the_factor_and_refuses_unusable_scales)
{
    const QString text = QStringLiteral("BCD");

    // Gives the width in modules, against which the larger image is measured; its own size need
    // not be written down here.
    const auto one = png(text, 1);
    const auto eight = png(text, 8);

    // Both optionals are dereferenced below, so the test has to stop if either is empty.
    ASSERT_TRUE(one && eight);
    QImage small;
    QImage large;
    ASSERT_TRUE(small.loadFromData(*one) && large.loadFromData(*eight));
    EXPECT_EQ(large.width(), small.width() * 8);
    EXPECT_EQ(png(text, 0), std::nullopt);
    EXPECT_EQ(png(text, -2), std::nullopt);
    // NaN compares false with everything, so a plain test for "zero or less" would not catch it.
    EXPECT_EQ(png(text, std::nan("")), std::nullopt);
    // Positive and finite, but far too large for an image.
    EXPECT_EQ(png(text, 1e9), std::nullopt);
}
