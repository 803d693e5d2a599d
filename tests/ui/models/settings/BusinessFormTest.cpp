/*
 * Pins down what the settings form for a business shows or says, given the state of the record.
 * Each test changes fields on a freshly inserted business and passes it to static BusinessForm
 * functions, so no form object is built. The late fee test goes through LateFees to set the kind,
 * since the hint depends on it.
 */
#include "ui/models/settings/BusinessForm.h"

#include "core/documents/LateFees.h"
#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

namespace {

class BusinessFormTest : public ::testing::Test
{
protected:
    // Must stay above the business, because members initialise in this order and the business is
    // inserted into this store's context.
    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
};

TEST_F(BusinessFormTest, state_row_shows_for_state_countries_or_a_stored_state)
{
    const struct
    {
        const char *name;
        QString country;
        QString state;
        bool shown;
    } rows[] = {
        {"none", u""_qs, u""_qs, false},
        {"united_states", u"US"_qs, u""_qs, true},
        {"lower_case_code", u"us"_qs, u""_qs, true},
        {"germany", u"DE"_qs, u""_qs, false},
        {"stored_state_without_states", u"DE"_qs, u"Bayern"_qs, true},
        {"a_space_counts_as_text", u""_qs, u" "_qs, true},
    };
    // A stored state is enough on its own: DE hides the row, but DE with Bayern shows it, so
    // existing text stays visible.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        business->setCountryCode(row.country);
        business->setState(row.state);

        EXPECT_EQ(BusinessForm::showsStateRow(*business), row.shown);
    }
}

TEST_F(BusinessFormTest, tax_id_label_follows_the_tax_name)
{
    business->setTaxLabel(TaxLabel::gst);
    EXPECT_EQ(BusinessForm::taxIDLabel(*business), u"GST ID");

    business->setTaxLabel(TaxLabel::custom);
    // Spaces alone count as no custom label and give the plain "Tax ID", while " IVA " below is
    // trimmed to "IVA ID".
    business->setCustomTaxLabel(u"   "_qs);
    EXPECT_EQ(BusinessForm::taxIDLabel(*business), u"Tax ID");

    business->setCustomTaxLabel(u" IVA "_qs);
    EXPECT_EQ(BusinessForm::taxIDLabel(*business), u"IVA ID");
}

TEST_F(BusinessFormTest, account_holder_prompt_is_what_documents_print)
{
    EXPECT_EQ(BusinessForm::accountHolderPrompt(*business), u"Name on the account");

    business->setName(u"Ada Lovelace"_qs);
    EXPECT_EQ(BusinessForm::accountHolderPrompt(*business), u"Ada Lovelace");
}

TEST_F(BusinessFormTest, late_fee_hint_names_the_currency_only_for_a_fixed_fee)
{
    const QString base = u"A reminder asks to be paid within these days. Late fees go on the "
                         "reminder, never on the invoice, and you can change them before sending."_qs;
    business->setCurrencyCode(u"EUR"_qs);

    EXPECT_EQ(BusinessForm::lateFeeHint(*business), base);
    LateFees::setKind(*business, LateFeeKind::fixed);
    EXPECT_EQ(BusinessForm::lateFeeHint(*business),
        base + u" A fixed fee is suggested for invoices in EUR."_qs);
    // Going back to a percentage must drop the currency sentence again.
    LateFees::setKind(*business, LateFeeKind::percentage);
    EXPECT_EQ(BusinessForm::lateFeeHint(*business), base);
}

} // namespace
