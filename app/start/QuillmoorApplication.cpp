#include "app/start/QuillmoorApplication.h"

#include "app/start/SystemLog.h"
#include "core/values/Identity.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/pdf/PDFRenderer.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <exception>

QuillmoorApplication::QuillmoorApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Backups and exports record it.
    setApplicationVersion(AppUpdates::shortVersion());
}

QuillmoorApplication::~QuillmoorApplication()
{
    // The PDF engine's hosts end as they are let go of, a print under way with them.
    PDFRenderer::releaseAll();
}

bool QuillmoorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        caught(QString::fromUtf8(error.what()));
    }
    return false;
}

QString QuillmoorApplication::failureText(const QString &message)
{
    return tr("Something went wrong: %1").arg(message);
}

void QuillmoorApplication::caught(const QString &message)
{
    SystemLog::write(QStringLiteral("%1: an event handler failed: %2")
                         .arg(Identity::productName(), message));
    // Shown from the loop, not from inside the dispatch that just failed.
    QMetaObject::invokeMethod(
        this, [this, message] { showFailure(message); }, Qt::QueuedConnection);
}

void QuillmoorApplication::showFailure(const QString &message)
{
    // One alert at a time: a handler failing on every repaint must not pile them up.
    if (m_alert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, Identity::productName(),
        failureText(message), QMessageBox::Ok, activeWindow());
    alert->setObjectName(QStringLiteral("failureAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}

#include "moc_QuillmoorApplication.cpp"
