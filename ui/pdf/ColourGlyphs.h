#pragma once

class QPDF;

// Colour emoji that the web engine prints so that only some readers draw them, made to draw in
// every reader.
//
// The engine writes a colour font's glyphs (emoji) as pictures in a Type 3 font. Bold text in a
// font without a bold face it fakes: it draws the glyphs' outlines thickened, then the glyphs
// again at zero opacity so that the text can still be found and copied. A picture has no outline,
// so an emoji in bold text is left with the invisible draw alone. QtPdf (the app's preview)
// draws a Type 3 picture whatever the opacity; poppler, Ghostscript and MuPDF keep to the
// opacity and leave blank space. Text in such a font that the page shows at zero opacity is
// shown opaque instead: the emoji as the preview has it, at its regular weight, and still text.
namespace ColourGlyphs {

// Rewrites the content of every page, and of the forms they draw, that shows text in a font of
// pictures at zero opacity; other content stays as it is. Throws what qpdf throws on a damaged
// file.
void show(QPDF &pdf);

} // namespace ColourGlyphs
