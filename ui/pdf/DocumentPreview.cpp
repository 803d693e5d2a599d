/*
 * Turns a run of identity changes into one render per quiet period and publishes the outcome as Qt
 * properties. setIdentity arms the timer, which numbers a render and runs it as a coroutine when
 * it fires; store then takes in the PDF or the failure message. Renders may overlap, so their
 * numbers decide which result counts, and signals go out only for values that changed.
 */
#include "ui/pdf/DocumentPreview.h"

#include "core/print/TemplateSettings.h"
#include "core/store/ContinuousTimer.h"

#include <QPointer>

#include <exception>

namespace {

QString messageOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

DocumentPreview::DocumentPreview(
    Render render, std::unique_ptr<DelayTimer> timer, Options options, QObject *parent)
    : QObject(parent)
    , m_render(std::move(render))
    , m_timer(timer ? std::move(timer) : std::make_unique<ContinuousTimer>())
    , m_options(options)
{ }

DocumentPreview::~DocumentPreview()
{
    m_timer->cancel();
}

QString DocumentPreview::identity(uint64_t revision, const TemplateSettings &settings)
{
    return QString::number(revision) + u'|' + QString::number(qHash(settings));
}

void DocumentPreview::setIdentity(const QString &identity)
{
    if (m_identity == identity)
        return;
    m_identity = identity;
    m_timer->start(m_options.delay, [this] { startRender(); });
}

void DocumentPreview::startRender()
{
    renderAndStore(++m_started);
}

QCoro::Task<> DocumentPreview::renderAndStore(uint64_t generation)
{
    // The coroutine can outlast this object, so after the wait the members are reached only
    // through this pointer.
    const QPointer<DocumentPreview> self(this);
    std::optional<QByteArray> pdf;
    std::optional<QString> failure;
    try {
        // Into a local first: GCC 12 mishandles co_await results used inside larger expressions.
        QByteArray rendered = co_await m_render();
        pdf = std::move(rendered);
    } catch (const std::exception &error) {
        failure = messageOf(error);
    }
    // The view may have closed while the render ran.
    if (self)
        self->store(generation, std::move(pdf), std::move(failure));
}

void DocumentPreview::store(
    uint64_t generation, std::optional<QByteArray> pdf, std::optional<QString> failure)
{
    // If render 2 ends before render 1, m_stored is 2 and the late result 1 is dropped, even when
    // render 2 failed.
    if (generation < m_stored)
        return;
    m_stored = generation;
    // Read before the members change, to tell at the end whether the property flipped.
    const bool showedProgress = showsProgress();
    if (pdf) {
        // An empty m_data differs from every PDF, so the first success is always announced.
        const bool changed = m_data != pdf;
        m_data = std::move(pdf);
        if (changed)
            emit dataChanged();
        if (m_failure) {
            m_failure.reset();
            emit failureChanged();
        }
    } else {
        if (m_options.clearsOnFailure && m_data) {
            m_data.reset();
            emit dataChanged();
        }
        if (m_failure != failure) {
            m_failure = std::move(failure);
            emit failureChanged();
        }
    }
    if (showedProgress != showsProgress())
        emit showsProgressChanged();
}

#include "moc_DocumentPreview.cpp"
