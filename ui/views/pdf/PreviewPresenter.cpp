#include "ui/views/pdf/PreviewPresenter.h"

#include "core/values/PlainText.h"
#include "ui/models/lock/AppLock.h"
#include "ui/views/pdf/PDFView.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

constexpr QSize defaultSize {620, 820};

// The tool window; the keys that toggle a file preview elsewhere on the desktop close it.
// The PDF view scrolls with other keys and passes these two on.
class PreviewWindow final : public QWidget
{
public:
    PreviewWindow(QWidget *parent, std::function<void()> close)
        : QWidget(parent, Qt::Tool)
        , m_close(std::move(close))
    { }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
            m_close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    const std::function<void()> m_close;
};

} // namespace

PreviewPresenter::PreviewPresenter(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_lock(AppLock::shared())
{
    // A tool window is no dialog, so the lock does not cancel it: it would show a client's
    // document over the lock screen.
    if (m_lock) {
        connect(m_lock, &AppLock::isLockedChanged, this, [this] {
            if (m_lock->isLocked())
                close();
        });
    }
}

PreviewPresenter::~PreviewPresenter()
{
    // Parented to the main window, which may outlive the presenter.
    delete m_previewWindow;
}

int64_t PreviewPresenter::request()
{
    return ++m_ticket;
}

void PreviewPresenter::show(const QString &path, int64_t ticket)
{
    if (ticket != m_ticket || (m_lock && m_lock->isLocked()))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (!m_previewWindow)
        makeWindow();
    m_path = path;
    m_view->setData(bytes);
    m_previewWindow->setWindowTitle(tr("Preview: %1").arg(PlainText::isolated(QFileInfo(path).fileName())));
    m_previewWindow->show();
    m_previewWindow->raise();
    m_previewWindow->activateWindow();
}

void PreviewPresenter::close()
{
    ++m_ticket;
    if (m_previewWindow)
        m_previewWindow->hide();
}

bool PreviewPresenter::isShowing() const
{
    return m_previewWindow && m_previewWindow->isVisible();
}

void PreviewPresenter::makeWindow()
{
    m_previewWindow = new PreviewWindow(m_window, [this] { close(); });
    m_previewWindow->setObjectName(QStringLiteral("previewWindow"));
    m_previewWindow->setAccessibleName(tr("Preview"));
    m_previewWindow->resize(defaultSize);
    m_view = new PDFView(m_previewWindow);
    auto *layout = new QVBoxLayout(m_previewWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

#include "moc_PreviewPresenter.cpp"
