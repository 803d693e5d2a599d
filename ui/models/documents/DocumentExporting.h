#pragma once

#include "ui/models/documents/ActionFailure.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class Business;
class Document;

// How the documents model has documents written as PDFs: through the file dialogs of the
// window, or into a private temporary file for the preview. Every operation is awaited on the
// main thread; a dialog the user cancelled returns normally. The records must outlive the
// operation.
class DocumentExporting
{
public:
    // A PDF that couldn't be made or written, with the sentence to show.
    using Failure = ActionFailure;

    virtual ~DocumentExporting() = default;

    // One document through a save dialog named after it. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<> exportOne(
        const Document &document, const Business &business) = 0;
    // Several documents, in this order, into a folder the user chooses. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<> exportMany(
        QList<const Document *> documents, const Business &business) = 0;
    // The document's PDF in a new private temporary folder; its path. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<QString> temporaryFile(
        const Document &document, const Business &business) = 0;
};
