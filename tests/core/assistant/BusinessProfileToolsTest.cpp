/*
 * Runs get_business_profile and update_business_profile against a German business and compares the
 * wording and data they return, down to punctuation. The fixture completes the business that
 * ToolTest supplies; the tests then change it directly or through the update tool and look at the
 * result, the business and the context. The context is saved before the first tool call of a test,
 * so a later hasChanges() speaks only of what the tool left behind.
 */
#include "core/assistant/BusinessProfileTools.h"

#include "core/model/TaxRate.h"
#include "tests/core/assistant/ToolTesting.h"

namespace BusinessProfileTesting {

class BusinessProfileTest : public ToolTest
{
protected:
    // Both number formats restart their three-digit counter each year, so with no documents yet
    // the previews below are 2026-001 and Q2026-001.
    BusinessProfileTest()
    {
        business->setAddressLine(QStringLiteral("Hauptstr. 1"));
        business->setPostalCode(QStringLiteral("10115"));
        business->setCity(QStringLiteral("Berlin"));
        business->setVatID(QStringLiteral("DE123456789"));
        business->setInvoiceNumberFormat(QStringLiteral("{yyyy}-{###,y}"));
        business->setQuoteNumberFormat(QStringLiteral("Q{yyyy}-{###,y}"));
    }

    // Takes the rate in basis points, so 1900 is 19% and 700 is 7%. The sort index grows with the
    // number of rates, which keeps them in the order a test adds them.
    TaxRate *rate(const QString &name, qint32 basisPoints, bool isDefault)
    {
        auto *made = context->insertNew<TaxRate>();
        made->setName(name);
        made->setBasisPoints(basisPoints);
        made->setIsDefault(isDefault);
        made->setSortIndex(TaxRate::all(context).size());
        return made;
    }

    ToolResult profile()
    {
        context->save();
        return call(QStringLiteral("get_business_profile"));
    }

    // Needs a successful result that has the key, since both optionals are dereferenced unchecked.
    // A value that isn't text comes back as "(none)".
    QString field(const ToolResult &result, const char *key) const
    {
        return (*result.data)[QString::fromLatin1(key)]->string().value_or(
            QStringLiteral("(none)"));
    }
};

TEST_F(BusinessProfileTest, a_complete_german_profile_is_one_line)
{
    rate(QStringLiteral("Reduced"), 700, false);
    rate(QStringLiteral("Standard"), 1900, true);

    const ToolResult result = profile();

    // The 19% comes from the rate marked as default, although the 7% rate sorts before it.
    EXPECT_EQ(result.text,
        u"Studio, DE. Defaults: EUR, Deutsch, 14 days to pay, VAT 19%. Next invoice: 2026-001.");
    EXPECT_EQ(field(result, "address"), u"Hauptstr. 1, 10115 Berlin, DE");
    EXPECT_EQ(field(result, "next_quote_number"), u"Q2026-001");
    EXPECT_EQ((*result.data)[QStringLiteral("tax_rates")]->encoded(),
        R"x([{"default":false,"name":"Reduced","percent":"7%"},{"default":true,"name":"Standard","percent":"19%"}])x");
    EXPECT_EQ((*result.data)[QStringLiteral("missing_for_invoices")]->encoded(), "[]");
    // A key added to the profile or dropped from it changes this count, so the number has to move
    // along with the tool.
    EXPECT_EQ(result.data->object()->size(), 19);
    EXPECT_FALSE(result.summary);
}

TEST_F(BusinessProfileTest, what_is_missing_and_the_fallbacks)
{
    business->setName(QString());
    business->setCountryCode(QString());
    business->setAddressLine(QString());
    business->setPostalCode(QString());
    business->setLanguageCode(QStringLiteral("xx"));
    // A rate exists but none is the default, which is why the text says "VAT none set" instead of
    // picking the only one.
    rate(QStringLiteral("Standard"), 1900, false);

    ToolResult result = profile();
    EXPECT_EQ(result.text,
        u"(No business name yet), no country set. Defaults: EUR, English, 14 days to pay, VAT "
        u"none set. Next invoice: 2026-001.\nMissing for invoices: Your business name is "
        u"missing. Set it once with update_business_profile, or in Quillmoor › Settings › "
        u"Business.");
    EXPECT_EQ(field(result, "language"), u"en");
    // Empty parts of the address vanish together with their separators, leaving just the city.
    EXPECT_EQ(field(result, "address"), u"Berlin");
    EXPECT_EQ((*result.data)[QStringLiteral("has_bank_details")]->boolValue(), false);

    business->setCountryCode(QStringLiteral("de"));
    business->setTaxExempt(true);
    // An account number without an IBAN is enough to turn has_bank_details to true.
    business->setAccountNumber(QStringLiteral("123"));
    // With {client} in the format the profile has no next number to show, so the sentence ends in
    // "Next invoice: ." while the call still succeeds.
    business->setInvoiceNumberFormat(QStringLiteral("{client}-{###}"));
    result = profile();
    EXPECT_TRUE(result.text.contains(u"days to pay, no VAT. Next invoice: ."))
        << result.text.toStdString();
    EXPECT_EQ(field(result, "address"), u"Berlin, DE");
    EXPECT_EQ((*result.data)[QStringLiteral("has_bank_details")]->boolValue(), true);
}

TEST_F(BusinessProfileTest, a_store_that_cant_be_read_is_an_error_not_an_empty_profile)
{
    context->save();
    // Broken only after the save, so the failure comes from the tool's own read. One unreadable
    // table is enough to turn the whole profile into an error.
    store.breakTable("TaxRate");

    const ToolResult result = call(QStringLiteral("get_business_profile"));

    EXPECT_TRUE(result.isError);
    EXPECT_TRUE(result.text.startsWith(u"That didn't work: ")) << result.text.toStdString();
}

// The names in the reply follow the tool's own order, not that of the arguments. Values are read
// leniently: " at " becomes AT, the number 1010 becomes text and "yes" becomes true, while the
// blank name and the unknown key are skipped without a word.
TEST_F(BusinessProfileTest, updates_note_what_they_changed_in_order)
{
    context->save();
    const ToolResult result = call(QStringLiteral("update_business_profile"),
        args({{QStringLiteral("country"), JSON(" at ")}, {QStringLiteral("city"), JSON("Wien")},
            {QStringLiteral("postal_code"), JSON(1010)}, {QStringLiteral("name"), JSON("  ")},
            {QStringLiteral("tax_exempt"), JSON("yes")}, {QStringLiteral("unknown"), JSON("x")}}));

    EXPECT_EQ(result.text, u"Updated your postal code, city, country, tax exemption.");
    EXPECT_EQ(result.summary, u"Updated your business details");
    context->refreshAllObjects();
    EXPECT_EQ(business->postalCode(), u"1010");
    EXPECT_EQ(business->city(), u"Wien");
    EXPECT_EQ(business->countryCode(), u"AT");
    EXPECT_EQ(business->name(), u"Studio");
    EXPECT_TRUE(business->taxExempt());
    // Nothing is pending although the test didn't save after the call, so the tool saves its
    // changes itself.
    EXPECT_FALSE(context->hasChanges());
}

// An update is all or nothing: a valid city or bank name given next to a bad value is dropped too.
// In the first row the blank name and the non-text country count as not given, which leaves
// nothing to change.
TEST_F(BusinessProfileTest, refused_updates_change_nothing)
{
    context->save();
    const struct
    {
        QList<std::pair<QString, JSON>> arguments;
        const char *text;
    } cases[] = {
        {{{QStringLiteral("name"), JSON(" \n ")}, {QStringLiteral("country"), JSON(true)}},
            "Nothing to change was given."},
        {{{QStringLiteral("city"), JSON("Paris")}, {QStringLiteral("country"), JSON("xx")}},
            "“xx” isn't a country code; use two letters, e.g. DE."},
        {{{QStringLiteral("city"), JSON("Paris")}, {QStringLiteral("country"), JSON("Germany")}},
            "“Germany” isn't a country code; use two letters, e.g. DE."},
        {{{QStringLiteral("bank_name"), JSON("Bank")}, {QStringLiteral("iban"), JSON("DE00 1234")}},
            "“DE00 1234” isn't a valid IBAN; check it with the user."},
        {{{QStringLiteral("bic"), JSON("NOPE")}},
            "“NOPE” isn't a valid BIC; check it with the user."},
    };
    // The rows share one business without a reset, so a value that slipped through in one row
    // would also fail the rows after it.
    for (const auto &row : cases) {
        EXPECT_EQ(call(QStringLiteral("update_business_profile"), args(row.arguments)),
            ToolResult::error(QString::fromUtf8(row.text)));
        EXPECT_EQ(business->city(), u"Berlin");
        EXPECT_EQ(business->bankName(), u"");
        EXPECT_FALSE(context->hasChanges());
    }
}

// The reply lists each changed field, but the summary singles out only the IBAN and BIC; the
// changed email goes unnamed there.
TEST_F(BusinessProfileTest, changed_bank_details_are_named_in_the_log)
{
    context->save();
    const ToolResult result = call(QStringLiteral("update_business_profile"),
        args({{QStringLiteral("iban"), JSON("DE89 3704 0044 0532 0130 00")},
            {QStringLiteral("bic"), JSON("COBADEFFXXX")},
            {QStringLiteral("email"), JSON("a@b.de")}}));

    EXPECT_EQ(result.text, u"Updated your email, iban, bic.");
    EXPECT_EQ(result.summary, u"Updated your business details including iban, bic");
    context->refreshAllObjects();
    // The IBAN is stored with its spaces, as it was given.
    EXPECT_EQ(business->iban(), u"DE89 3704 0044 0532 0130 00");
}

} // namespace BusinessProfileTesting
