#include "ui/pdf/PDFExport.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/print/DocumentHTML.h"
#include "core/print/DocumentStrings.h"
#include "core/print/FileNameFormat.h"
#include "core/print/PrintedDocument.h"
#include "core/print/TemplateSettings.h"
#include "core/values/Identity.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PDFExport", text);
}

// The business's pattern, or the default one when the stored text does not parse.
FileNameFormat formatOf(const Business &business)
{
    try {
        return FileNameFormat(business.fileNameFormat());
    } catch (const FileNameFormatError &) {
        return FileNameFormat(Business::defaultFileNameFormat());
    }
}

QString rendered(
    const Business &business, const FileNameFormat::Values &values, const QTimeZone &zone)
{
    return formatOf(business).render(values, QCalendar(QCalendar::System::Gregorian), zone)
        + QStringLiteral(".pdf");
}

FileNameFormat::Values valuesOf(const Document &document, const Business &business)
{
    FileNameFormat::Values values;
    values.number = document.number();
    values.client = document.client() ? document.client()->displayName() : QString();
    values.title = document.title();
    values.business = business.name();
    return values;
}

QCoro::Task<QString> writeWhenRendered(
    QCoro::Task<QByteArray> rendering, QString folder, QString fileName)
{
    const QByteArray pdf = co_await std::move(rendering);
    co_return PDFExport::writeNew(pdf, folder, fileName);
}

// Creates a new hidden file in `directory` under a random name; answers its descriptor, or -1
// with errno set. The name leaves the target's out, so it fits wherever the target fits.
int createScratch(const QDir &directory, unsigned mode, QByteArray &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".quillmoor-%1.tmp")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        path = QFile::encodeName(directory.filePath(name));
        const int descriptor = ::open(path.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// Writes all of `bytes`, flushes them to the disk and closes the descriptor; answers 0 or the
// first error.
int writeDurably(int descriptor, const QByteArray &bytes)
{
    int error = 0;
    if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

// Gives the complete scratch file the target's name unless anything has that name; -1 with
// errno set (EEXIST when the name is taken) otherwise.
int claimName(const QByteArray &scratch, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, scratch.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // File systems without the no-replace rename (NFS, some FUSE mounts) still refuse to link
    // over an existing name.
    if (::link(scratch.constData(), target.constData()) != 0)
        return -1;
    ::unlink(scratch.constData());
    return 0;
}

// So that the new name survives a power cut as well as the content; a failure changes nothing
// the user could act on.
void syncFolder(const QString &folder)
{
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

PDFExport::FileError::FileError(int error, const QString &fileName, const QString &folder)
    : m_error(error)
{
    const QString lastPart = QFileInfo(folder).fileName();
    const QString folderName = lastPart.isEmpty() ? folder : lastPart;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        m_message = tr("You don't have permission to save the file “%1” in the folder “%2”.")
                        .arg(fileName, folderName);
        break;
    case ENOENT:
    case ENOTDIR:
        m_message = tr("The file “%1” couldn't be saved because the folder “%2” doesn't exist.")
                        .arg(fileName, folderName);
        break;
    case ENOSPC:
    case EDQUOT:
        m_message
            = tr("The file “%1” couldn't be saved because there isn't enough space.").arg(fileName);
        break;
    case EEXIST:
        m_message = tr("The file “%1” couldn't be saved because the folder “%2” already holds "
                       "too many files of that name.")
                        .arg(fileName, folderName);
        break;
    default:
        m_message = tr("The file “%1” couldn't be saved in the folder “%2”: %3")
                        .arg(fileName, folderName, QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    m_what = m_message.toUtf8();
}

QCoro::Task<QByteArray> PDFExport::render(
    const Document &document, const Business &business, PDFRenderer &renderer)
{
    return render(PrintedDocument(document, business, std::nullopt), business.name(), renderer);
}

QCoro::Task<QByteArray> PDFExport::renderReminder(const Document &invoice,
    const ReminderDetails &details, const Business &business, const QDateTime &today,
    PDFRenderer &renderer)
{
    const PrintedDocument letter = PrintedDocument::reminder(
        invoice, details.level, details.fee, today, details.payBy, business, std::nullopt);
    return render(letter, business.name(), renderer);
}

QCoro::Task<QByteArray> PDFExport::render(
    const PrintedDocument &printed, const QString &author, PDFRenderer &renderer)
{
    PDFRenderer::Metadata metadata;
    metadata.title = printed.documentTitle();
    metadata.author = author;
    metadata.creator = Identity::productName();
    metadata.pageFormat = printed.pageFormat;
    return renderer.render(DocumentHTML::render(printed), points(printed.paper), metadata);
}

QCoro::Task<QString> PDFExport::write(const Document &document, const Business &business,
    const QString &folder, PDFRenderer &renderer)
{
    // Named now: once the render suspends, the records may change.
    return writeWhenRendered(
        render(document, business, renderer), folder, fileName(document, business));
}

QString PDFExport::fileName(
    const Document &document, const Business &business, const QDateTime &now, const QTimeZone &zone)
{
    FileNameFormat::Values values = valuesOf(document, business);
    values.type = DocumentStrings(document.language()).title(document.kind());
    values.date = document.issueDate().value_or(now);
    return rendered(business, values, zone);
}

QString PDFExport::reminderFileName(const Document &invoice, ReminderLevel level,
    const Business &business, const QDateTime &now, const QTimeZone &zone)
{
    FileNameFormat::Values values = valuesOf(invoice, business);
    values.type = DocumentStrings(invoice.language()).title(level);
    values.date = now;
    return rendered(business, values, zone);
}

QString PDFExport::writeNew(
    const QByteArray &bytes, const QString &folder, const QString &fileName, unsigned mode)
{
    const bool isPDF = fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    const QString stem = isPDF ? fileName.chopped(4) : fileName;
    const QString extension = isPDF ? fileName.right(4) : QString();
    const QDir directory(folder);

    // The bytes go to a hidden scratch file beside the target first: a crash or a full disk
    // half-way through never leaves a partial PDF under the user's name.
    QByteArray scratch;
    const int descriptor = createScratch(directory, mode, scratch);
    if (descriptor < 0)
        throw FileError(errno, fileName, folder);
    auto removeScratch = qScopeGuard([&scratch] { ::unlink(scratch.constData()); });
    if (const int error = writeDurably(descriptor, bytes); error != 0)
        throw FileError(error, fileName, folder);

    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString name
            = attempt == 1 ? fileName : stem + u' ' + QString::number(attempt) + extension;
        const QString path = directory.filePath(name);
        // Claiming the complete file under its name is one step that fails on any existing
        // entry: whatever appeared under this name since anyone looked stays untouched.
        if (claimName(scratch, QFile::encodeName(path)) == 0) {
            removeScratch.dismiss();
            syncFolder(folder);
            return path;
        }
        if (errno != EEXIST)
            throw FileError(errno, name, folder);
    }
    throw FileError(EEXIST, fileName, folder);
}
