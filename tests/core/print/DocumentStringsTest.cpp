/*
 * Checks the translated texts that DocumentStrings supplies for printed documents. One test sweeps
 * all keys in all languages for general rules, tables then pin chosen texts and tax labels, and
 * the rest cover key names, token filling and the mapping from document kinds, reminder levels and
 * deliveries to texts. A changed translation may therefore need an edit in a table as well as pass
 * the sweep.
 */
#include "core/print/DocumentStrings.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace {

// Table rows print as their name.
using ::PrintTo;

using DocumentStringsKey = DocumentStrings::Key;

constexpr auto en = DocumentLanguage::english;
constexpr auto de = DocumentLanguage::german;
constexpr auto fr = DocumentLanguage::french;
constexpr auto es = DocumentLanguage::spanish;
constexpr auto nl = DocumentLanguage::dutch;
constexpr auto it = DocumentLanguage::italian;

QSet<QString> tokensOf(const QString &text)
{
    // Captures the name between braces: "Please pay {total} by {date}." gives total and date. The
    // result is a set, so a translation may put its tokens in another order or repeat one.
    static const QRegularExpression token(QStringLiteral("\\{(\\w+)\\}"));
    QSet<QString> names;
    for (auto match = token.globalMatch(text); match.hasNext();)
        names.insert(match.next().captured(1));
    return names;
}

QSet<QString> set(std::initializer_list<const char *> names)
{
    QSet<QString> out;
    for (const char *name : names)
        out.insert(QString::fromLatin1(name));
    return out;
}

TEST(DocumentStrings, every_key_has_its_own_text_and_tokens_in_every_language)
{
    // Lists only the keys whose texts carry tokens. A new sentence with tokens needs an entry
    // here, or the sweep below reports them as unexpected.
    const QHash<DocumentStringsKey, QSet<QString>> sentenceTokens = {
        {DocumentStringsKey::taxOn, set({"label", "rate", "base"})},
        {DocumentStringsKey::payBy, set({"total", "date"})},
        {DocumentStringsKey::payOnReceipt, set({"total"})},
        {DocumentStringsKey::creditNoteFor, set({"number", "date"})},
        {DocumentStringsKey::page, set({"page", "pages"})},
        {DocumentStringsKey::reminderText1, set({"number", "date"})},
        {DocumentStringsKey::reminderText2, set({"number", "date"})},
        {DocumentStringsKey::reminderText3, set({"number", "date"})},
    };
    // The sweep visits only what allKeys returns, so a key missing from that list would go
    // unnoticed without this fixed count. Adding a key means raising the number.
    ASSERT_EQ(DocumentStrings::allKeys().size(), 44u);

    for (const DocumentStringsKey key : DocumentStrings::allKeys()) {
        for (const DocumentLanguage language : allDocumentLanguages) {
            SCOPED_TRACE(DocumentStrings::rawValue(key).toStdString() + " in "
                + rawValue(language).toStdString());
            const QString text = DocumentStrings(language)[key];

            EXPECT_FALSE(text.isEmpty());
            // A text identical to its key name is treated as a missing translation. The comparison
            // is case-sensitive.
            EXPECT_NE(text, DocumentStrings::rawValue(key));
            EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C));
            // For a key without an entry, value returns an empty set, so its text must contain no
            // token at all.
            EXPECT_EQ(tokensOf(text), sentenceTokens.value(key));
        }
    }
}

struct TextRow
{
    const char *name;
    DocumentLanguage language;
    DocumentStringsKey key;
    const char16_t *text;
};

// These rows fix the exact characters where a lookalike could slip in, such as the degree sign in
// French, the ordinal sign in Spanish and the plain apostrophe in "jusqu'au".
const TextRow kTextRows[] = {
    {"de_invoice", de, DocumentStringsKey::invoice, u"Rechnung"},
    {"de_due_date", de, DocumentStringsKey::dueDate, u"F\u00e4llig am"},
    {"de_late_fee", de, DocumentStringsKey::lateFee, u"Mahngeb\u00fchr"},
    {"es_credit_note", es, DocumentStringsKey::creditNote, u"Factura rectificativa"},
    {"fr_client_number_degree_sign", fr, DocumentStringsKey::clientNumber, u"N\u00b0 client"},
    {"es_invoice_number_ordinal", es, DocumentStringsKey::invoiceNumber, u"N.\u00ba de factura"},
    {"fr_plain_apostrophe", fr, DocumentStringsKey::validUntil, u"Valable jusqu'au"},
    {"it_final_notice", it, DocumentStringsKey::reminder3, u"Ultimo sollecito"},
    {"nl_page", nl, DocumentStringsKey::page, u"Pagina {page} van {pages}"},
    {"en_pay_by", en, DocumentStringsKey::payBy, u"Please pay {total} by {date}."},
};

class DocumentStringsText : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(DocumentStringsText, looks_up_the_language_text)
{
    const TextRow &row = GetParam();

    EXPECT_EQ(DocumentStrings(row.language)[row.key], QString::fromUtf16(row.text));
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentStringsText, ::testing::ValuesIn(kTextRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DocumentStrings, keys_round_trip_through_their_case_names)
{
    for (const DocumentStringsKey key : DocumentStrings::allKeys())
        EXPECT_EQ(DocumentStrings::keyFromRawValue(DocumentStrings::rawValue(key)), key);
    EXPECT_EQ(DocumentStrings::rawValue(DocumentStringsKey::creditNote), u"creditNote");
    // Lookup is case-sensitive, and an unknown or empty name gives no key instead of a default.
    EXPECT_EQ(DocumentStrings::keyFromRawValue(u"Invoice"), std::nullopt);
    EXPECT_EQ(DocumentStrings::keyFromRawValue(u""), std::nullopt);
}

TEST(DocumentStrings, format_fills_named_tokens)
{
    const DocumentStrings german(de);
    const DocumentStrings english(en);

    EXPECT_EQ(german.format(DocumentStringsKey::taxOn,
                  {{u"label"_qs, u"VAT"_qs}, {u"rate"_qs, u"19%"_qs},
                      {u"base"_qs, u"100,00\u00a0\u20ac"_qs}}),
        u"VAT 19% auf 100,00\u00a0\u20ac");
    // A token without a value stays in the text as typed, here {date}, and a value without a token
    // is ignored; neither is an error.
    EXPECT_EQ(english.format(DocumentStringsKey::payBy, {{u"total"_qs, u"$5.00"_qs}, {u"unused"_qs, u"x"_qs}}),
        u"Please pay $5.00 by {date}.");
    EXPECT_EQ(english.format(DocumentStringsKey::invoice, {{u"total"_qs, u"x"_qs}}), u"Invoice");
}

// Tokens are filled in one pass over the original text. Replacing total first and date afterwards
// would turn the first case into "Please pay 1 May by 1 May.", because the inserted {date} would
// be filled too.
TEST(DocumentStrings, format_never_rescans_inserted_values)
{
    const DocumentStrings english(en);

    EXPECT_EQ(english.format(DocumentStringsKey::payBy, {{u"total"_qs, u"{date}"_qs}, {u"date"_qs, u"1 May"_qs}}),
        u"Please pay {date} by 1 May.");
    // Each value names the other's token: any order of plain replacements would rewrite one.
    EXPECT_EQ(
        english.format(DocumentStringsKey::payBy, {{u"total"_qs, u"{date}"_qs}, {u"date"_qs, u"{total}"_qs}}),
        u"Please pay {date} by {total}.");
}

TEST(DocumentStrings, titles_and_labels_of_kinds_levels_and_deliveries)
{
    const DocumentStrings english(DocumentLanguage::english);
    const DocumentStrings german(DocumentLanguage::german);
    // A recurring document has no title of its own and prints as an invoice, so two kinds share
    // "Rechnung".
    const std::pair<DocumentKind, const char *> kinds[]
        = {{DocumentKind::invoice, "Rechnung"}, {DocumentKind::quote, "Angebot"},
            {DocumentKind::creditNote, "Gutschrift"}, {DocumentKind::recurring, "Rechnung"}};
    for (const auto &[kind, germanTitle] : kinds)
        EXPECT_EQ(german.title(kind), QString::fromUtf8(germanTitle)) << rawValue(kind);
    EXPECT_EQ(english.title(DocumentKind::creditNote), u"Credit Note");

    const std::tuple<ReminderLevel, const char *, DocumentStringsKey> levels[]
        = {{ReminderLevel::first, "Payment Reminder", DocumentStringsKey::reminderText1},
            {ReminderLevel::second, "Second Reminder", DocumentStringsKey::reminderText2},
            {ReminderLevel::final, "Final Notice", DocumentStringsKey::reminderText3}};
    // The title depends on the language, while reminderText returns only a key, which is why it is
    // called without an instance. The caller still has to look that key up.
    for (const auto &[level, title, text] : levels) {
        EXPECT_EQ(english.title(level), QString::fromUtf8(title));
        EXPECT_EQ(DocumentStrings::reminderText(level), text);
    }

    // No delivery gives an empty label. QString equality treats null and empty strings alike, so
    // either would pass.
    const std::pair<DeliveryKind, const char *> deliveries[] = {{DeliveryKind::none, ""},
        {DeliveryKind::deliveryDate, "Delivery date"}, {DeliveryKind::serviceDate, "Service date"},
        {DeliveryKind::deliveryPeriod, "Delivery period"},
        {DeliveryKind::servicePeriod, "Service period"}};
    for (const auto &[delivery, label] : deliveries)
        EXPECT_EQ(english.deliveryLabel(delivery), QString::fromUtf8(label));
}

struct TaxRow
{
    const char *name;
    int taxLabelRaw;
    DocumentLanguage language;
    const char16_t *taxLabel;
    const char16_t *taxIDLabel;
};

// The raw numbers 0 to 4 select VAT, GST, sales tax, plain tax and the custom name; any other
// number tried here, 9 or -3, reads as VAT. VAT has its own id label in each language and GST uses
// GSTIN, while the others append " ID" to the tax label, as in "Belasting ID".
const TaxRow kTaxRows[] = {
    {"vat_de", 0, de, u"USt.", u"USt-IdNr."},
    {"vat_fr", 0, fr, u"TVA", u"N\u00b0 TVA"},
    {"vat_nl", 0, nl, u"btw", u"Btw-nummer"},
    {"gst_it", 1, it, u"GST", u"GSTIN"},
    {"sales_tax_en", 2, en, u"Sales tax", u"Sales tax ID"},
    {"sales_tax_nl", 2, nl, u"Belasting", u"Belasting ID"},
    {"tax_es", 3, es, u"Impuesto", u"Impuesto ID"},
    {"custom_any_language", 4, de, u"Kommunalsteuer", u"Kommunalsteuer ID"},
    {"unknown_reads_as_vat", 9, it, u"IVA", u"Partita IVA"},
    {"negative_reads_as_vat", -3, es, u"IVA", u"NIF-IVA"},
};

class DocumentStringsTax : public ::testing::TestWithParam<TaxRow>
{
};

TEST_P(DocumentStringsTax, names_the_tax_and_its_identification_number)
{
    const TaxRow &row = GetParam();
    const DocumentStrings strings(row.language);
    // The custom name is passed for each row, but only raw value 4 may use it; for the others it
    // must not show up in either label.
    const QString customName = u"Kommunalsteuer"_qs;

    EXPECT_EQ(strings.taxLabel(row.taxLabelRaw, customName), QString::fromUtf16(row.taxLabel));
    EXPECT_EQ(strings.taxIDLabel(row.taxLabelRaw, customName), QString::fromUtf16(row.taxIDLabel));
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentStringsTax, ::testing::ValuesIn(kTaxRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
