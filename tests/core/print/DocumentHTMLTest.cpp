/*
 * Pins the HTML page and the stylesheet that DocumentHTML makes from a PrintedDocument and its
 * settings. The page tests start from a full or a bare model, change a few fields, render, and
 * then count or locate exact markup fragments; the stylesheet tests call css or tint directly with
 * chosen values. Expected counts depend on the sample texts in the full model, so a new value
 * there can break table rows far below it.
 */
#include "core/print/DocumentHTML.h"

#include "core/print/MarkdownLight.h"
#include "core/print/PrintedDocument.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

// Table rows print as their name.
using ::PrintTo;

using Key = DocumentStrings::Key;
using Row = PrintedDocument::Row;

// The lengths are spelled out by hand: 8 leading bytes plus 10 characters give 18 here, and 8 plus
// 8 give 16 for the QR sample. A change to either text needs its length changed too, or QByteArray
// would cut the literal or read past it. The differing tails let the image test tell the two apart
// as base64 text.
const QByteArray kLogo = QByteArray("\x89PNG\r\n\x1a\nlogo-bytes", 18);
const QByteArray kQR = QByteArray("\x89PNG\r\n\x1a\nqr-bytes", 16);

// An invoice with every optional block filled.
PrintedDocument fullModel()
{
    // The settings keep their defaults apart from the footer note, and tests rely on that: the
    // sender line is expected in the classic design only, so a different default design would
    // break its rows.
    PrintedDocument doc;
    doc.title = QStringLiteral("Invoice");
    doc.number = QStringLiteral("2025-007");
    doc.subtitle = QStringLiteral("Website relaunch");
    doc.reference = QStringLiteral("Credit note for invoice 2025-001");
    doc.meta = {{QStringLiteral("Date"), QStringLiteral("7 March 2025")},
        {QStringLiteral("Due date"), QStringLiteral("21 March 2025")}};
    doc.logoPNG = kLogo;
    doc.seller = {QStringLiteral("Acme Studio"), QStringLiteral("1 Main Street"),
        QStringLiteral("10115 Berlin")};
    doc.sellerContact = {QStringLiteral("+49 30 123"), QStringLiteral("hello@acme.example")};
    doc.senderLine = QStringLiteral("Acme Studio · 1 Main Street · 10115 Berlin");
    doc.buyer
        = {QStringLiteral("Beta GmbH"), QStringLiteral("Ann Smith"), QStringLiteral("2 Side Road")};
    doc.buyerIDs = {{QStringLiteral("VAT ID"), QStringLiteral("DE123")}};
    doc.introHTML = MarkdownLight::html(u"Thank you for **your** order.");
    doc.outroHTML = MarkdownLight::html(u"- Kind regards");
    // The final flag makes the second line print as a "sub" row instead of an "item" row. Only the
    // first line has details and a 19% rate, which is why the details and tax cell fragments are
    // expected exactly once.
    doc.lines = {
        {QStringLiteral("Design"), MarkdownLight::html(u"Two drafts"), QStringLiteral("2 h"),
            QStringLiteral("€50.00"), QStringLiteral("19%"), QStringLiteral("€100.00"), false},
        {QStringLiteral("Sketches"), QString(), QStringLiteral("1"), QStringLiteral("€10.00"),
            QStringLiteral("7%"), QStringLiteral("€10.00"), true},
    };
    doc.showsTaxColumn = true;
    // Subtotal has to stay first: the discount_and_fee_rows case cuts this list to one entry and
    // expects the loyalty and shipping rows to vanish together.
    doc.totals = {{QStringLiteral("Subtotal"), QStringLiteral("€110.00")},
        {QStringLiteral("Loyalty 10%"), QStringLiteral("-€11.00")},
        {QStringLiteral("Shipping"), QStringLiteral("€5.00")}};
    doc.total = {QStringLiteral("Total"), QStringLiteral("€123.00")};
    doc.paidRows = {{QStringLiteral("Paid"), QStringLiteral("-€23.00")}};
    // The amounts are ready-made texts that agree with each other: €123.00 less the €23.00 paid
    // leaves €100.00, the sum the payment sentence also names.
    doc.amountDueRow = Row {QStringLiteral("Amount due"), QStringLiteral("€100.00")};
    doc.taxExemptNote = QStringLiteral("Exempt under section 19.");
    doc.paymentSentence = QStringLiteral("Please pay €100.00 by 21 March 2025.");
    doc.bankRows = {{QStringLiteral("IBAN"), QStringLiteral("DE89 3704 0044 0532 0130 00")}};
    doc.qrPNG = kQR;
    doc.sellerIDs = {{QStringLiteral("VAT ID"), QStringLiteral("DE999")},
        {QStringLiteral("Tax number"), QStringLiteral("12/345")}};
    // The note is stored twice, but the page prints the document's own copy: the
    // footer_without_note case clears only that one and expects the note to disappear.
    doc.settings.footerNote = doc.footerNote = QStringLiteral("Registered in Berlin");
    return doc;
}

// Nothing optional: no logo, ids, notes, lines, payment or footer.
PrintedDocument bareModel()
{
    PrintedDocument doc;
    doc.title = QStringLiteral("Quote");
    doc.number = QStringLiteral("Q-1");
    doc.seller = {QStringLiteral("Acme")};
    doc.total = {QStringLiteral("Total"), QStringLiteral("€0.00")};
    // The full model never sets this flag and still prints its lines table, so lines are shown by
    // default and have to be switched off here.
    doc.showsLines = false;
    return doc;
}

// Concatenation of pieces; QString has no operator+ for UTF-16 literals.
QString cat(std::initializer_list<QStringView> pieces)
{
    // The views may point into temporary strings created in the call, because the characters are
    // copied here before those temporaries die at the end of the caller's full expression.
    QString out;
    for (const QStringView piece : pieces)
        out.append(piece);
    return out;
}

qsizetype count(const QString &page, QStringView needle)
{
    return page.count(needle);
}

// The page without its stylesheet, so that assertions on markup cannot match a CSS rule.
QString markup(const QString &page)
{
    const qsizetype begin = page.indexOf(u"<style>");
    const qsizetype end = page.indexOf(u"</style>");
    // A missing tag gives -1. If either tag is absent, or the closing one comes first, the page is
    // returned whole rather than cut at a wrong place.
    if (begin < 0 || end < begin)
        return page;
    // The 8 is the length of "</style>", so both tags go along with the rules between them.
    return page.left(begin) + page.mid(end + 8);
}

// --- Optional blocks ----------------------------------------------------------------------

struct BlockRow
{
    const char *name;
    // Runs on a fresh full model for each row, so one row's edit cannot leak into the next.
    std::function<void(PrintedDocument &)> change;
    const char16_t *fragment;
    // How often the fragment appears on the full page before and after the change.
    qsizetype before;
    qsizetype after;
};

class DocumentHTMLBlocks : public ::testing::TestWithParam<BlockRow>
{
};

TEST_P(DocumentHTMLBlocks, appear_only_with_their_content)
{
    const BlockRow &row = GetParam();
    PrintedDocument changed = fullModel();
    row.change(changed);

    const QString full = markup(DocumentHTML::render(fullModel()));
    const QString page = markup(DocumentHTML::render(changed));

    // The count before the change guards the one after it: a misspelt fragment would also be found
    // 0 times on the changed page, but it fails here first.
    EXPECT_EQ(count(full, row.fragment), row.before);
    EXPECT_EQ(count(page, row.fragment), row.after);
}

// Most rows empty one field and expect its block to go from one occurrence to none. A few show
// dependencies instead: clearing the payment sentence removes the whole payment section even
// though bank rows and QR code are still set, and the footer then prints outside it with class
// "foot" instead of "foot-inline". Totals stay when the lines table is hidden, hence 1 and 1. The
// sellerContact row starts at 2 because each of the two contact entries has its own div.
const BlockRow kBlocks[] = {
    {"logo", [](auto &d) { d.logoPNG.reset(); }, u"<div class=\"logo\"><img alt=\"\" src=\"", 1, 0},
    {"qr_code", [](auto &d) { d.qrPNG.reset(); }, u"<div class=\"qr\"><img alt=\"\" src=\"", 1, 0},
    {"scan_label_goes_with_qr", [](auto &d) { d.qrPNG.reset(); }, u"Scan to pay</div>", 1, 0},
    {"seller_contact", [](auto &d) { d.sellerContact.clear(); }, u"<div class=\"contact\">", 2, 0},
    {"sender_line_classic_only", [](auto &d) { d.settings.design = TemplateDesign::modern; },
        u"<div class=\"sender\">", 1, 0},
    {"empty_sender_line", [](auto &d) { d.senderLine.clear(); }, u"<div class=\"sender\">", 1, 0},
    {"buyer_ids", [](auto &d) { d.buyerIDs.clear(); },
        u"<div class=\"buyer-id\">VAT ID: DE123</div>", 1, 0},
    {"subtitle", [](auto &d) { d.subtitle.clear(); }, u"<h2 class=\"subtitle\">", 1, 0},
    {"reference", [](auto &d) { d.reference.clear(); }, u"<p class=\"reference\">", 1, 0},
    {"intro", [](auto &d) { d.introHTML.clear(); },
        u"<div class=\"text intro\"><p>Thank you for <strong>your</strong> order.</p></div>", 1, 0},
    {"outro", [](auto &d) { d.outroHTML.clear(); },
        u"<div class=\"text outro\"><ul><li>Kind regards</li></ul></div>", 1, 0},
    {"exempt_note", [](auto &d) { d.taxExemptNote.clear(); },
        u"<p class=\"exempt\">Exempt under section 19.</p>", 1, 0},
    {"line_details", [](auto &d) { d.lines[0].detailsHTML.clear(); },
        u"<div class=\"details\"><p>Two drafts</p></div>", 1, 0},
    {"lines_table", [](auto &d) { d.showsLines = false; }, u"<table class=\"lines\">", 1, 0},
    {"totals_stay_without_lines", [](auto &d) { d.showsLines = false; },
        u"<div class=\"totals-wrap\"><table class=\"totals\">", 1, 1},
    {"tax_header", [](auto &d) { d.showsTaxColumn = false; }, u"<th class=\"num\">%</th>", 1, 0},
    {"tax_cells", [](auto &d) { d.showsTaxColumn = false; }, u"<td class=\"num\">19%</td>", 1, 0},
    {"discount_and_fee_rows", [](auto &d) { d.totals.resize(1); },
        u"<tr><td class=\"label\">Loyalty 10%</td><td class=\"num\">-€11.00</td></tr>"
        u"<tr><td class=\"label\">Shipping</td>",
        1, 0},
    {"paid_rows", [](auto &d) { d.paidRows.clear(); },
        u"<tr class=\"paid\"><td class=\"label\">Paid</td><td class=\"num\">-€23.00</td></tr>", 1,
        0},
    {"amount_due", [](auto &d) { d.amountDueRow.reset(); },
        u"<tr class=\"due\"><td class=\"label\">Amount due</td>", 1, 0},
    {"bank_table", [](auto &d) { d.bankRows.clear(); }, u"<table class=\"bank\">", 1, 0},
    {"payment_section", [](auto &d) { d.paymentSentence.clear(); }, u"<section class=\"payment\">",
        1, 0},
    {"footer_moves_out_of_payment", [](auto &d) { d.paymentSentence.clear(); },
        u"<footer class=\"foot\">", 0, 1},
    {"footer_without_ids", [](auto &d) { d.sellerIDs.clear(); },
        u"<footer class=\"foot-inline\"><div class=\"foot-note\">Registered in Berlin</div>", 0, 1},
    {"footer_without_note", [](auto &d) { d.footerNote.clear(); }, u"<div class=\"foot-note\">", 1,
        0},
    {"no_footer_without_ids_and_note",
        [](auto &d) {
            // Both have to go, since the footer_without_ids case shows that a note alone keeps the
            // footer.
            d.sellerIDs.clear();
            d.footerNote.clear();
        },
        u"<footer", 1, 0},
};

// The row name becomes the last part of the test name, so GoogleTest needs it unique within the
// table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, DocumentHTMLBlocks, ::testing::ValuesIn(kBlocks),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DocumentHTML, bare_page_has_exact_structure)
{
    PrintedDocument doc = bareModel();
    doc.settings.logoPosition = LogoPosition::right;

    const QString page = DocumentHTML::render(doc);

    const QString head = QStringLiteral("<!doctype html><html lang=\"en\"><head><meta "
                                        "charset=\"utf-8\">\n<title>Quote Q-1</title><style>");
    EXPECT_TRUE(page.startsWith(head)) << page.left(200).toStdString();
    // The two breaks are the one after the charset tag and the one after </head>; the stylesheet's
    // own line breaks are already cut out.
    EXPECT_EQ(markup(page).count(u'\n'), 2);
    const QString body = page.mid(page.indexOf(u"</style>"));
    // Comparing the whole body shows what remains when nothing optional is set: the meta table and
    // the buyer div are still written, though empty, while sender line, subtitle, notes, payment
    // section and footer leave no trace. The logo position reaches the body class even without a
    // logo.
    EXPECT_EQ(body,
        QStringLiteral("</style></head>\n<body class=\"design-classic logo-right\">"
                       "<header class=\"head\"><div class=\"seller\"><div "
                       "class=\"seller-name\">Acme</div></div></header>"
                       "<section class=\"parties\"><div class=\"meta\"><h1>Quote</h1><table>"
                       "</table></div><div class=\"buyer\"></div></section>"
                       "<div class=\"totals-wrap\"><table class=\"totals\"><tr "
                       "class=\"total\"><td class=\"label\">Total</td><td "
                       "class=\"num\">€0.00</td></tr></table></div></body></html>"));
}

TEST(DocumentHTML, full_page_orders_its_blocks)
{
    const QString page = markup(DocumentHTML::render(fullModel()));

    // The footer comes before the QR code because it belongs to the payment text column, while the
    // code stands after that column within the same section.
    const char16_t *order[]
        = {u"<header class=\"head\">", u"<div class=\"logo\">", u"<div class=\"seller\">",
            u"<section class=\"parties\">", u"<div class=\"meta\"><h1>Invoice</h1>",
            u"<div class=\"sender\">", u"<div class=\"buyer-name\">", u"<h2 class=\"subtitle\">",
            u"<p class=\"reference\">", u"<div class=\"text intro\">", u"<table class=\"lines\">",
            u"<tr class=\"item\">", u"<tr class=\"sub\">", u"<div class=\"totals-wrap\">",
            u"<tr class=\"total\">", u"<tr class=\"paid\">", u"<tr class=\"due\">",
            u"<p class=\"exempt\">", u"<div class=\"text outro\">",
            u"<section class=\"payment\"><div class=\"pay-text\"><h3>Payment</h3><p>",
            u"<table class=\"bank\">", u"<footer class=\"foot-inline\">", u"<div class=\"qr\">",
            u"</section></body></html>"};
    // Starting at -1 also catches missing fragments: indexOf gives -1 for them, which is never
    // greater than the last position. Only first occurrences are compared, so a fragment must not
    // also appear earlier on the page.
    qsizetype last = -1;
    for (const char16_t *fragment : order) {
        const qsizetype at = page.indexOf(QStringView(fragment));
        EXPECT_GT(at, last) << QString::fromUtf16(fragment).toStdString();
        last = at;
    }
    EXPECT_TRUE(page.endsWith(u"</section></body></html>"));
}

TEST(DocumentHTML, lists_seller_buyer_meta_and_footer_ids)
{
    const QString page = markup(DocumentHTML::render(fullModel()));

    EXPECT_EQ(count(page, u"<div class=\"seller-name\">Acme Studio</div>"), 1);
    // Only the first seller line carries a class name; the address lines after it get an empty
    // class attribute, which is part of the exact text. The buyer block below follows the same
    // pattern.
    EXPECT_EQ(count(page,
                  u"<div class=\"seller-name\">Acme Studio</div><div class=\"\">1 Main "
                  u"Street</div><div class=\"\">10115 Berlin</div>"),
        1);
    EXPECT_EQ(count(page,
                  u"<div class=\"buyer-name\">Beta GmbH</div><div class=\"\">Ann "
                  u"Smith</div><div class=\"\">2 Side Road</div>"),
        1);
    // Each word of a meta value gets its own span, so "21 March 2025" becomes three spans with
    // plain spaces between them. A search for the date as one string would find nothing here.
    EXPECT_EQ(
        count(page,
            u"<tr><td class=\"label\">Due date</td><td><span class=\"whole\">21</span> "
            u"<span class=\"whole\">March</span> <span class=\"whole\">2025</span></td></tr>"),
        1);
    const DocumentStrings strings(DocumentLanguage::english);
    EXPECT_EQ(count(page, cat({u"<th class=\"desc\">", strings[Key::description], u"</th>"})), 1);
    // The ids are joined into one div with a middle dot between them, and the note follows in a
    // div of its own.
    EXPECT_EQ(count(page,
                  u"<footer class=\"foot-inline\"><div>VAT ID: DE999 \u00B7 Tax number: "
                  u"12/345</div><div class=\"foot-note\">Registered in Berlin</div></footer>"),
        1);
}

TEST(DocumentHTML, payment_without_bank_or_qr_keeps_heading_sentence_and_footer)
{
    PrintedDocument doc = fullModel();
    doc.bankRows.clear();
    doc.qrPNG.reset();

    const QString page = markup(DocumentHTML::render(doc));

    // With no bank rows the footer follows the sentence directly, so an empty bank table would
    // break this match.
    EXPECT_EQ(count(page,
                  u"<section class=\"payment\"><div class=\"pay-text\"><h3>Payment</h3><p>Please "
                  u"pay €100.00 by 21 March 2025.</p><footer class=\"foot-inline\">"),
        1);
    // The closing tags show that the footer lies inside the text column and that nothing, not even
    // an empty QR div, follows that column.
    EXPECT_EQ(count(page, u"</footer></div></section></body>"), 1);
}

// The title is the document title, a space and the number. The space is written even when the
// number is empty, so "Quote" turns into "Quote " with nothing trimmed.
TEST(DocumentHTML, title_of_a_document_without_number_ends_in_a_space)
{
    PrintedDocument doc = bareModel();
    doc.number.clear();

    EXPECT_EQ(count(DocumentHTML::render(doc), u"<title>Quote </title>"), 1);
}

TEST(DocumentHTML, images_are_embedded_png_data)
{
    const QString page = DocumentHTML::render(fullModel());

    EXPECT_EQ(count(page, u"src=\""), 2);
    // This equals the count of all src attributes above, so no image can point to a file or an
    // address.
    EXPECT_EQ(count(page, u"src=\"data:image/png;base64,"), 2);
    EXPECT_EQ(count(page, QString::fromLatin1(kLogo.toBase64())), 1);
    EXPECT_EQ(count(page, QString::fromLatin1(kQR.toBase64())), 1);
}

TEST(DocumentHTML, page_refers_to_nothing_outside_itself)
{
    for (const TemplateDesign design : allTemplateDesigns) {
        PrintedDocument doc = fullModel();
        doc.settings.design = design;

        // The stylesheet is deliberately left in, because @import and url( would sit there and not
        // in the markup. The search ignores case, so the sample texts must not contain these
        // strings either.
        const QString page = DocumentHTML::render(doc);

        for (const char16_t *banned : {u"http:", u"https:", u"file:", u"<script", u"@import",
                 u"url(", u"<link", u"<iframe", u"<object", u"href="}) {
            EXPECT_FALSE(page.contains(QStringView(banned), Qt::CaseInsensitive))
                << rawValue(design).toStdString() << " has "
                << QString::fromUtf16(banned).toStdString();
        }
        // Matches inline event handlers such as onclick= when white space stands before them, as
        // it does between attributes.
        static const QRegularExpression handler(QStringLiteral("\\son[a-z]+="));
        EXPECT_FALSE(page.contains(handler)) << rawValue(design).toStdString();
    }
}

// --- Language -----------------------------------------------------------------------------

TEST(DocumentHTML, lang_attribute_and_labels_follow_the_document_language)
{
    for (const DocumentLanguage language : allDocumentLanguages) {
        PrintedDocument doc = fullModel();
        doc.language = language;
        // Language and strings are separate fields, so both are set; otherwise the page could
        // announce one language and print labels in another.
        doc.strings = DocumentStrings(language);

        const QString page = DocumentHTML::render(doc);

        EXPECT_TRUE(
            page.startsWith(cat({u"<!doctype html><html lang=\"", rawValue(language), u"\">"})))
            << rawValue(language).toStdString();
        // The label is escaped the same way as on the page, so a translation containing a
        // character that escape replaces still matches.
        EXPECT_TRUE(page.contains(
            cat({u"<h3>", MarkdownLight::escape(doc.strings[Key::payment]), u"</h3>"})));
        EXPECT_TRUE(page.contains(
            cat({u"\">", MarkdownLight::escape(doc.strings[Key::scanToPay]), u"</div>"})));
    }
}

// --- Hostile text -------------------------------------------------------------------------

TEST(DocumentHTML, hostile_texts_arrive_escaped_and_inert)
{
    // One string tries several ways out: a script element, quotes that could end an attribute, an
    // end tag that could close the stylesheet early, a bare ampersand, and a {date} token that
    // must not be filled in.
    const QString hostile = QStringLiteral("<script>alert(\"x\")</script></style>'&{date}");
    const QString escaped = MarkdownLight::escape(hostile);
    // Starting from the full model means the optional blocks are present, so the text reaches them
    // instead of being skipped with an empty block.
    PrintedDocument doc = fullModel();
    doc.title = doc.number = doc.subtitle = doc.reference = doc.senderLine = hostile;
    doc.seller = doc.sellerContact = doc.buyer = {hostile, hostile};
    doc.buyerIDs = doc.meta = doc.totals = doc.paidRows = doc.bankRows = doc.sellerIDs
        = {Row {hostile, hostile}};
    // The dereference needs amountDueRow to hold a value already, which the full model provides;
    // on the bare model it would be undefined behaviour.
    doc.total = *doc.amountDueRow = Row {hostile, hostile};
    doc.taxExemptNote = doc.paymentSentence = doc.footerNote = hostile;
    // These fields carry finished HTML that the page inserts as markup, as the <strong> in the
    // intro case shows. The text therefore has to pass through MarkdownLight first, just like the
    // line details below.
    doc.introHTML = doc.outroHTML = MarkdownLight::html(hostile);
    for (PrintedDocument::Line &line : doc.lines) {
        line.title = line.quantity = line.unitPrice = line.taxRate = line.amount = hostile;
        line.detailsHTML = MarkdownLight::html(hostile);
    }

    const QString page = DocumentHTML::render(doc);

    EXPECT_FALSE(page.contains(u"<script", Qt::CaseInsensitive));
    // The hostile text contains this end tag too, so a count of 1 means that only the page's own
    // one is left unescaped.
    EXPECT_EQ(count(page, u"</style>"), 1);
    EXPECT_EQ(count(page, cat({u"<title>", escaped, u" ", escaped, u"</title>"})), 1);
    // The braces are no token to the page: they print as typed.
    EXPECT_GE(count(page, u"&amp;{date}"), 40);
    // Quotes cannot close an attribute: every attribute value is one of the page's own.
    static const QRegularExpression attribute(QStringLiteral("\\s([a-z-]+)=\"([^\"]*)\""));
    // Walks over each name="value" pair left in the markup and accepts five attribute names only.
    // A new attribute in the template has to be added to this list.
    for (auto it = attribute.globalMatch(markup(page)); it.hasNext();) {
        const auto match = it.next();
        EXPECT_TRUE(
            QStringList({QStringLiteral("class"), QStringLiteral("lang"), QStringLiteral("charset"),
                            QStringLiteral("alt"), QStringLiteral("src")})
                .contains(match.captured(1)))
            << match.captured(0).toStdString();
    }
}

// --- Stylesheet ---------------------------------------------------------------------------

struct AccentRow
{
    const char *name;
    const char16_t *typed;
    // A prefix of the stylesheet, written only as far as the row needs it.
    const char16_t *root;
};

class DocumentHTMLAccent : public ::testing::TestWithParam<AccentRow>
{
};

TEST_P(DocumentHTMLAccent, reaches_the_stylesheet_only_when_valid)
{
    const AccentRow &row = GetParam();
    TemplateSettings settings;
    settings.accentColorHex = QString::fromUtf16(row.typed);

    const QString css = DocumentHTML::css(settings);

    EXPECT_TRUE(css.startsWith(QString::fromUtf16(row.root))) << css.left(120).toStdString();
    // The probes are words from the injected strings, so the fixed stylesheet may not use them
    // either: a rule of its own with display:none, or a name that merely contains "red", would
    // fail these rows.
    EXPECT_FALSE(css.contains(u"display:none"));
    EXPECT_FALSE(css.contains(u"red"));
}

// A colour counts only as a number sign and exactly six hexadecimal digits, with nothing before or
// after. Anything else is replaced by the default #2F6FED as a whole, not repaired: the valid
// #123456 at the start of an injected string is dropped along with the rest.
const AccentRow kAccents[] = {
    {"default", u"#2F6FED",
        u":root { --accent: #2F6FED; --tint: #EAF1FD; --tint-strong: #D1DFFB;\n"},
    {"lower_case_is_upper_cased", u"#1a2b3c", u":root { --accent: #1A2B3C; --tint: "},
    {"css_injection", u"red;} body{display:none", u":root { --accent: #2F6FED; --tint: #EAF1FD;"},
    {"injection_after_valid_colour", u"#123456;} body{display:none",
        u":root { --accent: #2F6FED; --tint: #EAF1FD;"},
    {"without_number_sign", u"1A2B3C", u":root { --accent: #2F6FED; --tint: #EAF1FD;"},
    {"three_digits", u"#abc", u":root { --accent: #2F6FED;"},
    {"eight_digits", u"#11223344", u":root { --accent: #2F6FED;"},
    {"leading_space", u" #1a2b3c", u":root { --accent: #2F6FED;"},
    {"empty", u"", u":root { --accent: #2F6FED;"},
};

INSTANTIATE_TEST_SUITE_P(Table, DocumentHTMLAccent, ::testing::ValuesIn(kAccents),
    [](const auto &info) { return std::string(info.param.name); });

struct TintRow
{
    const char *name;
    const char16_t *color;
    // The share of the colour in the mix; the remainder is white.
    double fraction;
    const char16_t *tint;
};

class DocumentHTMLTint : public ::testing::TestWithParam<TintRow>
{
};

TEST_P(DocumentHTMLTint, mixes_with_white)
{
    const TintRow &row = GetParam();

    EXPECT_EQ(DocumentHTML::tint(QString::fromUtf16(row.color), row.fraction),
        QString::fromUtf16(row.tint));
}

const TintRow kTints[] = {
    {"default_light", u"#2F6FED", 0.1, u"#EAF1FD"},
    {"default_strong", u"#2F6FED", 0.22, u"#D1DFFB"},
    {"half_rounds_away_from_zero", u"#000000", 0.5, u"#808080"},
    {"lower_case_digits", u"#ff0000", 0.5, u"#FF8080"},
    {"white_stays_white", u"#FFFFFF", 0.37, u"#FFFFFF"},
    {"fraction_zero_is_white", u"#123456", 0.0, u"#FFFFFF"},
    {"fraction_one_is_the_colour", u"#123456", 1.0, u"#123456"},
    {"fraction_above_one_clamped", u"#123456", 3.0, u"#123456"},
    {"fraction_below_zero_clamped", u"#123456", -2.0, u"#FFFFFF"},
    {"first_character_is_dropped_whatever_it_is", u"x2F6FED", 0.1, u"#EAF1FD"},
    {"not_hexadecimal_uses_default", u"#GGGGGG", 0.1, u"#EAF1FD"},
    {"sign_is_not_a_number", u"#-1", 0.1, u"#EAF1FD"},
    {"nothing_after_sign_uses_default", u"#", 0.22, u"#D1DFFB"},
    {"empty_uses_default", u"", 0.1, u"#EAF1FD"},
    {"short_number_is_blue_only", u"#FF", 1.0, u"#0000FF"},
    {"bits_above_red_ignored", u"#AB123456", 1.0, u"#123456"},
    {"too_long_uses_default", u"#11111111111111111", 0.1, u"#EAF1FD"},
};

INSTANTIATE_TEST_SUITE_P(Table, DocumentHTMLTint, ::testing::ValuesIn(kTints),
    [](const auto &info) { return std::string(info.param.name); });

struct DesignRow
{
    TemplateDesign design;
    // A rule that belongs to this design alone; the test also checks that it is absent from the
    // other designs.
    const char16_t *rule;
};

const DesignRow kDesigns[] = {
    {TemplateDesign::classic,
        u"h1 { text-transform: uppercase; letter-spacing: .08em; "
        u"font-size: 18pt; }"},
    {TemplateDesign::modern, u".head { border-top: 5pt solid var(--accent); padding-top: 14pt; }"},
    {TemplateDesign::minimal,
        u"h1 { color: #1d1d1f; font-weight: 300; font-size: 26pt; letter-spacing: -.01em; }"},
    {TemplateDesign::bold, u".logo img { height: calc(var(--logo-h) * 0.8); }"},
    {TemplateDesign::compact, u"table.lines tbody tr:nth-child(even) td { background: #f5f5f7; }"},
};

TEST(DocumentHTML, each_design_adds_its_own_block_after_the_base_rules)
{
    for (const DesignRow &row : kDesigns) {
        TemplateSettings settings;
        settings.design = row.design;
        PrintedDocument doc = bareModel();
        doc.settings = settings;

        const QString css = DocumentHTML::css(settings);
        const QString page = DocumentHTML::render(doc);

        const std::string name = rawValue(row.design).toStdString();
        // The .foot-inline rule stands for the base rules. Design rules have to come later,
        // because in CSS the later of two equally specific rules wins. A missing rule gives -1 and
        // fails here as well.
        EXPECT_GT(css.indexOf(QStringView(row.rule)), css.indexOf(u".foot-inline {")) << name;
        // Compares each design with each row, itself included: its own rule must be there and the
        // other four must not.
        for (const DesignRow &other : kDesigns)
            EXPECT_EQ(css.contains(QStringView(other.rule)), other.design == row.design)
                << name << " vs " << rawValue(other.design).toStdString();
        EXPECT_TRUE(
            page.contains(cat({u"<body class=\"design-", rawValue(row.design), u" logo-left\">"})))
            << name;
    }
}

TEST(DocumentHTML, stylesheet_holds_root_rule_base_rules_and_no_page_box)
{
    const QString css = DocumentHTML::css(TemplateSettings());

    // The match runs into the first base rule, "* {", so it fixes the order of the variables, the
    // line break and indentation, and that nothing stands between the root rule and the base
    // rules.
    EXPECT_TRUE(css.startsWith(u":root { --accent: #2F6FED; --tint: #EAF1FD; --tint-strong: "
                               u"#D1DFFB;\n        --font: -apple-system, system-ui, 'Helvetica "
                               u"Neue', Helvetica, Arial, sans-serif; --logo-h: 56pt; }\n* {"));
    EXPECT_EQ(count(css,
                  u"/* Room inside the printable area, so letters on the right edge aren't "
                  u"clipped. */\nbody { padding: 0 3pt; }"),
        1);
    EXPECT_EQ(count(css, u"table.lines thead { display: table-header-group; }"), 1);
    EXPECT_FALSE(css.contains(u"@page"));
    // The stylesheet is placed inside a style element, where an end tag would close it early.
    EXPECT_FALSE(css.contains(u"</"));
}

struct LookRow
{
    TemplateFont font;
    LogoSize size;
    const char16_t *fragment;
};

TEST(DocumentHTML, fonts_and_logo_heights_come_from_fixed_choices)
{
    // Font and logo size are independent settings, so four rows cover the four fonts and three
    // heights of 36, 56 and 84 points, with medium used twice. Each fragment spans the end of the
    // font list and the height, which ties both to the same root rule.
    const LookRow rows[] = {
        {TemplateFont::system, LogoSize::small,
            u"--font: -apple-system, system-ui, 'Helvetica Neue', Helvetica, Arial, sans-serif; "
            u"--logo-h: 36pt; }"},
        {TemplateFont::serif, LogoSize::medium,
            u"--font: ui-serif, 'New York', Georgia, 'Times New Roman', serif; --logo-h: 56pt; }"},
        {TemplateFont::rounded, LogoSize::large,
            u"--font: ui-rounded, 'SF Pro Rounded', -apple-system, system-ui, sans-serif; "
            u"--logo-h: 84pt; }"},
        {TemplateFont::mono, LogoSize::medium,
            u"--font: ui-monospace, 'SF Mono', Menlo, monospace; --logo-h: 56pt; }"},
    };
    for (const LookRow &row : rows) {
        TemplateSettings settings;
        settings.font = row.font;
        settings.logoSize = row.size;

        EXPECT_TRUE(DocumentHTML::css(settings).contains(QStringView(row.fragment)))
            << rawValue(row.font).toStdString();
    }
}

} // namespace
