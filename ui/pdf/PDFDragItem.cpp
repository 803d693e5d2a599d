#include "ui/pdf/PDFDragItem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace {

constexpr QLatin1String uriListType("text/uri-list");

struct Made
{
    QString path;
    QString failure;
};

// Never lets an exception escape: a throwing task would leave the waiting loop running.
QCoro::Task<> make(PDFDragItem::FileMaker maker, Made &made, bool &done, QEventLoop &loop)
{
    try {
        QCoro::Task<QString> making = maker();
        const QString path = co_await std::move(making);
        made.path = path;
    } catch (const std::exception &error) {
        made.failure = QString::fromUtf8(error.what());
    } catch (...) {
        made.failure = QCoreApplication::translate("PDFDragItem", "The PDF could not be made.");
    }
    done = true;
    loop.quit();
}

} // namespace

PDFDragItem::PDFDragItem(QString suggestedName, FileMaker makeFile)
    : m_suggestedName(std::move(suggestedName))
    , m_makeFile(std::move(makeFile))
{ }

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

    QEventLoop loop;
    Made made;
    bool done = false;
    QCoro::Task<> making = make(m_makeFile, made, done, loop);
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_making = false;

    if (!made.failure.isEmpty()) {
        Q_EMIT const_cast<PDFDragItem *>(this)->failed(made.failure);
        return {};
    }
    m_file = QUrl::fromLocalFile(made.path);
    return m_file;
}
