#pragma once

#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QPdfDocument;
class QPdfView;

// Shows PDF bytes: scaled to the width, pages one after another in one scroll. Handing it the
// bytes it already shows changes nothing, so the reader keeps scroll position and zoom.
//
// New bytes are read on a thread of its own, every page's size with them, and shown once read:
// a document of hundreds of pages took a few hundred milliseconds to lay out. Meanwhile the
// last document read stays.
class PDFView : public QWidget
{
    Q_OBJECT

public:
    explicit PDFView(QWidget *parent = nullptr);
    ~PDFView() override;

    // Nothing shows an empty view at once.
    void setData(const std::optional<QByteArray> &data);
    // The bytes last given, read or not.
    [[nodiscard]] const std::optional<QByteArray> &shown() const { return m_shown; }
    // New bytes are being read.
    [[nodiscard]] bool isLoading() const { return m_loading; }

    [[nodiscard]] QPdfView *pdfView() const { return m_view; }
    // The document shown, or null.
    [[nodiscard]] QPdfDocument *document() const;

signals:
    // The bytes last given show (or failed to read: an empty document).
    void loaded();

private:
    void show(std::shared_ptr<QPdfDocument> document, uint64_t generation);

    QPdfView *const m_view;
    std::optional<QByteArray> m_shown;
    // Shared with its read while that runs; deleted on this thread whoever lets it go last.
    std::shared_ptr<QPdfDocument> m_document;
    // Reads are numbered as they start; only the last one's document shows.
    uint64_t m_generation = 0;
    bool m_loading = false;
};
