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
    QBuffer *previousBuffer = m_buffer;
    m_document = nullptr;
    m_buffer = nullptr;
    if (data) {
        m_buffer = new QBuffer(this);
        m_buffer->setData(*data);
        m_buffer->open(QIODevice::ReadOnly);
        m_document = new QPdfDocument(this);
        m_document->load(m_buffer);
    }
    m_view->setDocument(m_document);
    delete previous;
    delete previousBuffer;
}
