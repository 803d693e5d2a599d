#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

class Business;
class Document;
class QWidget;

// Exporting documents as PDFs through file dialogs. The dialogs are opened with open() and
// awaited, never run in a nested event loop. Cancelling is no error, and neither is the app
// lock engaging: nothing is written while it is locked. Failures of rendering or
// writing are thrown when awaited (PDFRenderer::Failure, PDFExport::FileError) for the caller
// to show. The records must outlive the export.
namespace PDFExportDialogs {

// One document through a save dialog named after the document; an existing file the user
// chose is replaced. The PDF is rendered after the dialog closed.
[[nodiscard]] QCoro::Task<> exportOne(
    QWidget *parent, const Document *document, const Business *business);

// Several documents into a folder the user chooses ("Export 3 PDFs"); taken names get " 2",
// " 3" … and nothing is replaced.
[[nodiscard]] QCoro::Task<> exportMany(
    QWidget *parent, QList<const Document *> documents, const Business *business);

} // namespace PDFExportDialogs
