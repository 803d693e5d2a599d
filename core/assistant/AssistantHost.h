#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Document;

// How the tools reach the app's window: the window side implements it, the tool runner holds
// it without owning it. Every operation runs on the main thread; the asynchronous ones may
// throw, and their failure reaches the tool like any other. The document passed in belongs to
// the tool's own context, so implementations find the window's counterpart by its uuid.
class AssistantHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AssistantHost() override;

    // The PNG of the document's first page as it prints.
    virtual QCoro::Task<QByteArray> previewPNG(Document *document) = 0;
    // Writes the document's PDF into `folder` without replacing any file and gives the path
    // of the file written.
    virtual QCoro::Task<QString> exportPDF(Document *document, QString folder) = 0;
    // Asks the user whether the assistant may save into `folder` (resolved; outside the
    // home folder or under a hidden one). No window side that can ask answers no.
    virtual QCoro::Task<bool> confirmExportFolder(QString folder);
    // Opens the app's e-mail composition for the document with its PDF, for the user to check
    // and send; sends nothing.
    virtual void openEmail(Document *document) = 0;
    // None when a tool may change the document; otherwise the sentence the tool answers with
    // (the document is open in the editor with unsaved changes).
    [[nodiscard]] virtual std::optional<QString> editingConflict(Document *document) = 0;
    // A tool saved a change to the document: the lists and an open editor show it.
    virtual void didChange(Document *document) = 0;
};
