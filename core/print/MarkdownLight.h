#pragma once

#include <QString>
#include <QStringView>

// The light markup users may type into document texts (paragraphs, hard line breaks, bullet
// lists, bold spans) and the one HTML escaping routine of printed pages. Everything outside
// that subset comes out as escaped text, so user input never becomes markup of its own;
// control characters other than tab and line breaks are left out.
namespace MarkdownLight {

// What escape() makes of the direction marks that open and close (embeddings, overrides,
// isolates): the elements that do the same on the page, or nothing (where no element can
// stand, as in the page's title).
enum class Marks { asElements, dropped };

// The text with & < > " ' replaced by their entities, a NEL by a line feed and other control
// characters but tab and line breaks left out (PlainText::isDroppedControl). Each direction
// mark that opens becomes its element (or nothing), closed by its pop or isolate end or at the
// end of the text, whichever comes first; an end that closes nothing is left out. Nothing
// else changes.
[[nodiscard]] QString escape(QStringView text, Marks marks = Marks::asElements);

// `html`, made of `text`, in an isolating element when the text needs isolation
// (PlainText::needsIsolation): its right-to-left words read as written without turning the
// text around it.
[[nodiscard]] QString isolatedHtml(QStringView text, const QString &html);

// One escaped line with "**bold**" spans made strong; an unpaired trailing "**" stays visible.
// The line is isolated (isolatedHtml()).
[[nodiscard]] QString inlineHtml(QStringView line);

// The whole text as an HTML fragment of <p> and <ul> blocks; blank text gives "".
[[nodiscard]] QString html(QStringView text);

} // namespace MarkdownLight
