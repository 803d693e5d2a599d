#pragma once

#include <QByteArray>
#include <QWidget>

#include <optional>

class QPdfDocument;
class QPdfView;

// Shows PDF bytes: scaled to the width, pages one after another in one scroll. Handing it the
// bytes it already shows changes nothing, so the reader keeps scroll position and zoom.
class PDFView : public QWidget
{
    Q_OBJECT

public:
    explicit PDFView(QWidget *parent = nullptr);
    ~PDFView() override;

    // Nothing shows an empty view.
    void setData(const std::optional<QByteArray> &data);
    [[nodiscard]] const std::optional<QByteArray> &shown() const { return m_shown; }

    [[nodiscard]] QPdfView *pdfView() const { return m_view; }
    // The document shown, or null.
    [[nodiscard]] QPdfDocument *document() const;

private:
    QPdfView *const m_view;
    std::optional<QByteArray> m_shown;
    // Reads from a buffer of its own, which goes with it.
    QPdfDocument *m_document = nullptr;
};
