#pragma once

#include "ui/pdf/PDFMetadata.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <optional>

// Turns the engine's printed PDF into the final document: the information
// dictionary (title, author, creator), the exact page size, emoji that every reader
// draws (ColourGlyphs), and a page label in the lower right of every page when
// there are two pages or more. Pages keep their vector content; the label is drawn
// over them from a page of its own that Qt's PDF writer made, so its font is
// embedded like the page's own.
//
// Built into the engine module (PageEngine::finish), never into the app: qpdf and
// the libraries it brings (gnutls among them) would be mapped at every start.
class PDFFinisher
{
public:
    static constexpr double labelFontSize = 7.5;
    static constexpr double labelGrey = 0.45;
    static constexpr double labelRightInset = 44.0;
    static constexpr double labelBaseline = 24.0;

    // Nothing when the bytes are not a PDF with at least one page. pageSize
    // is the size asked for; pages the engine printed within a point of it
    // are set to it exactly.
    static std::optional<QByteArray> finish(
        const QByteArray &printed, QSizeF pageSize, const PDFMetadata &metadata);

    // The label of page `page` (1-based) of `pages`.
    static QString label(const QString &pageFormat, int page, int pages);
};
