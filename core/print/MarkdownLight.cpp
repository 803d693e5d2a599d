#include "core/print/MarkdownLight.h"

#include "core/values/PlainText.h"
#include "core/values/TextTrim.h"

#include <QStringList>

namespace MarkdownLight {

QString escape(QStringView text)
{
    // Every occurrence is replaced, also one that a combining mark follows: leaving a quote
    // or a less-than sign raw because it starts a larger grapheme would let text break out
    // of an attribute or an element.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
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
            if (!PlainText::isDroppedControl(ch.unicode()))
                out += ch;
        }
    }
    return out;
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
    return out;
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
