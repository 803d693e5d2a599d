#pragma once

#include "ui/pdf/PDFRenderer.h"
#include "core/email/ReminderDetails.h"
#include "core/values/FileWrites.h"
#include "core/values/SystemZone.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <qcoro/qcorotask.h>


class Business;
class Document;
struct PrintedDocument;

// The operations through which every PDF of a document or reminder letter is made, named and
// written. Records are read before the first suspension only, so a render never touches a
// record after it has started.
class PDFExport
{
public:
    // Writing a file failed; message() names the file and the reason.
    using FileError = FileWrites::Error;

    PDFExport() = delete;

    // The PDF of a document in the business's own template settings. Throws
    // PDFRenderer::Failure.
    [[nodiscard]] static QCoro::Task<QByteArray> render(const Document &document,
        const Business &business, PDFRenderer &renderer = PDFRenderer::shared());

    // The reminder letter for an invoice, dated `today`. Throws PDFRenderer::Failure.
    [[nodiscard]] static QCoro::Task<QByteArray> renderReminder(const Document &invoice,
        const ReminderDetails &details, const Business &business, const QDateTime &today,
        PDFRenderer &renderer = PDFRenderer::shared());

    // A print model as PDF, with the metadata and page size it asks for.
    [[nodiscard]] static QCoro::Task<QByteArray> render(
        const PrintedDocument &printed, const QString &author, PDFRenderer &renderer);

    // Renders the document and writes it into `folder` under fileName(), never replacing
    // anything there; answers the written file's path. Throws PDFRenderer::Failure or
    // FileError.
    [[nodiscard]] static QCoro::Task<QString> write(const Document &document,
        const Business &business, const QString &folder,
        PDFRenderer &renderer = PDFRenderer::shared());

    // FileWrites::writeNew on a thread of its own, answered on the caller's: a few megabytes
    // written and synced take a while, and a network share may not answer at all. Throws
    // FileError.
    [[nodiscard]] static QCoro::Task<QString> writeNew(
        QByteArray bytes, QString folder, QString fileName, unsigned mode = 0666);

    // "{type} {number} - {client}.pdf" or the business's own pattern; never fails. The date is
    // the issue date, else `now`, cut into days in `zone`.
    [[nodiscard]] static QString fileName(const Document &document, const Business &business,
        const QDateTime &now = QDateTime::currentDateTimeUtc(),
        const QTimeZone &zone = SystemZone::current());

    // The name of the reminder letter's PDF at `level`, always dated `now`.
    [[nodiscard]] static QString reminderFileName(const Document &invoice, ReminderLevel level,
        const Business &business, const QDateTime &now = QDateTime::currentDateTimeUtc(),
        const QTimeZone &zone = SystemZone::current());
};
