#include "ui/views/pdf/PDFView.h"

#include "core/values/OwnPool.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QPalette>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// One thread: reads of PDFs for views wait for each other, never for other work.
QThreadPool *readers()
{
    static QThreadPool *const pool = OwnPool::made(QStringLiteral("PDF view reads"), 1);
    return pool;
}

// Made on the window's thread, which owns it; deleted there too, wherever its last holder lets
// it go (deleteLater may be called from any thread).
std::shared_ptr<QPdfDocument> madeDocument(const QByteArray &data, QBuffer *&source)
{
    auto *document = new QPdfDocument(nullptr);
    // Owned by the document: deleted with it, after the document has closed.
    source = new QBuffer(document);
    source->setData(data);
    source->open(QIODevice::ReadOnly);
    return std::shared_ptr<QPdfDocument>(document, [](QPdfDocument *made) { made->deleteLater(); });
}

// On the readers' thread, before any view knows the document: QtPdf guards every call into
// pdfium with one lock, as its own page renderer thread relies on. The first look at each
// page's size is what costs; pdfium keeps what it found.
void read(QPdfDocument &document, QBuffer *source)
{
    document.load(source);
    for (int page = 0; page < document.pageCount(); ++page)
        (void)document.pagePointSize(page);
}

} // namespace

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
    return m_document.get();
}

void PDFView::setData(const std::optional<QByteArray> &data)
{
    if (m_shown == data)
        return;
    m_shown = data;
    const uint64_t generation = ++m_generation;
    if (!data) {
        show(nullptr, generation);
        return;
    }
    m_loading = true;
    QBuffer *source = nullptr;
    std::shared_ptr<QPdfDocument> document = madeDocument(*data, source);
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, document, generation] {
        watcher->deleteLater();
        show(document, generation);
    });
    watcher->setFuture(QtConcurrent::run(readers(), [document, source] { read(*document, source); }));
}

void PDFView::show(std::shared_ptr<QPdfDocument> document, uint64_t generation)
{
    if (generation != m_generation)
        return;
    m_loading = false;
    m_view->setDocument(document.get());
    m_document = std::move(document);
    emit loaded();
}

#include "moc_PDFView.cpp"
