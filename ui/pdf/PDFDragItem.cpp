#include "ui/pdf/PDFDragItem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <utility>

namespace {

constexpr QLatin1String uriListType("text/uri-list");

// Shared with the coroutine: when the app quits, the waiting loop ends before the render
// does, and the render must still have somewhere to write.
struct Making
{
    QString path;
    QString failure;
    bool done = false;
    QEventLoop loop;
};

// Never lets an exception escape: a throwing task would leave the waiting loop running.
QCoro::Task<> make(PDFDragItem::FileMaker maker, std::shared_ptr<Making> making)
{
    try {
        QCoro::Task<QString> task = maker();
        const QString path = co_await std::move(task);
        making->path = path;
    } catch (const std::exception &error) {
        making->failure = QString::fromUtf8(error.what());
    } catch (...) {
        making->failure = QCoreApplication::translate("PDFDragItem", "The PDF could not be made.");
    }
    making->done = true;
    making->loop.quit();
}

} // namespace

PDFDragItem::PDFDragItem(QString suggestedName, FileMaker makeFile)
    : m_suggestedName(std::move(suggestedName))
    , m_makeFile(std::move(makeFile))
{ }

QCoro::Task<QString> PDFDragItem::loadFile()
{
    if (!m_file.isEmpty() && QFileInfo::exists(m_file.toLocalFile()))
        co_return m_file.toLocalFile();
    m_making = true;
    QString path;
    std::exception_ptr failure;
    QString message;
    try {
        QCoro::Task<QString> task = m_makeFile();
        path = co_await std::move(task);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        message = QString::fromUtf8(error.what());
    } catch (...) {
        failure = std::current_exception();
        message = QCoreApplication::translate("PDFDragItem", "The PDF could not be made.");
    }
    m_making = false;
    if (failure) {
        Q_EMIT failed(message);
        std::rethrow_exception(failure);
    }
    m_file = QUrl::fromLocalFile(path);
    co_return path;
}

QStringList PDFDragItem::formats() const
{
    return {QString(uriListType)};
}

bool PDFDragItem::hasFormat(const QString &mimeType) const
{
    return mimeType == uriListType;
}

QVariant PDFDragItem::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    if (mimeType != uriListType)
        return {};
    const QUrl file = makeFile();
    if (file.isEmpty())
        return {};
    // Qt turns the list into the wire form ("file:///…\r\n") or into QUrls as asked.
    return QVariantList {file};
}

QUrl PDFDragItem::makeFile() const
{
    if (!m_file.isEmpty() && QFileInfo::exists(m_file.toLocalFile()))
        return m_file;
    // A target that asks again while the file is being made gets nothing rather than a
    // second render inside the first one's loop.
    if (m_making)
        return {};
    m_making = true;

    const auto making = std::make_shared<Making>();
    const QCoro::Task<> task = make(m_makeFile, making);
    if (!making->done)
        making->loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_making = false;

    if (!making->done)
        return {}; // the app is quitting
    if (!making->failure.isEmpty()) {
        Q_EMIT const_cast<PDFDragItem *>(this)->failed(making->failure);
        return {};
    }
    m_file = QUrl::fromLocalFile(making->path);
    return m_file;
}

#include "moc_PDFDragItem.cpp"
