#pragma once

#include <QMimeData>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// What a row dragged out of a list carries: a PDF file, made only when a drop target asks
// for it. Drop targets ask through the drag protocol at drop time, so the file is rendered
// then, in a nested event loop that ignores user input, and reused for the rest of this drag.
// A failure leaves the target without data and is reported through failed().
class PDFDragItem : public QMimeData
{
    Q_OBJECT

public:
    // Makes the file and answers its path; may throw.
    using FileMaker = std::function<QCoro::Task<QString>()>;

    PDFDragItem(QString suggestedName, FileMaker makeFile);

    // The name the file will have, without ".pdf".
    [[nodiscard]] QString suggestedName() const { return m_suggestedName; }

    // The file as a drop would get it, made here without the drop's nested event loop, and
    // shared with the drop for the rest of this drag. Throws what the maker throws, after
    // failed(); a drop asking meanwhile gets nothing, as during a drop's own making.
    [[nodiscard]] QCoro::Task<QString> loadFile();

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString &mimeType) const override;

Q_SIGNALS:
    // A drop target asked for the file and it could not be made.
    void failed(const QString &message);

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    [[nodiscard]] QUrl makeFile() const;

    QString m_suggestedName;
    FileMaker m_makeFile;
    mutable QUrl m_file;
    mutable bool m_making = false;
};
