#pragma once

#include <QString>
#include <QStringView>

struct PrintedDocument;
struct TemplateSettings;

// The printed page of a document or reminder letter: one self-contained HTML text with its
// stylesheet inline and its images as data addresses, no script and no reference to anything
// outside it, so the renderer needs no network, files or JavaScript.
//
// Every text of the print model is escaped where it enters the page; only the HTML fragments
// that MarkdownLight made (intro, closing text, line details) go in unchanged. Nothing a user
// typed reaches the stylesheet: the accent colour is checked and the font comes from a fixed
// list.
namespace DocumentHTML {

// The whole page. Pure; never fails.
[[nodiscard]] QString render(const PrintedDocument &document);

// The stylesheet of the page's style element: the root variables, the base rules, then the
// design's own rules so that they win.
[[nodiscard]] QString css(const TemplateSettings &settings);

// `color` ("#RRGGBB") mixed with white: `fraction` 1 keeps the colour, 0 gives white. A text
// that is not a number sign followed by hexadecimal digits mixes the default accent instead;
// a fraction outside 0 to 1 is clamped.
[[nodiscard]] QString tint(QStringView color, double fraction);

// The footer with the given class: the seller's tax identifiers and the footer note, or the
// empty text when there is neither.
[[nodiscard]] QString footer(const PrintedDocument &document, QStringView className);

} // namespace DocumentHTML
