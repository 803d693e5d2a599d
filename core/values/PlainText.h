#pragma once

#include <QString>

// Outside text (a client's name, an item's details, a CSV field) shown where Qt would read it
// as markup or mnemonics.
namespace PlainText {

// A tooltip shows rich text whenever its text merely looks like markup, so outside text that
// could be markup is escaped inside a paragraph that keeps its line breaks and spaces; text
// without "<" or "&" can't be, and stays as is.
[[nodiscard]] inline QString toolTip(const QString &text)
{
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

// A button's or a buddied label's text takes "&" as the mark of its shortcut; outside text
// keeps its "&" by doubling it.
[[nodiscard]] inline QString withoutMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace PlainText
