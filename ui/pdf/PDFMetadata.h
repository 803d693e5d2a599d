#pragma once

#include <QString>

// What a rendered PDF carries besides its pages: its information dictionary and the label
// pattern of its pages. PDFRenderer::Metadata.
struct PDFMetadata
{
    QString title;
    QString author;
    QString creator = QStringLiteral("Quillmoor");
    // Label drawn on every page of a document of two pages or more.
    QString pageFormat = QStringLiteral("Page {page} of {pages}");

    bool operator==(const PDFMetadata &) const = default;
};
