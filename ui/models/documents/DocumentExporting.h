#pragma once

#include "ui/models/documents/ActionFailure.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

#include <qcoro/qcorotask.h>

class Business;
class Document;

// How the documents model has documents written as PDFs: through the file dialogs of the
// window, or into a private temporary file for the preview. Every operation is awaited on the
// main thread; a dialog the user cancelled returns normally.
class DocumentExporting
{
public:
    // A PDF that couldn't be made or written, with the sentence to show.
    using Failure = ActionFailure;

    // Finds an export's records again each time they are read: while a dialog is open or a
    // PDF renders, documents can be deleted, the open document closed and the model itself
    // destroyed. Each answers null for what is gone; what it answers holds only until the
    // caller next suspends.
    struct Lookup
    {
        std::function<const Document *(const QUuid &id)> document;
        std::function<const Business *()> business;
    };

    virtual ~DocumentExporting() = default;

    // One document through a save dialog named after it; nothing is written when it is gone
    // once the dialog closes. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<> exportOne(QUuid id, Lookup lookup) = 0;
    // Several documents, in this order, into a folder the user chooses; those gone by the
    // time their turn comes are left out. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<> exportMany(QList<QUuid> ids, Lookup lookup) = 0;
    // The document's PDF in a new private temporary folder; its path. The records are read
    // before the first suspension only. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<QString> temporaryFile(
        const Document &document, const Business &business) = 0;
};
