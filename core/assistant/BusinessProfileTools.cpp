/*
 * Reads and changes the user's own business details for the assistant. profile() gathers the
 * record, its tax rates, the next numbers and the gaps that stand in the way of invoices into one
 * sentence-like text and a JSON object. update() goes the other way: it checks the given
 * arguments, writes them into the business record of the running call and saves once at the end.
 * Both work through the runner, so they need a call in progress to have its own context, and both
 * report a foreseen failure by throwing AssistantError.
 */
#include "core/assistant/BusinessProfileTools.h"

#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/DocumentReview.h"
#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/store/StoreError.h"
#include "core/values/Countries.h"
#include "core/values/Percent.h"
#include "core/values/TextTrim.h"
#include "core/values/Validation.h"

#include <QStringList>

#include <array>

namespace BusinessProfileTools {

namespace {

// Turns a missing record into a message for the assistant, so that profile() can work with a
// reference and needs no null checks. update() makes the same check itself because it needs a
// record it can change.
const Business &profileBusiness(const AssistantActions &runner)
{
    if (!runner.business())
        throw AssistantError(QStringLiteral("Your business details can't be read."));
    return *runner.business();
}

// The next number without reserving it; empty when the pattern can't make one now.
QString nextNumber(NumberedKind kind, const AssistantActions &runner, const Business &business)
{
    try {
        return Numbering::peek(kind, runner.now(), nullptr, business, Numbering::calendar()).number;
    } catch (const NumberingError &error) {
        // A failing store is passed on as a StoreError, so the whole call fails with the store's
        // message. Other numbering errors give an empty number, and the rest of the profile can
        // still be answered.
        if (error.kind() == NumberingError::Kind::storeFailure)
            throw StoreError(error.storeMessage());
        return {};
    }
}

// Joins the parts that are not empty: "Main Street 5", "10115", "Berlin" and "DE" give "Main
// Street 5, 10115 Berlin, DE". Trimming removes the joining space when the postal code or city is
// missing; with both missing the part becomes empty and is skipped, so no stray comma appears.
QString addressText(const Business &business, const QString &country)
{
    QStringList parts;
    for (const QString &part : {business.addressLine(),
             TextTrim::spacesAndTabs(QString(business.postalCode() + u' ' + business.city())),
             country}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

// Ties an argument key to the setter it feeds, which lets update() treat the plain text fields in
// one loop.
struct TextField
{
    const char *key;
    void (Business::*set)(const QString &);
};

// The order here is the order in which the answer names the changed fields. The size must equal
// the number of entries, since a larger one would leave entries with a null key and setter.
// "country" and "tax_exempt" are absent because update() handles a country code and a boolean in
// steps of their own.
const std::array<TextField, 15> kProfileFields {{
    {"name", &Business::setName},
    {"email", &Business::setEmail},
    {"phone", &Business::setPhone},
    {"website", &Business::setWebsite},
    {"address_line", &Business::setAddressLine},
    {"postal_code", &Business::setPostalCode},
    {"city", &Business::setCity},
    {"state", &Business::setState},
    {"vat_id", &Business::setVatID},
    {"tax_id", &Business::setTaxID},
    {"account_holder", &Business::setAccountHolder},
    {"bank_name", &Business::setBankName},
    {"iban", &Business::setIban},
    {"bic", &Business::setBic},
    {"tax_exempt_note", &Business::setTaxExemptNote},
}};

// Bank details an assistant changed are named in the activity log.
bool isBankField(QStringView key)
{
    return key == u"account_holder" || key == u"bank_name" || key == u"iban" || key == u"bic";
}

// Has to run before the setter, so that a mistyped number never reaches the record. Other keys
// pass through unchecked, the account holder and bank name included.
void checkBankDetails(QStringView key, const QString &text)
{
    if (key == u"iban" && !Validation::isValidIBAN(text))
        throw AssistantError(QStringLiteral("\u201c") + text
            + QStringLiteral("\u201d isn't a valid IBAN; check it with the user."));
    if (key == u"bic" && !Validation::isValidBIC(text))
        throw AssistantError(QStringLiteral("\u201c") + text
            + QStringLiteral("\u201d isn't a valid BIC; check it with the user."));
}

} // namespace

ToolResult profile(const AssistantActions &runner)
{
    const Business &business = profileBusiness(runner);
    JSON::Array rates;
    std::optional<QString> defaultPercent;
    for (const TaxRate *rate : TaxRate::all(runner.context())) {
        const QString percent = Percent::format(rate->basisPoints());
        rates.append(JSON::fromPairs({{QStringLiteral("name"), JSON(rate->name())},
            {QStringLiteral("percent"), JSON(percent)},
            {QStringLiteral("default"), JSON(rate->isDefault())}}));
        // The first default rate in the list wins should several be marked. The value stays unset
        // when none is, which the text below shows as "none set".
        if (rate->isDefault() && !defaultPercent)
            defaultPercent = percent;
    }
    // Upper case is needed for the lookup among the EU countries, and the same form is shown in
    // the text, the address and the data.
    const QString country = business.countryCode().toUpper();
    const QList<DocumentReview::Problem> problems = DocumentReview::businessProblems(
        business, country, DocumentReview::euCountries().contains(country));
    JSON::Array missing;
    QStringList missingTexts;
    for (const DocumentReview::Problem &problem : problems) {
        missing.append(JSON(problem.problem));
        missingTexts.append(problem.problem);
    }
    const QString nextInvoice = nextNumber(NumberedKind::invoice, runner, business);
    const QString nextQuote = nextNumber(NumberedKind::quote, runner, business);
    const QString taxWord = business.taxLabelText();

    // Empty values are worded instead of left blank: without a name and country the text starts
    // "(No business name yet), no country set". With a tax label of "VAT", an exempt business
    // reads "no VAT", and one without a default rate "VAT none set".
    QString text
        = (business.name().isEmpty() ? QStringLiteral("(No business name yet)") : business.name())
        + QStringLiteral(", ") + (country.isEmpty() ? QStringLiteral("no country set") : country)
        + QStringLiteral(". Defaults: ") + business.currencyCode() + QStringLiteral(", ")
        + nativeName(business.language()) + QStringLiteral(", ")
        + QString::number(business.paymentTermsDays()) + QStringLiteral(" days to pay, ")
        + (business.taxExempt()
                ? QStringLiteral("no ") + taxWord
                : taxWord + u' ' + defaultPercent.value_or(QStringLiteral("none set")))
        + QStringLiteral(". Next invoice: ") + nextInvoice + u'.';
    // Lists each problem but gives the fix of the first alone. The check for an empty list also
    // guards first(), which must not be called on one.
    if (!problems.isEmpty())
        text += QStringLiteral("\nMissing for invoices: ") + missingTexts.join(u' ') + u' '
            + problems.first().fix;

    ToolResult result {text};
    // The data holds the language as its raw value, where the text uses its native name. Bank
    // details are reduced to a yes or no, true when an IBAN or an account number is present, and
    // the numbers themselves are not included.
    result.data = JSON::fromPairs({
        {QStringLiteral("name"), JSON(business.name())},
        {QStringLiteral("email"), JSON(business.email())},
        {QStringLiteral("address"), JSON(addressText(business, country))},
        {QStringLiteral("country"), JSON(country)},
        {QStringLiteral("vat_id"), JSON(business.vatID())},
        {QStringLiteral("tax_id"), JSON(business.taxID())},
        {QStringLiteral("currency"), JSON(business.currencyCode())},
        {QStringLiteral("language"), JSON(rawValue(business.language()))},
        {QStringLiteral("payment_terms_days"), JSON(business.paymentTermsDays())},
        {QStringLiteral("tax_label"), JSON(taxWord)},
        {QStringLiteral("tax_exempt"), JSON(business.taxExempt())},
        {QStringLiteral("tax_exempt_note"), JSON(business.taxExemptNote())},
        {QStringLiteral("tax_rates"), JSON(std::move(rates))},
        {QStringLiteral("hourly_rate"),
            runner.money(business.hourlyRateMinorUnits(), business.currencyCode())},
        {QStringLiteral("next_invoice_number"), JSON(nextInvoice)},
        {QStringLiteral("next_quote_number"), JSON(nextQuote)},
        {QStringLiteral("template"), JSON(business.templateID())},
        {QStringLiteral("has_bank_details"),
            JSON(!business.iban().isEmpty() || !business.accountNumber().isEmpty())},
        {QStringLiteral("missing_for_invoices"), JSON(std::move(missing))},
    });
    return result;
}

// Setters run as the arguments are read, so a later argument may fail after earlier ones were
// applied. That leaves nothing behind, because the changes sit in the call's own context until
// save().
ToolResult update(AssistantActions &runner, const JSON &arguments)
{
    if (!runner.business())
        throw AssistantError(QStringLiteral("Your business details can't be read."));
    Business &business = *runner.business();
    QStringList noted;
    QStringList bank;
    for (const TextField &field : kProfileFields) {
        const QString key = QString::fromLatin1(field.key);
        const std::optional<JSON> value = arguments[key];
        const std::optional<QString> given = value ? value->string() : std::nullopt;
        if (!given)
            continue;
        const QString text = TextTrim::whiteSpaceAndLineBreaks(*given);
        // Missing, non-text and blank values are skipped alike, so a text field can be replaced
        // here but not emptied.
        if (text.isEmpty())
            continue;
        checkBankDetails(key, text);
        (business.*field.set)(text);
        // Works on a copy because replace() changes the string in place and isBankField() still
        // needs the original key. "vat_id" is reported as "vat id".
        const QString name = QString(key).replace(u'_', u' ');
        noted.append(name);
        if (isBankField(key))
            bank.append(name);
    }
    // "de" is stored as "DE". An unknown code fails the whole call, and the text fields set above
    // are dropped with it.
    if (const std::optional<JSON> value = arguments[QStringLiteral("country")]) {
        if (const std::optional<QString> text = value->text()) {
            const QString code = text->toUpper();
            if (!Countries::isKnown(code))
                throw AssistantError(QStringLiteral("\u201c") + *text
                    + QStringLiteral("\u201d isn't a country code; use two letters, e.g. DE."));
            business.setCountryCode(code);
            noted.append(QStringLiteral("country"));
        }
    }
    // What counts is that a boolean was given, not its value, so false is applied and reported as
    // a change too.
    if (const std::optional<JSON> value = arguments[QStringLiteral("tax_exempt")]) {
        if (const std::optional<bool> exempt = value->boolValue()) {
            business.setTaxExempt(*exempt);
            noted.append(QStringLiteral("tax exemption"));
        }
    }
    // Stops before save() when no usable argument was found. A value equal to the stored one still
    // counts as given.
    if (noted.isEmpty())
        throw AssistantError(QStringLiteral("Nothing to change was given."));
    // Saving comes before the answer is built: if it throws, the assistant is not told that
    // anything was updated.
    runner.save();
    ToolResult result {QStringLiteral("Updated your ") + noted.join(QStringLiteral(", ")) + u'.'};
    result.summary = QStringLiteral("Updated your business details");
    // The log line names the bank fields but not their values, for example "Updated your business
    // details including iban, bic". The summary was set just above, so dereferencing it is valid.
    if (!bank.isEmpty())
        *result.summary += QStringLiteral(" including ") + bank.join(QStringLiteral(", "));
    return result;
}

} // namespace BusinessProfileTools
