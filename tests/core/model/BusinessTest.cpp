/*
 * Checks the business record: its accessors, how the current business is found or created, its
 * default number patterns, and the values read through a rule, such as the tax label, the language
 * and the hidden units. Looking for the current business returns the earliest stored one, fills a
 * new one from a locale if the store is empty, and throws if the store cannot be read. The tests
 * work on a store of their own, with the raw setters used to plant values that the rules have to
 * cope with.
 */
#include "core/model/Business.h"

#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <utility>

using namespace RecordTesting;

TEST(Business, attributes_round_trip_through_their_accessors)
{
    // The number in a value is the position of its attribute in the list, counted from 0, so
    // neighbouring texts differ and a setter that wrote to the wrong one would show. Small
    // integers add 100 to the position, as in 123 for position 23. Larger ones, such as 5000000048
    // and 100053, do not fit in 32 and 16 bits, so a column or accessor that is too narrow would
    // change them. A new attribute belongs at its own position with the next number.
    expectRoundTrip<Business>({
        ACCESSOR(Business, uuid, setUuid, uuid(0)),
        ACCESSOR(Business, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Business, name, setName, text(2)),
        ACCESSOR(Business, email, setEmail, text(3)),
        ACCESSOR(Business, phone, setPhone, text(4)),
        ACCESSOR(Business, website, setWebsite, text(5)),
        ACCESSOR(Business, addressLine, setAddressLine, text(6)),
        ACCESSOR(Business, postalCode, setPostalCode, text(7)),
        ACCESSOR(Business, city, setCity, text(8)),
        ACCESSOR(Business, state, setState, text(9)),
        ACCESSOR(Business, countryCode, setCountryCode, text(10)),
        ACCESSOR(Business, vatID, setVatID, text(11)),
        ACCESSOR(Business, taxID, setTaxID, text(12)),
        ACCESSOR(Business, logoData, setLogoData, bytes(13)),
        ACCESSOR(Business, accountHolder, setAccountHolder, text(14)),
        ACCESSOR(Business, bankName, setBankName, text(15)),
        ACCESSOR(Business, iban, setIban, text(16)),
        ACCESSOR(Business, bic, setBic, text(17)),
        ACCESSOR(Business, accountNumber, setAccountNumber, text(18)),
        ACCESSOR(Business, bankCode, setBankCode, text(19)),
        ACCESSOR(Business, upiID, setUpiID, text(20)),
        ACCESSOR(Business, currencyCode, setCurrencyCode, text(21)),
        ACCESSOR(Business, languageCode, setLanguageCode, text(22)),
        ACCESSOR(Business, paymentTermsDays, setPaymentTermsDays, qint16(123)),
        ACCESSOR(Business, taxLabelRaw, setTaxLabelRaw, qint16(124)),
        ACCESSOR(Business, customTaxLabel, setCustomTaxLabel, text(25)),
        ACCESSOR(Business, taxExempt, setTaxExempt, true),
        ACCESSOR(Business, taxExemptNote, setTaxExemptNote, text(27)),
        ACCESSOR(Business, invoiceNumberFormat, setInvoiceNumberFormat, text(28)),
        ACCESSOR(Business, quoteNumberFormat, setQuoteNumberFormat, text(29)),
        ACCESSOR(Business, creditNoteNumberFormat, setCreditNoteNumberFormat, text(30)),
        ACCESSOR(Business, clientNumberFormat, setClientNumberFormat, text(31)),
        ACCESSOR(Business, fileNameFormat, setFileNameFormat, text(32)),
        ACCESSOR(Business, hiddenUnits, setHiddenUnits, text(33)),
        ACCESSOR(Business, invoiceIntroText, setInvoiceIntroText, text(34)),
        ACCESSOR(Business, invoiceOutroText, setInvoiceOutroText, text(35)),
        ACCESSOR(Business, quoteIntroText, setQuoteIntroText, text(36)),
        ACCESSOR(Business, quoteOutroText, setQuoteOutroText, text(37)),
        ACCESSOR(Business, templateID, setTemplateID, text(38)),
        ACCESSOR(Business, accentColorHex, setAccentColorHex, text(39)),
        ACCESSOR(Business, templateFont, setTemplateFont, text(40)),
        ACCESSOR(Business, logoPosition, setLogoPosition, text(41)),
        ACCESSOR(Business, logoSize, setLogoSize, text(42)),
        ACCESSOR(Business, paperSize, setPaperSize, text(43)),
        ACCESSOR(Business, showClientNumber, setShowClientNumber, false),
        ACCESSOR(Business, showSellerContact, setShowSellerContact, false),
        ACCESSOR(Business, showPaymentQRCode, setShowPaymentQRCode, false),
        ACCESSOR(Business, footerNote, setFooterNote, text(47)),
        ACCESSOR(Business, hourlyRateMinorUnits, setHourlyRateMinorUnits, qint64(5000000048LL)),
        ACCESSOR(Business, timeRoundingMinutes, setTimeRoundingMinutes, qint16(149)),
        ACCESSOR(Business, reminderPaymentDays, setReminderPaymentDays, qint16(150)),
        ACCESSOR(Business, lateFeeKindRaw, setLateFeeKindRaw, qint16(151)),
        ACCESSOR(Business, lateFeeMinorUnits, setLateFeeMinorUnits, qint64(5000000052LL)),
        ACCESSOR(Business, lateFeeBasisPoints, setLateFeeBasisPoints, qint32(100053)),
        ACCESSOR(Business, lateFeeFromLevel, setLateFeeFromLevel, qint16(154)),
    });
}

namespace {

// Table rows print as their name.
using ::PrintTo;

// The expected codes are plain ASCII literals, which is why the test can compare them as Latin-1.
// An empty country stands for a locale without a region.
struct LocaleRow
{
    const char *name;
    QLocale locale;
    const char *country;
    const char *currency;
    const char *language;
    TaxLabel label;
};

class BusinessFromLocale : public ::testing::TestWithParam<LocaleRow>
{
};

} // namespace

TEST_P(BusinessFromLocale, an_empty_store_gets_a_business_filled_from_the_locale)
{
    const LocaleRow &row = GetParam();
    InMemoryStore store;

    // The store is empty at this point, which is the case in which current() makes a business
    // instead of finding one.
    Business *business = Business::current(store.context(), row.locale);

    ASSERT_NE(business, nullptr);
    // The new business belongs to the context as an inserted record, so it is up to the caller to
    // save it.
    EXPECT_TRUE(business->isInserted());
    EXPECT_FALSE(business->uuid().isNull());
    EXPECT_TRUE(business->createdAt().has_value());
    EXPECT_EQ(business->countryCode(), QLatin1String(row.country));
    EXPECT_EQ(business->currencyCode(), QLatin1String(row.currency));
    EXPECT_EQ(business->languageCode(), QLatin1String(row.language));
    EXPECT_EQ(business->taxLabel(), row.label);
    // The number pattern does not depend on the locale; the rows have no column for it.
    EXPECT_EQ(business->invoiceNumberFormat(), Business::defaultInvoiceFormat());
}

// The country, the currency and the tax label follow the region, the language follows the locale's
// language: fr_CH gives CHF together with "fr". Japanese is not among the document languages, so
// ja_JP falls back to "en" but keeps JP and JPY. The C locale has no region and gives an empty
// country, USD and the VAT label.
INSTANTIATE_TEST_SUITE_P(Locales, BusinessFromLocale,
    ::testing::Values(LocaleRow {"en_US", QLocale(QStringLiteral("en_US")), "US", "USD", "en",
                          TaxLabel::salesTax},
        LocaleRow {"de_DE", QLocale(QStringLiteral("de_DE")), "DE", "EUR", "de", TaxLabel::vat},
        LocaleRow {"ja_JP", QLocale(QStringLiteral("ja_JP")), "JP", "JPY", "en", TaxLabel::tax},
        LocaleRow {"en_AU", QLocale(QStringLiteral("en_AU")), "AU", "AUD", "en", TaxLabel::gst},
        LocaleRow {"fr_CH", QLocale(QStringLiteral("fr_CH")), "CH", "CHF", "fr", TaxLabel::vat},
        LocaleRow {"no_region", QLocale::c(), "", "USD", "en", TaxLabel::vat}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Business, the_earliest_created_business_is_current_and_nothing_new_is_made)
{
    InMemoryStore store;
    // The later business is inserted first, so taking the first inserted record would give the
    // wrong one; the creation time has to decide.
    Business *later = store.insert<Business>();
    later->setCreatedAt(instant(5));
    Business *earlier = store.insert<Business>();
    earlier->setCreatedAt(instant(1));
    // Leaves the context without pending changes, so that the check at the end can show whether
    // current() added or altered something.
    store.context()->save();

    // Asking repeatedly has to give the same record. The German locale plays no part, because it
    // is used just for a new business.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Business::current(store.context(), QLocale(QStringLiteral("de_DE"))), earlier);
    EXPECT_FALSE(store.context()->hasChanges());
}

TEST(Business, a_failing_store_is_an_error_rather_than_a_second_business)
{
    FailingStore store;
    store.breakTable("Business");

    // A failed read must not be taken for an empty store: current() would then insert another
    // business beside the one that could not be read. The check below makes sure that nothing was
    // inserted before the exception.
    EXPECT_THROW(
        (void)Business::current(store.context(), QLocale(QStringLiteral("en_US"))), StoreError);
    EXPECT_FALSE(store.context()->hasChanges());
}

TEST(Business, default_patterns_are_the_model_defaults)
{
    InMemoryStore store;
    const Business *business = store.insert<Business>();

    // The defaults exist twice, as the initial values of a new record and as the static functions.
    // If one side changes alone, new businesses would start with a pattern that differs from the
    // default offered elsewhere.
    EXPECT_EQ(business->invoiceNumberFormat(), Business::defaultInvoiceFormat());
    EXPECT_EQ(business->quoteNumberFormat(), Business::defaultQuoteFormat());
    EXPECT_EQ(business->creditNoteNumberFormat(), Business::defaultCreditNoteFormat());
    EXPECT_EQ(business->clientNumberFormat(), Business::defaultClientFormat());
    EXPECT_EQ(business->fileNameFormat(), Business::defaultFileNameFormat());
    // The checks above would still pass if both sides changed together, so two of the patterns are
    // also pinned as text.
    EXPECT_EQ(Business::defaultInvoiceFormat(), u"INV-{yyyy}-{###,y}");
    EXPECT_EQ(Business::defaultFileNameFormat(), u"{type} {number} - {client}");
}

TEST(Business, tax_label_text_follows_the_label_and_trims_a_custom_one)
{
    struct Row
    {
        qint16 raw;
        QString custom;
        QString expected;
    };
    // The custom text counts just for raw value 4: with 3 the stored "IVA" is ignored and the
    // label is "Tax". With 4 it is trimmed, and if nothing but spaces is left, the label falls
    // back to "Tax". Numbers outside the known range, here 9 and -1, read as VAT.
    const Row rows[] = {
        {0, QString(), QStringLiteral("VAT")},
        {1, QString(), QStringLiteral("GST")},
        {2, QString(), QStringLiteral("Sales Tax")},
        {3, QStringLiteral("IVA"), QStringLiteral("Tax")},
        {4, QStringLiteral(" IVA\t"), QStringLiteral("IVA")},
        {4, QStringLiteral("   "), QStringLiteral("Tax")},
        {9, QString(), QStringLiteral("VAT")},
        {-1, QString(), QStringLiteral("VAT")},
    };
    InMemoryStore store;
    Business *business = store.insert<Business>();
    for (const Row &row : rows) {
        // Adds the raw value to a failure message, since the rows have no names.
        SCOPED_TRACE(row.raw);
        // The rows share one business, so both fields are set for each of them; otherwise the
        // custom text of the row before would carry over.
        business->setTaxLabelRaw(row.raw);
        business->setCustomTaxLabel(row.custom);

        EXPECT_EQ(business->taxLabelText(), row.expected);
    }
    business->setTaxLabelRaw(9);
    EXPECT_EQ(business->taxLabel(), TaxLabel::vat);
}

TEST(Business, language_reads_unknown_codes_as_english)
{
    InMemoryStore store;
    Business *business = store.insert<Business>();
    // Codes are matched exactly: "DE" in capitals is as unknown as "xx" and reads as English, and
    // so does a missing code.
    const std::pair<QString, DocumentLanguage> rows[] = {
        {QStringLiteral("de"), DocumentLanguage::german},
        {QStringLiteral("DE"), DocumentLanguage::english},
        {QStringLiteral("xx"), DocumentLanguage::english},
        {QString(), DocumentLanguage::english},
    };
    for (const auto &[code, language] : rows) {
        business->setLanguageCode(code);
        EXPECT_EQ(business->language(), language) << code.toStdString();
    }

    // Writing goes the other way and stores the lower-case code that language() can read back.
    business->setLanguage(DocumentLanguage::italian);

    EXPECT_EQ(business->languageCode(), u"it");
}

TEST(Business, hidden_unit_ids_are_stored_sorted_and_read_without_empty_pieces)
{
    InMemoryStore store;
    Business *business = store.insert<Business>();

    // A QSet has no fixed order, so the ids are sorted before they are joined. Without that the
    // same set could be stored as "week,day" one time and "day,week" another, and look like a
    // change.
    business->setHiddenUnitIDs({QStringLiteral("week"), QStringLiteral("day")});
    EXPECT_EQ(business->hiddenUnits(), u"day,week");

    // Stray commas at the ends or in a row yield empty pieces when the text is split. They are
    // dropped, so ",day,,week," still gives two ids and not an empty one.
    business->setHiddenUnits(QStringLiteral(",day,,week,"));
    EXPECT_EQ(business->hiddenUnitIDs(), QSet<QString>({"day", "week"}));
}
