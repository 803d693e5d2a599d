#pragma once

#include "core/assistant/AssistantHost.h"
#include "ui/models/commands/PendingAlert.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PendingAnswer;

class DocumentsModel;
class Navigator;
class PDFRenderer;

// The app's window side of the assistant tools, over the documents model, the navigator and
// the PDF services. Main thread only; lives for the whole run.
class AppAssistantHost final : public AssistantHost
{
    Q_OBJECT

public:
    // Neither is owned; both must outlive the host. `renderer` is the shared one unless given.
    AppAssistantHost(DocumentsModel *documents, Navigator *navigator,
        PDFRenderer *renderer = nullptr, QObject *parent = nullptr);
    ~AppAssistantHost() override;

    // Shows the main window from wherever it is (minimised, hidden, closed while another window
    // kept the app running) and raises it; installed by the program, empty in tests.
    [[nodiscard]] static std::function<void()> &showMainWindow();

    QCoro::Task<QByteArray> previewPNG(Document *document) override;
    QCoro::Task<QString> exportPDF(Document *document, QString folder) override;
    void openEmail(Document *document) override;
    [[nodiscard]] std::optional<QString> editingConflict(Document *document) override;
    void didChange(Document *document) override;

    // Asks the user whether an assistant may save a PDF into `folder`, a folder outside their
    // home: true only for "Save". Questions wait in turn, and behind the lock.
    QCoro::Task<bool> confirmExportFolder(QString folder) override;
    // The first open folder question as the window shows it; none while none waits.
    [[nodiscard]] std::optional<PendingAlert> folderAlert() const;

signals:
    // A folder question opened or closed.
    void folderAlertChanged();

private:
    struct Question;

    void answer(const std::shared_ptr<Question> &question, bool allowed);
    // Tells the documents model of the documents the tools changed since the last turn.
    void takeChanges();

    const QPointer<DocumentsModel> m_documents;
    const QPointer<Navigator> m_navigator;
    PDFRenderer *const m_renderer;
    std::vector<std::shared_ptr<Question>> m_questions;
    // Documents the tools saved a change to, in the order told, until the next turn.
    QList<QUuid> m_changed;
    QTimer m_changesDue;
};
