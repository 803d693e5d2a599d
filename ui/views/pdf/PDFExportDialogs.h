#pragma once

#include "ui/models/documents/DocumentExporting.h"

#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

class QWidget;

// Exporting documents as PDFs through file dialogs. The dialogs are opened with open() and
// awaited, never run in a nested event loop. Cancelling is no error, and neither is the app
// lock engaging: nothing is written while it is locked. Failures of rendering or
// writing are thrown when awaited (PDFRenderer::Failure, PDFExport::FileError) for the caller
// to show. The records are found through the lookup whenever they are read, so a dialog left
// open while they go never touches them; what is gone is left out, quietly.
namespace PDFExportDialogs {

// One document through a save dialog named after the document; a taken name gets " 2",
// " 3" … and nothing is replaced. The PDF is rendered after the dialog closed.
[[nodiscard]] QCoro::Task<> exportOne(
    QWidget *parent, QUuid id, DocumentExporting::Lookup lookup);

// Several documents into a folder the user chooses ("Export 3 PDFs"); taken names get " 2",
// " 3" … and nothing is replaced.
[[nodiscard]] QCoro::Task<> exportMany(
    QWidget *parent, QList<QUuid> ids, DocumentExporting::Lookup lookup);

} // namespace PDFExportDialogs
