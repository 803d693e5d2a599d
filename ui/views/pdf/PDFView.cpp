#include "ui/views/pdf/PDFView.h"

#include <QBuffer>
#include <QPalette>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

PDFView::PDFView(QWidget *parent)
    : QWidget(parent)
    , m_view(new QPdfView(this))
{
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setAccessibleName(tr("Preview"));
    m_view->setObjectName(QStringLiteral("Preview"));
    // The neutral ground around pages, as document viewers show it.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Dark, palette.color(QPalette::Mid));
    m_view->setPalette(palette);
    m_view->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

PDFView::~PDFView()
{
    m_view->setDocument(nullptr);
}

QPdfDocument *PDFView::document() const
{
    return m_document;
}

void PDFView::setData(const std::optional<QByteArray> &data)
{
    if (m_shown == data)
        return;
    m_shown = data;

    QPdfDocument *previous = m_document;
    m_document = nullptr;
    if (data) {
        m_document = new QPdfDocument(this);
        // Owned by the document: deleted with it, after the document has closed.
        auto *buffer = new QBuffer(m_document);
        buffer->setData(*data);
        buffer->open(QIODevice::ReadOnly);
        m_document->load(buffer);
    }
    m_view->setDocument(m_document);
    delete previous;
}

#include "moc_PDFView.cpp"
