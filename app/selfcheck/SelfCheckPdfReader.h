#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QPdfDocument;

// One PDF as the self-check reads it: its pages, text, title and author, and pictures of its
// pages. QtPdf reads it from a buffer of the reader's own, so the bytes stay alive as long as
// the reader. Bytes that QtPdf can't open read as a PDF of no pages and no text. Never throws.
class SelfCheckPdfReader
{
public:
    struct Metadata
    {
        QString title;
        QString author;

        bool operator==(const Metadata &) const = default;
    };

    explicit SelfCheckPdfReader(const QByteArray &data);
    // A file that can't be read gives the reader of no bytes.
    [[nodiscard]] static SelfCheckPdfReader fromFile(const QString &path);
    SelfCheckPdfReader(SelfCheckPdfReader &&) noexcept;
    SelfCheckPdfReader &operator=(SelfCheckPdfReader &&) noexcept;
    ~SelfCheckPdfReader();

    // Whether QtPdf opened the bytes.
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] int pageCount() const;
    // Every page's text, pages joined by a line feed.
    [[nodiscard]] QString text() const;
    [[nodiscard]] Metadata metadata() const;
    // Page `index` (from 0) drawn on white at exactly `size`; a null image for a page that
    // isn't there or a size that can't be drawn.
    [[nodiscard]] QImage pageImage(int index, QSize size) const;

    // The same readings of a document that something else holds, such as a PDF view's.
    [[nodiscard]] static QString text(QPdfDocument &document);

private:
    std::unique_ptr<QPdfDocument> m_document;
};
