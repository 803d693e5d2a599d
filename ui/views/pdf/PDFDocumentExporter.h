#pragma once

#include "ui/models/documents/DocumentExporting.h"

#include <QPointer>

class QWidget;

// Exports through the window's file dialogs and makes preview files, turning the PDF layer's
// failures into the sentence the documents model shows.
class PDFDocumentExporter final : public DocumentExporting
{
public:
    // `window` (may go first) parents the dialogs.
    explicit PDFDocumentExporter(QWidget *window);

    [[nodiscard]] QCoro::Task<> exportOne(QUuid id, Lookup lookup) override;
    [[nodiscard]] QCoro::Task<> exportMany(QList<QUuid> ids, Lookup lookup) override;
    [[nodiscard]] QCoro::Task<QString> temporaryFile(
        const Document &document, const Business &business) override;

private:
    const QPointer<QWidget> m_window;
};
