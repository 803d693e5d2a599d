#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// Whether the installed fonts can draw a page's letters. The web engine lays a letter that no
// font has out as blank space, so a document holding one would print without it and nobody
// would know: the export names that text instead (see PDFExport).
class FontCoverage
{
public:
    // Whether some installed font has a glyph for the character.
    using Has = std::function<bool(char32_t)>;

    // What of a page no installed font can draw.
    struct Missing
    {
        // Each text of the page holding such a letter, once, in the page's order: on one line,
        // cut short around its first such letter.
        QStringList texts;
        // The scripts of those letters by their English names ("Hangul"), each once; none for
        // symbols and unassigned characters.
        QStringList scripts;

        bool operator==(const Missing &) const = default;
    };

    FontCoverage() = delete;

    // Replaceable; empty (the default) asks fontconfig about the installed scalable fonts,
    // read on first use and read again whenever a letter seems missing (the user may just
    // have installed a font for it).
    [[nodiscard]] static Has &has();

    // What of the text of the HTML page's body (not its styles or attributes) no installed
    // font can draw; none when every letter can be drawn. White space and characters that are
    // never drawn (controls, joiners, default-ignorable characters) need no font. One thread
    // at a time (PDFExport asks from its pages' thread).
    [[nodiscard]] static std::optional<Missing> missing(QStringView html);

    // How often the installed fonts were read again since the process started: a web engine
    // started before the last time may not know a font installed meanwhile.
    [[nodiscard]] static quint64 readings();

    // Whether the web engine draws with an installed scalable face of fontconfig's format
    // (FC_FONTFORMAT): TrueType and OpenType ("CFF") faces, not Type 1 ones.
    [[nodiscard]] static bool drawsWith(QByteArrayView fontFormat);

    // The user's sentence: "Hangul letters in “…” can't be printed: no installed font has
    // them. …"
    [[nodiscard]] static QString message(const Missing &missing);

private:
    [[nodiscard]] static std::optional<Missing> missingFrom(QStringView html, const Has &fonts);
};
