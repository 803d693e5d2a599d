#pragma once

#include "ui/pdf/PDFDragItem.h"
#include "ui/pdf/PDFRenderer.h"
#include "ui/pdf/TemporaryPDFs.h"
#include "core/email/ReminderDetails.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

#include <memory>

#include <qcoro/qcorotask.h>

class Business;
class Document;

// Documents' PDFs as files: alone in a new private temporary folder (mail attachments,
// dragged rows), written where the user chose in a save dialog, or several into a folder;
// an existing file is never replaced.
// The dialogs themselves belong to the views; this is what happens before and after them.
//
// Every operation throws when awaited: PDFRenderer::Failure, PDFExport::FileError or
// TemporaryPDFs::Error.
class PDFSaving
{
public:
    PDFSaving() = delete;

    // The document's PDF under its plain file name in a new folder of its own (files 0600).
    [[nodiscard]] static QCoro::Task<QString> temporaryFile(const Document &document,
        const Business &business, TemporaryPDFs &folders = TemporaryPDFs::shared(),
        PDFRenderer &renderer = PDFRenderer::shared());

    // The reminder letter's PDF, dated now, in a new folder of its own.
    [[nodiscard]] static QCoro::Task<QString> reminderFile(const Document &invoice,
        const ReminderDetails &details, const Business &business,
        TemporaryPDFs &folders = TemporaryPDFs::shared(),
        PDFRenderer &renderer = PDFRenderer::shared());

    // The name a dragged row suggests: the file name without ".pdf".
    [[nodiscard]] static QString dragName(const Document &document, const Business &business);

    // What a list hands to QDrag for a row: the document's temporaryFile(), made only when a
    // drop target asks for it. The records must outlive the drag.
    [[nodiscard]] static std::unique_ptr<PDFDragItem> itemProvider(const Document &document,
        const Business &business, TemporaryPDFs &folders = TemporaryPDFs::shared(),
        PDFRenderer &renderer = PDFRenderer::shared());

    // Asked right before each file is written; false ends the export there as if cancelled
    // (the app locked meanwhile, say). Empty: always write.
    using WriteGate = std::function<bool()>;

    // The document rendered now and written to `path`, or, when anything of that name exists
    // by then, beside it with " 2", " 3" … before the extension: nothing is ever replaced.
    // Answers the written path; empty when `mayWrite` refused.
    [[nodiscard]] static QCoro::Task<QString> exportTo(const Document &document,
        const Business &business, const QString &path,
        PDFRenderer &renderer = PDFRenderer::shared(), WriteGate mayWrite = {});

    // Find an export's records again, null for what is gone: each render suspends, and the
    // records may go meanwhile. What they answer is read before the next suspension only.
    using DocumentLookup = std::function<const Document *(const QUuid &id)>;
    using BusinessLookup = std::function<const Business *()>;

    // Each document into `folder` in the order given, never replacing a file (a taken name
    // gets " 2", " 3" …); a document gone by its turn is left out, and a business gone ends
    // the export. The first failure ends the export; files written before it stay. Answers
    // the written paths.
    [[nodiscard]] static QCoro::Task<QStringList> exportInto(QList<QUuid> ids,
        DocumentLookup document, BusinessLookup business, QString folder,
        PDFRenderer &renderer = PDFRenderer::shared(), WriteGate mayWrite = {});

    // The folder dialog's button: "Export 2 PDFs".
    [[nodiscard]] static QString exportManyButtonTitle(qsizetype count);
};
