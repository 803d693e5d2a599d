#include "ui/models/assistant/AppAssistantHost.h"

#include "core/assistant/AssistantError.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/store/StoreError.h"
#include "core/sync/RemoteChanges.h"
#include "core/values/Identity.h"
#include "core/values/PlainText.h"
#include "ui/models/assistant/PendingAnswer.h"
#include "ui/models/commands/CommandTargets.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "core/documents/DocumentSession.h"
#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFPreviewImage.h"
#include "ui/pdf/PDFRenderer.h"

#include <QDir>
#include <QFileInfo>

struct AppAssistantHost::Question
{
    quint64 serial = 0;
    QString folder;
    std::shared_ptr<PendingAnswer> answer = std::make_shared<PendingAnswer>();
};

AppAssistantHost::AppAssistantHost(
    DocumentsModel *documents, Navigator *navigator, PDFRenderer *renderer, QObject *parent)
    : AssistantHost(parent)
    , m_documents(documents)
    , m_navigator(navigator)
    , m_renderer(renderer)
{
    m_changesDue.setSingleShot(true);
    m_changesDue.setInterval(0);
    connect(&m_changesDue, &QTimer::timeout, this, &AppAssistantHost::takeChanges);
}

AppAssistantHost::~AppAssistantHost()
{
    for (const std::shared_ptr<Question> &question : m_questions)
        question->answer->settle(false);
}

std::function<void()> &AppAssistantHost::showMainWindow()
{
    static std::function<void()> show;
    return show;
}

namespace {

[[noreturn]] void windowGone()
{
    throw AssistantError(Identity::productName() + QStringLiteral(" is closing."));
}

// The document as the window's own context holds it; none when it is gone there.
Document *counterpart(DocumentsModel &documents, const Document &document)
{
    try {
        return documents.document(document.uuid());
    } catch (const StoreError &) {
        return nullptr;
    }
}

} // namespace

QCoro::Task<QByteArray> AppAssistantHost::previewPNG(Document *document)
{
    if (!m_documents || !m_documents->business())
        windowGone();
    PDFRenderer &renderer = m_renderer ? *m_renderer : PDFRenderer::shared();
    const QByteArray pdf = co_await PDFExport::render(*document, *m_documents->business(), renderer);
    const std::optional<QByteArray> png = PDFPreviewImage::png(pdf, 1000);
    if (!png)
        throw AssistantError(QStringLiteral("The preview image couldn't be made."));
    co_return *png;
}

QCoro::Task<QString> AppAssistantHost::exportPDF(Document *document, QString folder)
{
    if (!m_documents || !m_documents->business())
        windowGone();
    PDFRenderer &renderer = m_renderer ? *m_renderer : PDFRenderer::shared();
    co_return co_await PDFExport::write(*document, *m_documents->business(), folder, renderer);
}

void AppAssistantHost::openEmail(Document *document)
{
    const QUuid id = document->uuid();
    const DocumentKind kind = document->kind();
    if (const std::function<void()> &show = showMainWindow())
        show();
    if (m_navigator)
        m_navigator->setSection(CommandTargets::section(kind));
    // Found again by its id: it may have gone meanwhile; then the window and section are all.
    if (m_documents)
        m_documents->email(id);
}

std::optional<QString> AppAssistantHost::editingConflict(Document *document)
{
    // Text still being typed counts as a change, as it does before any menu command.
    if (m_documents)
        m_documents->commitPendingEdit();
    DocumentSession *const session = m_documents ? m_documents->session() : nullptr;
    if (!session || session->isNew() || !session->hasChanges())
        return std::nullopt;
    const Document *own = counterpart(*m_documents, *document);
    if (!own || own->objectID() != session->document()->objectID())
        return std::nullopt;
    const QString number = document->number();
    const QString kind = title(document->kind());
    const QString name = number.isEmpty() ? QStringLiteral("This ") + kind.toLower()
                                          : kind + u' ' + number;
    return name + QStringLiteral(" is open in ") + Identity::productName()
        + QStringLiteral(" with unsaved changes. Ask the user to save or close it, then try again.");
}

void AppAssistantHost::didChange(Document *document)
{
    // Taken in on a turn of its own: merged inside the tool call, the editor's answer to a
    // long document's new lines held the window together with the tool's own work and reply.
    if (!m_changed.contains(document->uuid()))
        m_changed.append(document->uuid());
    // A timer, not a posted call: a call posted from the tool's turn runs in the same pass of
    // the event loop, before timers and input, which then waited for both.
    if (!m_changesDue.isActive())
        m_changesDue.start();
}

void AppAssistantHost::takeChanges()
{
    const QList<QUuid> changed = std::exchange(m_changed, {});
    if (!m_documents)
        return;
    // Found again: a document closed, deleted or changed elsewhere meanwhile is as it now is.
    RemoteChanges::Batch batch;
    for (const QUuid &id : changed) {
        if (const Document *own = m_documents->document(id))
            batch.updated.insert(own->objectID());
    }
    if (batch.updated.isEmpty())
        return;
    try {
        m_documents->applyRemoteChanges(batch);
    } catch (const std::exception &) {
        // The saved change stays saved; the open editor shows it once it is opened again.
    }
}

QCoro::Task<bool> AppAssistantHost::confirmExportFolder(QString folder)
{
    static quint64 serial = 0;
    auto question = std::make_shared<Question>();
    question->serial = ++serial;
    question->folder = std::move(folder);
    m_questions.push_back(question);
    if (m_questions.size() == 1)
        emit folderAlertChanged();
    co_return co_await PendingAnswer::Awaiter(question->answer);
}

std::optional<PendingAlert> AppAssistantHost::folderAlert() const
{
    if (m_questions.empty())
        return std::nullopt;
    const std::shared_ptr<Question> &question = m_questions.front();
    PendingAlert alert;
    alert.id = QStringLiteral("assistantExportFolder%1").arg(question->serial);
    // Asked only for folders outside home or hidden in it: one inside home is a hidden one.
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const bool hidden
        = !home.isEmpty() && (question->folder == home || question->folder.startsWith(home + u'/'));
    alert.title = hidden ? QStringLiteral("Save a PDF into a hidden folder?")
                         : QStringLiteral("Save a PDF outside your home folder?");
    // Isolated: a folder name with right-to-left letters or an override would turn the path
    // and the words after it around, and the user decides on what the path reads.
    alert.message = QStringLiteral("An assistant wants to save a PDF into “")
        + PlainText::isolated(QDir::toNativeSeparators(question->folder)) + QStringLiteral("”.");
    const auto answerWith = alertAnswers(this, question, &AppAssistantHost::answer);
    // "Don't Save" is the safe choice, the default and what Escape and the close box pick:
    // neither Return nor leaving the question writes anywhere.
    alert.buttons = {
        {QStringLiteral("Don't Save"), PendingAlert::Button::Role::normal, answerWith(false), true},
        {QStringLiteral("Save"), PendingAlert::Button::Role::destructive, answerWith(true)},
    };
    alert.dismiss = answerWith(false);
    return alert;
}

void AppAssistantHost::answer(const std::shared_ptr<Question> &question, bool allowed)
{
    question->answer->settle(allowed);
    const auto found = std::find(m_questions.begin(), m_questions.end(), question);
    if (found == m_questions.end())
        return;
    const bool wasShown = found == m_questions.begin();
    m_questions.erase(found);
    if (wasShown)
        emit folderAlertChanged();
}

#include "moc_AppAssistantHost.cpp"
