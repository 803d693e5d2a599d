/*
 * Checks the sample invoice that makeSample builds and the logo that goes with it. Two
 * parameterised suites drive the builder from tables: one varies the number of lines, the other
 * the German or English variant. Plain tests then cover a store that already has a tax rate,
 * repeated calls and the logo's pixels. The tests call the builder or a logo function first and
 * then read the result back, with ASSERT where a null pointer, a wrong count or an unreadable
 * image would make the later steps meaningless.
 */
#include "app/sample/SampleLogo.h"
#include "app/sample/SampleRendering.h"

#include "core/documents/DocumentFigures.h"
#include "core/model/ContactPerson.h"
#include "core/model/Discount.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/values/TaxLabel.h"
#include "tests/app/sample/SampleTesting.h"

#include <QImage>

using SampleRendering::Variant;

namespace {

// One run of the line-count test. The name becomes part of the GoogleTest test name, so it must be
// unique in the table and hold only letters, digits and underscores, hence "forty_five" and not
// "forty-five".
struct LinesRow
{
    const char *name;
    int lines;
};

const LinesRow linesRows[] = {
    {"one", 1},
    {"three", 3},
    {"forty_five", 45},
};

struct ExpectedLine
{
    // Thousandths of a unit, so 2500 stands for 2.5.
    int64_t quantity;
    // Minor units of the currency, so 80000 is 800.00 euros in the German variant.
    int64_t price;
    // Basis points, so 1900 is 19 % and 700 is 7 %.
    int32_t rate;
    QString details;
};

// What the builder puts on a line, by the line's title.
ExpectedLine expectedLine(const QString &title)
{
    // Titles are matched without the "> " that printedTitles puts before a sub-line, because the
    // caller passes the line's own title.
    if (title == u"Brand workshop")
        return {2500, 80000, 1900, QStringLiteral("Two half-day sessions with the founding team")};
    if (title == u"Workshop preparation")
        return {1000, 15000, 1900, {}};
    if (title == u"Logo design")
        return {
            1000, 125050, 1900, QStringLiteral("- Three concepts\n- **Two** rounds of changes")};
    // Any title not matched above is taken for a design iteration. Only number 2 has the reduced
    // rate; iterations 3 and up go back to 1900.
    return {1000, 9000, title == u"Design iteration 2" ? 700 : 1900, {}};
}

// GoogleTest makes a new fixture object for each row, so each row gets a SampleStore of its own
// and no sample carries over from the row before.
class SampleLines : public ::testing::TestWithParam<LinesRow>, public SampleStore
{
};

} // namespace

TEST_P(SampleLines, gives_the_workshop_its_sub_line_and_numbered_iterations)
{
    const int lines = GetParam().lines;

    const Document *invoice
        = SampleRendering::makeSample(*business, context, lines, Variant::german, now, calendar);

    // ASSERT ends the test here, since everything below dereferences the invoice.
    ASSERT_NE(invoice, nullptr);
    // The workshop and its preparation are there at every line count, so these two titles start
    // the list even for one line.
    QStringList expected {
        QStringLiteral("Brand workshop"), QStringLiteral("> Workshop preparation")};
    if (lines >= 2)
        expected.append(QStringLiteral("Logo design"));
    // Numbering starts at 2 and stops before the line count, because the workshop and the logo
    // design take two places. Three lines give only iteration 2; 45 lines give iterations 2 to 44,
    // which is 43 of them.
    for (int i = 2; i < lines; ++i)
        expected.append(QStringLiteral("Design iteration %1").arg(i));
    EXPECT_EQ(printedTitles(*invoice), expected);
    // Sub-lines do not count towards the requested number: for three lines, printedTitles has four
    // entries and sortedItems has three.
    EXPECT_EQ(invoice->sortedItems().size(), lines);

    int reduced = 0;
    for (const LineItem *line : invoice->linesInOrder()) {
        const ExpectedLine want = expectedLine(line->title());
        // The title is added to the message because the loop runs these checks for many lines, and
        // the values alone would not tell which one failed.
        EXPECT_EQ(line->quantityThousandths(), want.quantity) << qPrintable(line->title());
        EXPECT_EQ(line->unitPriceMinorUnits(), want.price) << qPrintable(line->title());
        EXPECT_EQ(line->vatBasisPoints(), want.rate) << qPrintable(line->title());
        EXPECT_EQ(line->details(), want.details) << qPrintable(line->title());
        EXPECT_EQ(line->unit(), line->title() == u"Brand workshop" ? u"hour" : u"")
            << qPrintable(line->title());
        reduced += line->vatBasisPoints() == 700 ? 1 : 0;
    }
    // The reduced line first appears at three lines, and more lines do not add another: the count
    // is 0 for one line and 1 for both 3 and 45.
    EXPECT_EQ(reduced, lines >= 3 ? 1 : 0);

    const QList<Discount *> discounts = invoice->sortedDiscounts();
    // The size is asserted before first() is called, which must not be used on an empty list. The
    // fees below follow the same pattern.
    ASSERT_EQ(discounts.size(), 1);
    EXPECT_EQ(DocumentFigures::discountKind(*discounts.first()), Totals::DiscountKind::percentage);
    // 500 basis points are a discount of 5 %.
    EXPECT_EQ(discounts.first()->basisPoints(), 500);
    const QList<Fee *> fees = invoice->sortedFees();
    ASSERT_EQ(fees.size(), 1);
    EXPECT_EQ(fees.first()->title(), u"Travel");
    EXPECT_EQ(fees.first()->amountMinorUnits(), 5000);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleLines, ::testing::ValuesIn(linesRows),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// The rows fill this struct by position, so a field added, removed or moved here needs the same
// change in every row. Many neighbours share the type const char *, and the compiler would not
// notice two of them swapped.
struct VariantRow
{
    const char *name;
    Variant variant;
    // Business.
    const char *city;
    const char *postalCode;
    const char *state;
    const char *country;
    const char *currency;
    const char *phone;
    const char *vatID;
    const char *taxID;
    const char *bankName;
    const char *iban;
    const char *bic;
    const char *accountNumber;
    const char *bankCode;
    TaxLabel taxLabel;
    DocumentLanguage language;
    // Client.
    const char *clientName;
    const char *clientCity;
    const char *clientPostalCode;
    const char *clientState;
    const char *clientCountry;
    const char *clientVatID;
    // Tax rates, the default first; the rates of "Logo design" and "Design iteration 2".
    QList<TaxPresets::Rate> rates;
    // The German row expects 1900 and 700 here. The English row has a single rate, so both fields
    // are 850.
    int32_t logoDesignRate;
    int32_t iterationRate;
};

const VariantRow variantRows[] = {
    {"german", Variant::german, "Berlin", "10119", "", "DE", "EUR", "+49 30 1234567", "DE123456789",
        "30/123/45678", "Deutsche Bank", "DE89370400440532013000", "DEUTDEFF", "", "",
        TaxLabel::vat, DocumentLanguage::german, "Müller GmbH", "Köln", "50667", "", "DE",
        "DE811234567",
        {{QStringLiteral("Standard"), 1900}, {QStringLiteral("Reduced"), 700},
            {QStringLiteral("Zero"), 0}},
        1900, 700},
    {"english", Variant::english, "San Francisco", "94105", "CA", "US", "USD", "+1 415 555 0123",
        "", "12-3456789", "First National", "", "", "000123456789", "121000248", TaxLabel::salesTax,
        DocumentLanguage::english, "Harbour Labs", "Seattle", "98101", "WA", "US", "",
        {{QStringLiteral("Sales tax"), 850}}, 850, 850},
};

class SampleVariants : public ::testing::TestWithParam<VariantRow>, public SampleStore
{
};

// Decodes the table's bytes as UTF-8, which names such as "Müller GmbH" and "Köln" need to compare
// equal to the stored text.
QString utf8Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST_P(SampleVariants, fill_the_business_client_rates_and_invoice)
{
    const VariantRow &row = GetParam();

    // Three is the smallest count that yields the workshop, the logo design and iteration 2, so
    // every rate in the row can be checked.
    const Document *invoice
        = SampleRendering::makeSample(*business, context, 3, row.variant, now, calendar);

    ASSERT_NE(invoice, nullptr);
    // The test does not save anything itself, so the builder has to return with its changes
    // already saved.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(business->name(), u"Northwind Studio");
    EXPECT_EQ(business->accountHolder(), u"Northwind Studio");
    // The top-level domain .example is reserved for documentation, so sample addresses ending in
    // it cannot belong to anyone. Only the ending is fixed here; the rest may change freely.
    EXPECT_TRUE(business->email().endsWith(u".example")) << qPrintable(business->email());
    EXPECT_TRUE(business->website().endsWith(u".example")) << qPrintable(business->website());
    EXPECT_FALSE(business->addressLine().isEmpty());
    EXPECT_EQ(business->city(), utf8Text(row.city));
    EXPECT_EQ(business->postalCode(), utf8Text(row.postalCode));
    EXPECT_EQ(business->state(), utf8Text(row.state));
    EXPECT_EQ(business->countryCode(), utf8Text(row.country));
    EXPECT_EQ(business->currencyCode(), utf8Text(row.currency));
    EXPECT_EQ(business->phone(), utf8Text(row.phone));
    EXPECT_EQ(business->vatID(), utf8Text(row.vatID));
    EXPECT_EQ(business->taxID(), utf8Text(row.taxID));
    EXPECT_EQ(business->bankName(), utf8Text(row.bankName));
    EXPECT_EQ(business->iban(), utf8Text(row.iban));
    EXPECT_EQ(business->bic(), utf8Text(row.bic));
    EXPECT_EQ(business->accountNumber(), utf8Text(row.accountNumber));
    EXPECT_EQ(business->bankCode(), utf8Text(row.bankCode));
    EXPECT_EQ(business->taxLabel(), row.taxLabel);
    EXPECT_EQ(business->language(), row.language);
    EXPECT_FALSE(business->logoData().isEmpty());

    const Client *client = invoice->client();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->name(), utf8Text(row.clientName));
    EXPECT_FALSE(client->number().isEmpty());
    EXPECT_FALSE(client->addressLine().isEmpty());
    EXPECT_EQ(client->city(), utf8Text(row.clientCity));
    EXPECT_EQ(client->postalCode(), utf8Text(row.clientPostalCode));
    EXPECT_EQ(client->state(), utf8Text(row.clientState));
    EXPECT_EQ(client->countryCode(), utf8Text(row.clientCountry));
    EXPECT_EQ(client->vatID(), utf8Text(row.clientVatID));
    ASSERT_EQ(client->sortedContacts().size(), 1);
    EXPECT_FALSE(client->sortedContacts().first()->name().isEmpty());

    QList<TaxPresets::Rate> rates;
    for (const TaxRate *rate : TaxRate::all(context))
        rates.append({rate->name(), rate->basisPoints()});
    // List equality includes the order, so the stored rates must come back in the row's order,
    // with the default first.
    EXPECT_EQ(rates, row.rates);
    ASSERT_NE(TaxRate::defaultRate(context), nullptr);
    EXPECT_EQ(TaxRate::defaultRate(context)->basisPoints(), row.rates.first().basisPoints);

    EXPECT_EQ(invoice->status(), DocumentStatus::draft);
    EXPECT_FALSE(invoice->number().isEmpty());
    EXPECT_EQ(invoice->currencyCode(), utf8Text(row.currency));
    EXPECT_EQ(
        invoice->introText(), u"Thank you for the great collaboration. As agreed, I'm billing:");
    EXPECT_EQ(invoice->outroText(),
        u"Questions? Just reply to this email.\n- Payment by bank transfer\n"
        u"- **Please** quote the invoice number");
    EXPECT_EQ(invoice->deliveryKind(), DeliveryKind::servicePeriod);
    EXPECT_EQ(invoice->deliveryStart(), DocumentTesting::at(2026, 5, 16, 10, 30));
    // The period has to end at exactly the moment handed to makeSample, while the expected start
    // is written out as a literal.
    EXPECT_EQ(invoice->deliveryEnd(), now);
    const QList<LineItem *> lines = invoice->sortedItems();
    ASSERT_EQ(lines.size(), 3);
    // The workshop and its sub-line both use the default rate: 1900 for the German row, 850 for
    // the English one.
    EXPECT_EQ(lines.at(0)->vatBasisPoints(), row.rates.first().basisPoints);
    EXPECT_EQ(
        lines.at(0)->sortedChildren().first()->vatBasisPoints(), row.rates.first().basisPoints);
    EXPECT_EQ(lines.at(1)->vatBasisPoints(), row.logoDesignRate);
    EXPECT_EQ(lines.at(2)->vatBasisPoints(), row.iterationRate);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleVariants, ::testing::ValuesIn(variantRows),
    [](const auto &info) { return std::string(info.param.name); });

class SampleRenderingTest : public ::testing::Test, public SampleStore
{
};

// A default rate already in the store wins over the variant's presets: the list stays at one
// entry, and the workshop and its sub-line take 1300 instead of the German 1900.
TEST_F(SampleRenderingTest, a_store_with_a_default_rate_gets_no_presets)
{
    (void)TaxRate::append({{QStringLiteral("Own"), 1300}}, false, context);
    context->save();

    const Document *invoice
        = SampleRendering::makeSample(*business, context, 3, Variant::german, now, calendar);

    ASSERT_NE(invoice, nullptr);
    ASSERT_EQ(TaxRate::all(context).size(), 1);
    const LineItem *workshop = invoice->sortedItems().first();
    EXPECT_EQ(workshop->vatBasisPoints(), 1300);
    EXPECT_EQ(workshop->sortedChildren().first()->vatBasisPoints(), 1300);
}

TEST_F(SampleRenderingTest, every_call_makes_a_new_client_and_invoice_and_overwrites_the_business)
{
    const Document *first
        = SampleRendering::makeSample(*business, context, 3, Variant::german, now, calendar);
    // Changes a field the first call has filled, so that finding "Berlin" again at the end proves
    // the second call wrote it anew.
    business->setCity(QStringLiteral("Potsdam"));
    const Document *second
        = SampleRendering::makeSample(*business, context, 3, Variant::german, now, calendar);

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(
        clientNames(), QStringList({QStringLiteral("Müller GmbH"), QStringLiteral("Müller GmbH")}));
    // The two clients share a name, so only the separate objects and the different numbers show
    // that the first was not reused.
    EXPECT_NE(first->client(), second->client());
    EXPECT_NE(first->client()->number(), second->client()->number());
    EXPECT_EQ(documents(DocumentKind::invoice).size(), 2);
    EXPECT_NE(first->number(), second->number());
    // Still three, not six: the first call left a default rate behind, so the second adds no
    // presets.
    EXPECT_EQ(TaxRate::all(context).size(), 3);
    EXPECT_EQ(business->city(), u"Berlin");
}

TEST_F(SampleRenderingTest, the_logo_is_a_normalised_png_with_the_blue_square_and_the_word)
{
    const std::optional<QByteArray> logo = SampleRendering::sampleLogo();

    ASSERT_TRUE(logo.has_value());
    QImage image;
    ASSERT_TRUE(image.loadFromData(*logo, "PNG"));
    EXPECT_EQ(image.size(), QSize(560, 140));
    // A point inside the square. The expected 46, 112 and 237 are 0.18, 0.44 and 0.93 of 255,
    // rounded; the tolerance of 1 absorbs rounding in drawing and encoding.
    const QColor centre = image.pixelColor(60, 70);
    EXPECT_NEAR(centre.red(), 46, 1);
    EXPECT_NEAR(centre.green(), 112, 1);
    EXPECT_NEAR(centre.blue(), 237, 1);
    // The gap between the square and the word must be fully transparent, so the logo has no
    // background of its own.
    EXPECT_EQ(image.pixelColor(130, 70).alpha(), 0);
    // The word: dark grey pixels right of the square, between its baseline and cap height.
    int word = 0;
    for (int x = 145; x < 560; ++x) {
        for (int y = 50; y < 110; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels count, which leaves out the soft, antialiased edges of the
            // letters.
            const bool grey = pixel.alpha() == 255 && qAbs(pixel.red() - 31) <= 1
                && pixel.red() == pixel.blue();
            word += grey ? 1 : 0;
        }
    }
    // The scanned area is 415 by 60, or 24900 pixels, so the word has to cover a little over 8 %
    // of it. A lower bound, unlike an exact count, leaves room for different fonts.
    EXPECT_GT(word, 2000);
}

// The face here is wider than the one the logo was drawn for; the word must not run off the
// image, which showed as a cut "d" in narrower logos.
TEST_F(SampleRenderingTest, the_logos_word_stays_whole_at_every_width)
{
    for (const int width : {520, 560}) {
        QImage image;
        ASSERT_TRUE(image.loadFromData(
            SampleLogo::png(width, QColor::fromRgbF(0.18f, 0.44f, 0.93f, 1.0f)), "PNG"));
        int edge = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Looks at the last three columns, 517 to 519 for a width of 520. Even a faintly
            // visible pixel there counts, as it would mean that the word reaches the edge.
            for (int x = width - 3; x < width; ++x)
                edge += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        }
        EXPECT_EQ(edge, 0) << width;
    }
}
