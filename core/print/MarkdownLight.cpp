#include "core/print/MarkdownLight.h"

#include "core/values/PlainText.h"
#include "core/values/TextTrim.h"

#include <QStringList>

#include <optional>

namespace MarkdownLight {

namespace {

// The element that stands for a direction mark on the page, and the mark that ends it. The
// engine prints the marks themselves as empty glyphs in the page's text, and it let an
// override run on past the end of its isolate and dropped letters beside nested isolates; its
// elements it lays out as the marks say.
struct MarkElement
{
    QStringView open;
    char16_t end;
};

std::optional<MarkElement> markElement(char16_t mark)
{
    switch (mark) {
    case u'\u202a':
        return MarkElement {u"<span dir=\"ltr\" style=\"unicode-bidi:embed\">", u'\u202c'};
    case u'\u202b':
        return MarkElement {u"<span dir=\"rtl\" style=\"unicode-bidi:embed\">", u'\u202c'};
    case u'\u202d':
        return MarkElement {u"<span dir=\"ltr\" style=\"unicode-bidi:bidi-override\">", u'\u202c'};
    case u'\u202e':
        return MarkElement {u"<span dir=\"rtl\" style=\"unicode-bidi:bidi-override\">", u'\u202c'};
    case u'\u2066':
        return MarkElement {u"<bdi dir=\"ltr\">", u'\u2069'};
    case u'\u2067':
        return MarkElement {u"<bdi dir=\"rtl\">", u'\u2069'};
    case u'\u2068':
        return MarkElement {u"<bdi>", u'\u2069'};
    default:
        return std::nullopt;
    }
}

QStringView closing(char16_t end)
{
    return end == u'\u2069' ? u"</bdi>" : u"</span>";
}

} // namespace

QString escape(QStringView text, Marks marks)
{
    // Every occurrence is replaced, also one that a combining mark follows: leaving a quote
    // or a less-than sign raw because it starts a larger grapheme would let text break out
    // of an attribute or an element.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // The ends of the marks' elements still open, innermost last.
    QString open;
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (const std::optional<MarkElement> element = markElement(code)) {
            if (marks == Marks::asElements) {
                out += element->open;
                open += QChar(element->end);
            }
            continue;
        }
        if (code == u'\u202c' || code == u'\u2069') {
            // An end closes what it ends and whatever was opened inside; one that closes
            // nothing is left out, as it changes nothing.
            const qsizetype at = code == u'\u2069' ? open.lastIndexOf(QChar(code))
                                                    : (open.endsWith(QChar(code)) ? open.size() - 1 : -1);
            if (at < 0)
                continue;
            while (open.size() > at) {
                out += closing(open.back().unicode());
                open.chop(1);
            }
            continue;
        }
        switch (code) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        // A line break HTML doesn't know: the page's own.
        case u'\u0085':
            out += u'\n';
            break;
        default:
            // Never printed, and a NUL would end the page for whatever reads it.
            if (!PlainText::isDroppedControl(code))
                out += ch;
        }
    }
    // A mark left open ends with its text.
    while (!open.isEmpty()) {
        out += closing(open.back().unicode());
        open.chop(1);
    }
    return out;
}

QString isolatedHtml(QStringView text, const QString &html)
{
    if (!PlainText::needsIsolation(text))
        return html;
    return QStringLiteral("<bdi>") + html + QStringLiteral("</bdi>");
}

QString inlineHtml(QStringView line)
{
    const QList<QStringView> parts = line.split(u"**");
    QString out = escape(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = escape(parts[i]);
        if (i % 2 == 0)
            out += part;
        else if (i + 1 < parts.size())
            out += QStringLiteral("<strong>") + part + QStringLiteral("</strong>");
        else
            out += QStringLiteral("**") + part;
    }
    // The line isolated as a whole; a direction mark in it ends where its piece, bold or
    // not, ends.
    return isolatedHtml(line, out);
}

QString html(QStringView text)
{
    const QString normalized
        = text.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    QStringList paragraph;
    QStringList bullets;

    const auto flushParagraph = [&] {
        if (paragraph.isEmpty())
            return;
        out += QStringLiteral("<p>") + paragraph.join(QStringLiteral("<br>"))
            + QStringLiteral("</p>");
        paragraph.clear();
    };
    const auto flushBullets = [&] {
        if (bullets.isEmpty())
            return;
        out += u"<ul>";
        for (const QString &item : std::as_const(bullets))
            out += QStringLiteral("<li>") + item + QStringLiteral("</li>");
        out += u"</ul>";
        bullets.clear();
    };

    for (const QStringView rawLine : QStringView(normalized).split(u'\n')) {
        // Line-ending characters such as a lone carriage return are content, not blank.
        const QString line = TextTrim::spacesAndTabs(rawLine);
        if (line.startsWith(u"- ") || line.startsWith(u"\u2022 ")) {
            flushParagraph();
            bullets.append(inlineHtml(QStringView(line).sliced(2)));
        } else if (line.isEmpty()) {
            flushParagraph();
            flushBullets();
        } else {
            flushBullets();
            paragraph.append(inlineHtml(line));
        }
    }
    flushParagraph();
    flushBullets();
    return out;
}

} // namespace MarkdownLight
