#include "core/print/MarkdownLight.h"

#include <QStringList>

namespace {

bool isBlank(QChar ch)
{
    // Spaces of every kind and tabs; line-ending characters such as a lone carriage return
    // are content, not blank.
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

} // namespace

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
        default:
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
        const QStringView line = trimmed(rawLine);
        if (line.startsWith(u"- ") || line.startsWith(u"\u2022 ")) {
            flushParagraph();
            bullets.append(inlineHtml(line.sliced(2)));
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
