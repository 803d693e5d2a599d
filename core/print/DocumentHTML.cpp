/*
 * Builds the complete HTML page for a printed document, with its styles and images inside, so that
 * it needs no other file. render() writes the parts from top to bottom into one string through the
 * Html appender, and css() puts the user's colour, font and logo size into variables that the base
 * and design rules use. The page's own words go through esc() and outside text through field(),
 * while the members ending in HTML are inserted as they are and must already be markup. The footer
 * is written once: inside the payment section when there is a payment sentence, otherwise at the
 * end of the body.
 */
#include "core/print/DocumentHTML.h"

#include "core/print/MarkdownLight.h"
#include "core/print/PrintedDocument.h"
#include "core/print/TemplateSettings.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using Key = DocumentStrings::Key;

// The page's own words (labels, headings) and attribute values, escaped.
QString esc(QStringView text)
{
    return MarkdownLight::escape(text);
}

// One field of outside text on the page (a name, an address line, an item, a value), escaped
// and isolated: a direction mark it leaves open ends with it, and its right-to-left words
// can't turn the words beside it around.
QString field(QStringView text)
{
    return MarkdownLight::isolatedHtml(text, MarkdownLight::escape(text));
}

// Reads 1 to 16 hex digits of either case. Empty or longer text, or any other character, gives no
// value; there is no partial result.
std::optional<uint64_t> hexValue(QStringView digits)
{
    // Sixteen digits of four bits fill the 64 bits exactly, so the shift below never pushes a
    // digit out.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value << 4 | uint64_t(digit);
    }
    return value;
}

// Each list ends in a generic family, so the page still gets a fitting face where none of the
// named fonts is installed.
QString fontStack(TemplateFont font)
{
    switch (font) {
    case TemplateFont::serif:
        return QStringLiteral("ui-serif, 'New York', Georgia, 'Times New Roman', serif");
    case TemplateFont::rounded:
        return QStringLiteral("ui-rounded, 'SF Pro Rounded', -apple-system, system-ui, sans-serif");
    case TemplateFont::mono:
        return QStringLiteral("ui-monospace, 'SF Mono', Menlo, monospace");
    // Leaves the switch for the return below, which also serves any value outside the enum.
    case TemplateFont::system:
        break;
    }
    return QStringLiteral(
        "-apple-system, system-ui, 'Helvetica Neue', Helvetica, Arial, sans-serif");
}

// Height in points, handed to the rules as --logo-h. Only the height is fixed: the width follows
// the picture, up to the limit in the base rules.
int logoHeight(LogoSize size)
{
    switch (size) {
    case LogoSize::small:
        return 36;
    case LogoSize::large:
        return 84;
    case LogoSize::medium:
        break;
    }
    // Medium, and any value outside the enum. The bold design scales the height by 0.8, which
    // makes 44.8pt of these 56.
    return 56;
}

// The rules shared by all designs. They rely on the variables css() defines ahead of them, and
// their selectors are the class names the append functions write, so a class renamed in one place
// must be renamed in the other.
const QString &baseRules()
{
    // Built on the first call and kept, as nothing in it depends on the settings. Some lengths
    // hang together: the meta table leaves 234pt free, which is the buyer's minimum of 210pt plus
    // the table's left margin of 24pt. The meta block has `display: contents`, so its title and
    // table float directly within the parties section and the buyer block can stand beside them.
    static const QString rules = QStringLiteral(
        "* { box-sizing: border-box; }\n"
        "html, body { margin: 0; padding: 0; background: white; }\n"
        "/* Room inside the printable area, so letters on the right edge aren't clipped. */\n"
        "body { padding: 0 3pt; }\n"
        "body { font-family: var(--font); font-size: 9.5pt; line-height: 1.38; color: #1d1d1f; "
        "-webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
        "/* Nothing may be wider than the printable area: the print would shrink the whole page\n"
        "   to fit it. Words too long for their column break where they must. */\n"
        "body { overflow-wrap: anywhere; }\n"
        "/* A title is one word of the app's own and fits beside the sender; broken, it would\n"
        "   read as two words (\"ZAHLUNGSERINNERUN G\"). */\n"
        "h1 { overflow-wrap: normal; }\n"
        ".head { display: flex; align-items: flex-start; justify-content: space-between; gap: "
        "24pt; margin-bottom: 20pt; }\n"
        ".logo img { height: var(--logo-h); max-width: 230pt; object-fit: contain; display: "
        "block; }\n"
        "body.logo-right .head { flex-direction: row-reverse; }\n"
        "body.logo-right .seller { text-align: left; }\n"
        "body.logo-center .head { flex-direction: column; align-items: center; text-align: "
        "center; gap: 10pt; }\n"
        "body.logo-center .seller { text-align: center; }\n"
        ".seller { text-align: right; font-size: 8.5pt; color: #555; margin-left: auto; }\n"
        "body.logo-right .seller, body.logo-center .seller { margin-left: 0; }\n"
        ".seller-name { font-weight: 600; color: #1d1d1f; font-size: 9.5pt; }\n"
        "/* The title and the meta table float right, the buyer block takes the width beside\n"
        "   them. The table keeps the width its values need and the buyer's lines wrap; a title\n"
        "   too long to stand beside the buyer's narrowest block stands above the parties. */\n"
        ".parties { display: flow-root; margin-bottom: 16pt; }\n"
        ".buyer { display: flow-root; min-width: 210pt; }\n"
        ".sender { font-size: 6.5pt; color: #777; border-bottom: 0.5pt solid #bbb; "
        "padding-bottom: 2pt; margin-bottom: 7pt; display: inline-block; }\n"
        ".buyer-name { font-weight: 600; }\n"
        ".buyer-id { margin-top: 6pt; font-size: 8.5pt; color: #555; }\n"
        ".meta { display: contents; text-align: right; }\n"
        "h1 { font-size: 22pt; line-height: 1.1; margin: 0 0 8pt; color: var(--accent); "
        "font-weight: 700; }\n"
        ".meta h1, .meta table { float: right; clear: right; margin-left: 24pt; }\n"
        "/* Room for the buyer's narrowest block and the gap beside it. */\n"
        ".meta table { max-width: calc(100% - 234pt); border-collapse: collapse; }\n"
        ".meta td { padding: 1pt 0 1pt 14pt; text-align: right; }\n"
        "/* Labels are the app's own few words, far narrower than the column: kept on one line,\n"
        "   so that long values wrap beside them. */\n"
        ".meta td.label { color: #777; white-space: nowrap; }\n"
        "/* A value breaks only between the pieces it is made of (see appendMetaValue). */\n"
        ".meta .whole { white-space: nowrap; }\n"
        ".subtitle { font-size: 13pt; font-weight: 600; margin: 0 0 8pt; }\n"
        ".reference { color: #555; margin: 0 0 10pt; }\n"
        ".text p { margin: 0 0 6pt; }\n"
        ".text ul { margin: 0 0 6pt 14pt; padding: 0; }\n"
        "table.lines { width: 100%; border-collapse: collapse; margin: 10pt 0 8pt; }\n"
        "table.lines thead { display: table-header-group; }\n"
        "table.lines th { text-align: left; font-size: 7.5pt; text-transform: uppercase; "
        "letter-spacing: .05em; color: #777;\n"
        "  font-weight: 600; padding: 6pt; border-bottom: 1pt solid #c8c8c8; }\n"
        "table.lines td { padding: 5pt 6pt; vertical-align: top; border-bottom: 0.5pt solid "
        "#e4e4e4; }\n"
        "table.lines tr { break-inside: avoid; page-break-inside: avoid; }\n"
        "th.num, td.num { text-align: right; white-space: nowrap; }\n"
        "th.desc, td.desc { width: 99%; }\n"
        ".line-title { font-weight: 600; }\n"
        "tr.sub .line-title { font-weight: 400; }\n"
        "tr.sub td.desc { padding-left: 20pt; }\n"
        "tr.sub td { color: #333; }\n"
        ".details { color: #555; font-size: 8.5pt; margin-top: 2pt; }\n"
        ".details p { margin: 0; }\n"
        ".details ul { margin: 0 0 0 12pt; padding: 0; }\n"
        ".totals-wrap { display: flex; justify-content: flex-end; break-inside: avoid; "
        "page-break-inside: avoid; }\n"
        "table.totals { border-collapse: collapse; min-width: 250pt; }\n"
        "table.totals td { padding: 2pt 6pt 2pt 18pt; }\n"
        "table.totals td.label { color: #555; text-align: left; padding-left: 0; }\n"
        "table.totals tr.total td { font-size: 13pt; font-weight: 700; color: #1d1d1f; "
        "border-top: 1pt solid #1d1d1f; padding-top: 7pt; }\n"
        "table.totals tr.paid td { padding-top: 6pt; }\n"
        "table.totals tr.due td { font-weight: 700; color: #1d1d1f; border-top: 0.5pt solid "
        "#bbb; padding-top: 4pt; }\n"
        ".exempt { margin: 8pt 0 0; color: #555; }\n"
        ".outro { margin-top: 10pt; }\n"
        ".payment { display: flex; justify-content: space-between; gap: 20pt; margin-top: 14pt; "
        "padding-top: 10pt;\n"
        "  border-top: 0.5pt solid #ddd; break-inside: avoid; page-break-inside: avoid; }\n"
        ".payment h3 { margin: 0 0 4pt; font-size: 10pt; }\n"
        ".payment p { margin: 0 0 6pt; }\n"
        "table.bank { border-collapse: collapse; font-size: 9pt; }\n"
        "table.bank td { padding: 1pt 12pt 1pt 0; }\n"
        "table.bank td.label { color: #777; }\n"
        ".qr { text-align: center; font-size: 7pt; color: #777; flex-shrink: 0; }\n"
        ".qr img { width: 76pt; height: 76pt; image-rendering: pixelated; display: block; "
        "margin-bottom: 2pt; }\n"
        ".foot { margin-top: 16pt; padding-top: 6pt; border-top: 0.5pt solid #ddd; font-size: "
        "7.5pt; color: #777;\n"
        "  break-inside: avoid; page-break-inside: avoid; }\n"
        ".foot-note { margin-top: 2pt; }\n"
        ".foot-inline { margin-top: 8pt; font-size: 7.5pt; color: #777; }\n");
    return rules;
}

// Only what differs from the base rules. Many selectors here are the same as there and win just
// because css() writes them later.
QString designRules(TemplateDesign design)
{
    switch (design) {
    case TemplateDesign::modern:
        return QStringLiteral(
            ".head { border-top: 5pt solid var(--accent); padding-top: 14pt; }\n"
            "table.lines th { background: var(--tint); color: var(--accent); border-bottom: "
            "none; }\n"
            "table.lines td { border-bottom-color: #ececec; }\n"
            "table.totals tr.total td { background: var(--accent); color: white; border-top: "
            "none; padding: 7pt 10pt; }\n"
            "table.totals tr.total td.label { color: white; padding-left: 10pt; }\n");
    // The title turns dark here, and it is the only thing the base rules paint in the accent
    // colour, so this design shows no accent at all.
    case TemplateDesign::minimal:
        return QStringLiteral(
            "body { color: #222; }\n"
            "h1 { color: #1d1d1f; font-weight: 300; font-size: 26pt; letter-spacing: -.01em; }\n"
            ".meta td.label, table.lines th, table.totals td.label { color: #9a9a9a; }\n"
            "table.lines th { text-transform: none; letter-spacing: 0; font-size: 8.5pt; "
            "font-weight: 400; border-bottom: 0.5pt solid #d8d8d8; }\n"
            "table.lines td { border-bottom: none; padding-top: 6pt; padding-bottom: 6pt; }\n"
            "table.totals tr.total td { border-top: 0.5pt solid #bbb; font-weight: 600; }\n"
            ".payment, .foot { border-top-color: #eee; }\n");
    // The header becomes a band in the accent colour. The seller's name has to be named beside the
    // block, because the base rules give it a dark colour of its own; the logo gets a white plate
    // to stand on.
    case TemplateDesign::bold:
        return QStringLiteral(
            ".head { background: var(--accent); color: white; padding: 12pt 16pt; "
            "border-radius: 8pt; align-items: center; margin-bottom: 18pt; }\n"
            ".head .seller, .head .seller-name { color: white; }\n"
            ".logo { background: white; padding: 4pt 6pt; border-radius: 6pt; }\n"
            ".logo img { height: calc(var(--logo-h) * 0.8); }\n"
            "h1 { font-size: 24pt; font-weight: 800; }\n"
            "table.lines th { color: var(--accent); border-bottom: 2pt solid var(--accent); }\n"
            "table.totals tr.total td { color: var(--accent); border-top: 2pt solid "
            "var(--accent); }\n");
    // The smaller body size reaches only text without a size of its own, so the title, the total
    // and the line details are set again one by one.
    case TemplateDesign::compact:
        return QStringLiteral("body { font-size: 8.5pt; line-height: 1.3; }\n"
                              "h1 { font-size: 16pt; }\n"
                              ".head { margin-bottom: 16pt; }\n"
                              ".parties { margin-bottom: 14pt; }\n"
                              "table.lines td { padding: 3.5pt 5pt; border-bottom: none; }\n"
                              "table.lines tbody tr:nth-child(even) td { background: #f5f5f7; }\n"
                              "table.lines th { padding: 4pt 5pt; }\n"
                              "table.totals td { padding: 2pt 0 2pt 14pt; }\n"
                              "table.totals tr.total td { font-size: 11pt; }\n"
                              ".details { font-size: 7.5pt; }\n");
    // Classic, and any value outside the enum, gets the rules below.
    case TemplateDesign::classic:
        break;
    }
    // The capitals are a matter of style only: the markup keeps the title as it was written.
    return QStringLiteral(
        "h1 { text-transform: uppercase; letter-spacing: .08em; font-size: 18pt; }\n"
        "table.lines th { border-bottom-color: var(--accent); }\n");
}

// Appends pieces of the page; QString has no operator+ for UTF-16 literals and views.
class Html
{
public:
    // Keeps a reference to the caller's string and owns nothing, so the string must outlive this
    // object.
    explicit Html(QString &out)
        : m_out(out)
    { }

    // Appends the text unchanged: whatever comes from outside must be escaped before it gets here.
    // Returning the object lets the calls be chained.
    Html &operator<<(QStringView text)
    {
        m_out.append(text);
        return *this;
    }
    Html &operator<<(const QString &text)
    {
        m_out.append(text);
        return *this;
    }
    Html &operator<<(QChar ch)
    {
        m_out.append(ch);
        return *this;
    }

private:
    // Several Html objects may write to strings of their own at the same time, as
    // appendMetaValue() does for the inside of one cell.
    QString &m_out;
};

// A two-cell table row: the label cell, then the value cell with `valueClass` (none when
// empty).
void appendRow(
    Html &out, const PrintedDocument::Row &row, QStringView rowClass, QStringView valueClass)
{
    // The class names go in unescaped, so they have to be plain literals, as all callers here
    // pass.
    if (rowClass.isEmpty())
        out << u"<tr>";
    else
        out << u"<tr class=\"" << rowClass << u"\">";
    // Labels and values both count as outside text, so each is escaped and isolated on its own.
    out << u"<td class=\"label\">" << field(row.label) << u"</td>";
    if (valueClass.isEmpty())
        out << u"<td>";
    else
        out << u"<td class=\"" << valueClass << u"\">";
    out << field(row.value) << u"</td></tr>";
}

// The bytes must be a PNG, since the type is fixed in the address. Base64 uses no quotes or angle
// brackets, so the result can stand in the attribute without escaping.
void appendImage(Html &out, const QByteArray &png)
{
    out << u"<img alt=\"\" src=\"data:image/png;base64," << QString::fromLatin1(png.toBase64())
        << u"\">";
}

// Writes the logo, if there is one, and then the seller. The markup is the same for every logo
// position: the class on the body element moves the parts around.
void appendHead(Html &out, const PrintedDocument &doc)
{
    out << u"<header class=\"head\">";
    // Without a logo the seller block is the only one in the row; its automatic left margin still
    // pushes it to the right edge.
    if (doc.logoPNG) {
        out << u"<div class=\"logo\">";
        appendImage(out, *doc.logoPNG);
        out << u"</div>";
    }
    out << u"<div class=\"seller\">";
    // The first line is the name and gets the stronger style; the others are plain address lines.
    for (qsizetype i = 0; i < doc.seller.size(); ++i)
        out << (i == 0 ? u"<div class=\"seller-name\">" : u"<div class=\"\">") << field(doc.seller[i])
            << u"</div>";
    for (const QString &contact : doc.sellerContact)
        out << u"<div class=\"contact\">" << field(contact) << u"</div>";
    out << u"</div></header>";
}

// A meta value breaks only between its words, and a period ("start – end") only after its
// dash: a break inside a word would print half a number or date, which a search of the PDF
// no longer finds.
void appendMetaValue(Html &out, QStringView value)
{
    // An en dash with a space on either side. A dash without spaces doesn't make a period, so such
    // a value is split at its spaces.
    static constexpr QStringView periodDash = u" \u2013 ";
    const bool period = value.contains(periodDash);
    // "1 May 2024 – 31 May 2024" gives two pieces, "Net 30 days" gives three. Empty pieces are
    // kept, so doubled spaces survive when the value is put together again.
    const QList<QStringView> pieces = period ? value.split(periodDash) : value.split(u' ');
    QString html;
    // Collects the pieces in a string of its own, because the finished markup has to be wrapped as
    // one unit at the end.
    Html pieceOut(html);
    // The space stands between the spans, and that is where the line may break: the class "whole"
    // forbids breaks inside a span.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            pieceOut << u' ';
        pieceOut << u"<span class=\"whole\">" << esc(pieces[i]);
        // Splitting removed the dash, so it is put back at the end of the piece before it. The
        // example above becomes "1 May 2024 –" and "31 May 2024", and a wrapped period never
        // starts a line with the dash.
        if (period && i + 1 < pieces.size())
            pieceOut << u" \u2013";
        pieceOut << u"</span>";
    }
    // Isolated as a whole: pieces isolated each would set right-to-left words in the wrong
    // order.
    out << MarkdownLight::isolatedHtml(value, html);
}

// Writes the title and the meta table, then the buyer with the return-address line above and the
// identifiers below.
void appendParties(Html &out, const PrintedDocument &doc)
{
    // The meta block comes first: floated beside the buyer block, it has to.
    out << u"<section class=\"parties\"><div class=\"meta\"><h1>" << field(doc.title)
        << u"</h1><table>";
    // Doesn't use appendRow(), because the value cell needs the controlled line breaks of
    // appendMetaValue().
    for (const PrintedDocument::Row &row : doc.meta) {
        out << u"<tr><td class=\"label\">" << field(row.label) << u"</td><td>";
        appendMetaValue(out, row.value);
        out << u"</td></tr>";
    }
    out << u"</table></div><div class=\"buyer\">";
    // The return-address line belongs to the window-envelope layout, which only the classic
    // design has.
    if (doc.settings.design == TemplateDesign::classic && !doc.senderLine.isEmpty())
        out << u"<div class=\"sender\">" << field(doc.senderLine) << u"</div>";
    // As with the seller, the first line is taken as the name.
    for (qsizetype i = 0; i < doc.buyer.size(); ++i)
        out << (i == 0 ? u"<div class=\"buyer-name\">" : u"<div class=\"\">") << field(doc.buyer[i])
            << u"</div>";
    for (const PrintedDocument::Row &id : doc.buyerIDs)
        out << u"<div class=\"buyer-id\">" << field(id.label) << u": " << field(id.value)
            << u"</div>";
    out << u"</div></section>";
}

// Writes one row for each line, with headings in the document's own language. The heading cells
// and the body cells must match in number and order.
void appendLines(Html &out, const PrintedDocument &doc)
{
    const DocumentStrings &s = doc.strings;
    out << u"<table class=\"lines\"><thead><tr>";
    out << u"<th class=\"desc\">" << esc(s[Key::description]) << u"</th>";
    out << u"<th class=\"num\">" << esc(s[Key::quantity]) << u"</th>";
    out << u"<th class=\"num\">" << esc(s[Key::unitPrice]) << u"</th>";
    // The tax column hangs on the same flag here and in the rows below; testing it in just one
    // place would shift the amounts under the wrong heading.
    if (doc.showsTaxColumn)
        out << u"<th class=\"num\">%</th>";
    out << u"<th class=\"num\">" << esc(s[Key::amount]) << u"</th>";
    out << u"</tr></thead><tbody>";
    for (const PrintedDocument::Line &line : doc.lines) {
        // Sub-items are ordinary rows told apart by their class, which indents them and lightens
        // their title.
        out << (line.isSubItem ? u"<tr class=\"sub\">" : u"<tr class=\"item\">");
        out << u"<td class=\"desc\"><div class=\"line-title\">" << field(line.title) << u"</div>";
        // Already markup, so it isn't escaped again: that would print its tags as text. Without
        // details the block is left out, along with its top margin.
        if (!line.detailsHTML.isEmpty())
            out << u"<div class=\"details\">" << line.detailsHTML << u"</div>";
        out << u"</td>";
        out << u"<td class=\"num\">" << field(line.quantity) << u"</td>";
        out << u"<td class=\"num\">" << field(line.unitPrice) << u"</td>";
        if (doc.showsTaxColumn)
            out << u"<td class=\"num\">" << field(line.taxRate) << u"</td>";
        out << u"<td class=\"num\">" << field(line.amount) << u"</td></tr>";
    }
    out << u"</tbody></table>";
}

// The order carries the meaning: the sums, the total they lead to, what has been paid, and last
// what is still due. Only the total is always there; the lists may be empty and the amount due may
// be absent.
void appendTotals(Html &out, const PrintedDocument &doc)
{
    out << u"<div class=\"totals-wrap\"><table class=\"totals\">";
    for (const PrintedDocument::Row &row : doc.totals)
        appendRow(out, row, {}, u"num");
    appendRow(out, doc.total, u"total", u"num");
    for (const PrintedDocument::Row &row : doc.paidRows)
        appendRow(out, row, u"paid", u"num");
    if (doc.amountDueRow)
        appendRow(out, *doc.amountDueRow, u"due", u"num");
    out << u"</table></div>";
}

// Two columns: the sentence, bank details and footer on the left, the code to scan on the right.
// render() calls this only when there is a payment sentence.
void appendPayment(Html &out, const PrintedDocument &doc)
{
    out << u"<section class=\"payment\"><div class=\"pay-text\"><h3>"
        << esc(doc.strings[Key::payment]) << u"</h3><p>" << field(doc.paymentSentence) << u"</p>";
    // An empty list writes no table at all.
    if (!doc.bankRows.isEmpty()) {
        out << u"<table class=\"bank\">";
        for (const PrintedDocument::Row &row : doc.bankRows)
            appendRow(out, row, {}, {});
        out << u"</table>";
    }
    // Stands inside the left column, so it shares the height of the code beside it. The other
    // class name gives it the style without a dividing line.
    out << DocumentHTML::footer(doc, u"foot-inline") << u"</div>";
    // The caption belongs to the picture and is left out with it.
    if (doc.qrPNG) {
        out << u"<div class=\"qr\">";
        appendImage(out, *doc.qrPNG);
        out << esc(doc.strings[Key::scanToPay]) << u"</div>";
    }
    out << u"</section>";
}

} // namespace

namespace DocumentHTML {

// The order of the steps below is the order on the page. Optional parts are tested here, so an
// empty text leaves no empty element with margins behind.
QString render(const PrintedDocument &doc)
{
    QString text;
    // Base64 makes four characters of every three bytes, so a picture of 3000 bytes takes about
    // 4000. The 16 * 1024 is for markup and styles. This only saves regrowing: a longer page still
    // fits.
    text.reserve(16 * 1024 + (doc.logoPNG ? doc.logoPNG->size() * 4 / 3 : 0)
        + (doc.qrPNG ? doc.qrPNG->size() * 4 / 3 : 0));
    Html out(text);

    out << u"<!doctype html><html lang=\"" << rawValue(doc.language)
        << u"\"><head><meta charset=\"utf-8\">\n";
    // No element stands in a title: its marks are left out.
    out << u"<title>" << MarkdownLight::escape(doc.documentTitle(), MarkdownLight::Marks::dropped)
        << u"</title>";
    out << u"<style>" << css(doc.settings) << u"</style></head>\n";
    // The logo class switches the header layout in the base rules. The look of the design doesn't
    // come from its class but from the rules css() picked.
    out << u"<body class=\"design-" << rawValue(doc.settings.design) << u" logo-"
        << rawValue(doc.settings.logoPosition) << u"\">";

    appendHead(out, doc);
    appendParties(out, doc);
    if (!doc.subtitle.isEmpty())
        out << u"<h2 class=\"subtitle\">" << field(doc.subtitle) << u"</h2>";
    if (!doc.reference.isEmpty())
        out << u"<p class=\"reference\">" << field(doc.reference) << u"</p>";
    // Markup already, like the outro below, so neither goes through field().
    if (!doc.introHTML.isEmpty())
        out << u"<div class=\"text intro\">" << doc.introHTML << u"</div>";
    // Hides only the table of lines; the totals are written either way.
    if (doc.showsLines)
        appendLines(out, doc);
    appendTotals(out, doc);
    if (!doc.taxExemptNote.isEmpty())
        out << u"<p class=\"exempt\">" << field(doc.taxExemptNote) << u"</p>";
    if (!doc.outroHTML.isEmpty())
        out << u"<div class=\"text outro\">" << doc.outroHTML << u"</div>";
    // An empty sentence leaves out the whole payment section, with its bank rows and code, and the
    // footer then takes its place at the end. The two branches keep it from appearing twice.
    if (doc.paymentSentence.isEmpty())
        out << footer(doc, u"foot");
    else
        appendPayment(out, doc);

    out << u"</body></html>";
    return text;
}

// Writes the variables, then the base rules, then the design's. The design must come last, because
// it overrides base rules of equal weight by position alone.
QString css(const TemplateSettings &settings)
{
    // accentColor() lets only "#" and six hex digits through, so nothing typed into the
    // colour field can end the declaration and add rules of its own.
    const QString accent = settings.accentColor();
    QString text;
    Html out(text);
    // The length unit is added here, so logoHeight() stays a bare number: a medium logo gives
    // "--logo-h: 56pt".
    out << u":root { --accent: " << accent << u"; --tint: " << tint(accent, 0.1)
        << u"; --tint-strong: " << tint(accent, 0.22) << u";\n        --font: "
        << fontStack(settings.font) << u"; --logo-h: "
        << QString::number(logoHeight(settings.logoSize)) << u"pt; }\n"
        << baseRules() << u'\n' << designRules(settings.design);
    return text;
}

QString tint(QStringView color, double fraction)
{
    // Skips the first character without looking at it, as it is taken to be the "#". Empty text is
    // handled apart, because there is nothing to slice off.
    const std::optional<uint64_t> value
        = hexValue(color.isEmpty() ? QStringView() : color.sliced(1));
    // Unreadable text falls back to the default colour through a second call. That colour must
    // itself be readable, or the calls would never end.
    if (!value)
        return tint(TemplateSettings::defaultAccentColor, fraction);
    // NaN fails both comparisons of clamp; treat it as the colour itself.
    const double f = std::isnan(fraction) ? 1.0 : std::clamp(fraction, 0.0, 1.0);
    // Uses the lowest eight bits of what it is given, so the shifted values below need no mask of
    // their own.
    const auto mix = [f](uint64_t channel) {
        // std::round rounds halves away from zero.
        return int(std::round((1.0 - f) * 255.0 + double(channel & 0xFF) * f));
    };
    // Two digits for each channel, padded with a zero: without the padding a small channel would
    // shorten the colour and change its meaning.
    return QString::asprintf("#%02X%02X%02X", mix(*value >> 16), mix(*value >> 8), mix(*value));
}

// Returns a finished element, or empty text that can be appended without a check. The class name
// decides between the footer with a dividing line and the one inside the payment section.
QString footer(const PrintedDocument &doc, QStringView className)
{
    // An empty element would still print the dividing line of the "foot" class.
    if (doc.sellerIDs.isEmpty() && doc.footerNote.isEmpty())
        return {};
    QString text;
    Html out(text);
    out << u"<footer class=\"" << esc(className) << u"\">";
    if (!doc.sellerIDs.isEmpty()) {
        out << u"<div>";
        // The dot stands only between entries, giving "label: value · label: value" with none at
        // either end.
        for (qsizetype i = 0; i < doc.sellerIDs.size(); ++i) {
            if (i > 0)
                out << u" \u00B7 ";
            out << field(doc.sellerIDs[i].label) << u": " << field(doc.sellerIDs[i].value);
        }
        out << u"</div>";
    }
    if (!doc.footerNote.isEmpty())
        out << u"<div class=\"foot-note\">" << field(doc.footerNote) << u"</div>";
    out << u"</footer>";
    return text;
}

} // namespace DocumentHTML
