/*
 * Loads PDF bytes into a QPdfDocument and reads page count, text, metadata and page images from
 * it, with isOpen() guarding each reading of its own document so that a failed load gives empty
 * results.
 */
#include "app/selfcheck/SelfCheckPdfReader.h"

#include "ui/pdf/PDFPreviewImage.h"

#include <QBuffer>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>

SelfCheckPdfReader::SelfCheckPdfReader(const QByteArray &data)
    : m_document(std::make_unique<QPdfDocument>())
{
    // Owned by the document: deleted with it, after the document has closed.
    auto *buffer = new QBuffer(m_document.get());
    buffer->setData(data);
    // Empty data leaves the document unloaded, so isOpen() stays false.
    if (!data.isEmpty() && buffer->open(QIODevice::ReadOnly))
        m_document->load(buffer);
}

SelfCheckPdfReader SelfCheckPdfReader::fromFile(const QString &path)
{
    QFile file(path);
    return SelfCheckPdfReader(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// QPdfDocument type.
SelfCheckPdfReader::SelfCheckPdfReader(SelfCheckPdfReader &&) noexcept = default;
SelfCheckPdfReader &SelfCheckPdfReader::operator=(SelfCheckPdfReader &&) noexcept = default;
SelfCheckPdfReader::~SelfCheckPdfReader() = default;

bool SelfCheckPdfReader::isOpen() const
{
    // The pointer is null after a move, so it is tested before the status.
    return m_document && m_document->status() == QPdfDocument::Status::Ready;
}

int SelfCheckPdfReader::pageCount() const
{
    return isOpen() ? m_document->pageCount() : 0;
}

QString SelfCheckPdfReader::text() const
{
    return isOpen() ? text(*m_document) : QString();
}

SelfCheckPdfReader::Metadata SelfCheckPdfReader::metadata() const
{
    if (!isOpen())
        return {};
    return {m_document->metaData(QPdfDocument::MetaDataField::Title).toString(),
        m_document->metaData(QPdfDocument::MetaDataField::Author).toString()};
}

QImage SelfCheckPdfReader::pageImage(int index, QSize size) const
{
    // pageCount() is 0 when nothing is open, so index 0 is refused then too.
    if (index < 0 || index >= pageCount())
        return {};
    return PDFPreviewImage::drawnOnWhite(*m_document, index, size);
}

QString SelfCheckPdfReader::text(QPdfDocument &document)
{
    QStringList pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages.append(document.getAllText(page).text());
    return pages.join(u'\n');
}
