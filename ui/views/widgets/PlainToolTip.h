#pragma once

#include <QString>
#include <QTextDocument>

// Tooltips show text that looks like markup as markup; what assistants or users wrote must
// read as they wrote it.
namespace PlainToolTip {

// The text itself where a tooltip shows it as it is; otherwise its escaped form.
[[nodiscard]] inline QString of(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

} // namespace PlainToolTip
