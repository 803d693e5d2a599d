#pragma once

#include <QWidget>

class DocumentPreview;
class PDFView;
class QLabel;
class QProgressBar;

// The live preview's layers: the PDF always; a busy indicator until the first render ends; a
// "No Preview" panel with the failure's message over the last good PDF.
class DocumentPreviewView : public QWidget
{
    Q_OBJECT

public:
    // `preview` must outlive this view.
    explicit DocumentPreviewView(DocumentPreview *preview, QWidget *parent = nullptr);

    [[nodiscard]] PDFView *pdfView() const { return m_pdf; }
    [[nodiscard]] QWidget *progress() const;
    [[nodiscard]] QWidget *failurePanel() const { return m_failurePanel; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeLayers();

    DocumentPreview *const m_preview;
    PDFView *const m_pdf;
    QProgressBar *const m_progress;
    QWidget *const m_failurePanel;
    QLabel *m_failureLabel = nullptr;
};
