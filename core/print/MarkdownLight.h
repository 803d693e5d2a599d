#pragma once

#include <QString>
#include <QStringView>

// The light markup users may type into document texts (paragraphs, hard line breaks, bullet
// lists, bold spans) and the one HTML escaping routine of printed pages. Everything outside
// that subset comes out as escaped text, so user input never becomes markup of its own;
// control characters other than tab and line breaks are left out.
namespace MarkdownLight {

// The text with & < > " ' replaced by their entities, a NEL by a line feed and other control
// characters but tab and line breaks left out (PlainText::isDroppedControl); nothing else
// changes.
[[nodiscard]] QString escape(QStringView text);

// One escaped line with "**bold**" spans made strong; an unpaired trailing "**" stays visible.
[[nodiscard]] QString inlineHtml(QStringView line);

// The whole text as an HTML fragment of <p> and <ul> blocks; blank text gives "".
[[nodiscard]] QString html(QStringView text);

} // namespace MarkdownLight
