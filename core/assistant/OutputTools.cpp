/*
 * Previews a document, saves it as a PDF or opens an e-mail for it, leaving the rendering, writing
 * and composing to the host window. During a co_await the user may delete the document or close
 * the window. So the tools carry the name and UUID from named() across the wait, fetch the
 * document anew with again() before using it further, and call window() each time they need the
 * host. What can't be done is thrown as an AssistantError.
 */
#include "core/assistant/OutputTools.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/DocumentDetails.h"
#include "core/assistant/DocumentReview.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The window may have been closed while the tool waited for it.
AssistantHost *window(const AssistantActions &runner, const char *sentence)
{
    AssistantHost *host = runner.host();
    if (!host)
        throw AssistantError(QString::fromUtf8(sentence));
    return host;
}

// The document as the call's context holds it after an await: the user may have deleted it
// meanwhile.
Document *again(const AssistantActions &runner, const QUuid &id, const QString &name)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), id);
    // Looked up by UUID rather than through the old pointer, which may no longer be valid. A
    // record still found but marked deleted counts as gone too.
    const QList<Document *> found = runner.context()->fetchAs<Document>(request);
    if (found.isEmpty() || found.first()->isDeleted())
        throw AssistantError(name + QStringLiteral(" was deleted meanwhile."));
    return found.first();
}

// The document the arguments name, with what identifies it across an await.
struct Named
{
    // Good only until the next await; the name and UUID are copies that outlast it.
    Document *document;
    QString name;
    QUuid id;
};

Named named(const AssistantActions &runner, const JSON &arguments)
{
    Document *document = DocumentDetails(runner).find(arguments[QStringLiteral("document")]);
    return {document, ArgumentValues::name(*document), document->uuid()};
}

QString canonical(const QString &path)
{
    // Qt returns an empty path here when the file doesn't exist, so the cleaned text of the path
    // stands in.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

} // namespace

namespace OutputTools {

ExportFolder exportFolder(const std::optional<JSON> &value)
{
    // A value that isn't text is treated like a missing one and leads to the download folder.
    QString given = value ? value->text().value_or(QString()) : QString();
    if (given.isEmpty())
        given = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (given.isEmpty())
        given = QStringLiteral("~/Downloads");
    QString expanded = given;
    // "~/Invoices" becomes the home path plus "/Invoices". "~other/x" is left as it stands.
    // `given` stays unexpanded for the error message.
    if (given == u"~" || given.startsWith(u"~/"))
        expanded = QDir::homePath() + given.mid(1);
    const QFileInfo info(expanded);
    if (!info.exists() || !info.isDir())
        throw AssistantError(QStringLiteral("There's no folder at ") + given + u'.');

    ExportFolder folder;
    // Links are resolved before the home check, so a link inside the home folder that points
    // elsewhere counts as outside.
    folder.path = info.canonicalFilePath();
    const QString home = canonical(QDir::homePath());
    // The added slash keeps a sibling out: with the home folder /home/a, the path /home/ab/x is
    // not inside.
    const bool inside = folder.path == home || folder.path.startsWith(home + u'/');
    bool hidden = false;
    if (inside) {
        // Only the parts below the home folder are checked, so "~/.cache/pdf" needs consent, while
        // a dot in the path of the home folder itself doesn't matter.
        for (const QString &part : folder.path.mid(home.size()).split(u'/', Qt::SkipEmptyParts))
            hidden = hidden || part.startsWith(u'.');
    }
    folder.needsConsent = !inside || hidden;
    return folder;
}

QCoro::Task<ToolResult> preview(AssistantActions &runner, JSON arguments)
{
    constexpr const char *noWindow = "Previews need Quillmoor's window.";
    auto [document, name, id] = named(runner, arguments);
    QByteArray png = co_await window(runner, noWindow)->previewPNG(document);
    document = again(runner, id, name);

    const DocumentReview checked = runner.review(*document);
    const DocumentDetails details(runner);
    ToolResult result {details.describe(*document)};
    // The review's text is added for drafts only; its JSON goes with every document.
    if (ArgumentValues::isDraft(*document))
        result.text += QStringLiteral("\n\n") + checked.text();
    result.data = JSON::fromPairs({{QStringLiteral("document"), details.brief(*document)},
        {QStringLiteral("review"), checked.json()}});
    result.image = std::move(png);
    result.documentID = id;
    result.summary = QStringLiteral("Previewed ") + name;
    co_return result;
}

QCoro::Task<ToolResult> exportPDF(AssistantActions &runner, JSON arguments)
{
    constexpr const char *noWindow = "Saving PDFs needs Quillmoor's window.";
    auto [document, name, id] = named(runner, arguments);
    // Called only for its check, so that a missing window is reported before any problem with the
    // folder.
    window(runner, noWindow);
    const ExportFolder folder = exportFolder(arguments[QStringLiteral("folder")]);
    if (folder.needsConsent) {
        const bool allowed = co_await window(runner, noWindow)->confirmExportFolder(folder.path);
        if (!allowed) {
            throw AssistantError(QStringLiteral("The user didn't allow saving into \u201c")
                + folder.path
                + QStringLiteral("\u201d; ask them for a folder in their home folder."));
        }
        // Needed only on this path, because without the question nothing has been awaited since
        // the document was found.
        document = again(runner, id, name);
    }
    // The window is asked for again, as it may have closed while the user was answering.
    const QString path = co_await window(runner, noWindow)->exportPDF(document, folder.path);

    ToolResult result {QStringLiteral("Saved ") + name + QStringLiteral(" as ") + path + u'.'};
    result.data = JSON::fromPairs({{QStringLiteral("path"), JSON(path)}});
    result.documentID = id;
    result.summary = QStringLiteral("Saved ") + name + QStringLiteral(" as a PDF");
    co_return result;
}

ToolResult email(AssistantActions &runner, const JSON &arguments)
{
    Document *document = DocumentDetails(runner).find(arguments[QStringLiteral("document")]);
    // Comes before the window is touched, so a document that isn't ready never opens an e-mail.
    // Nothing is awaited in this function, so the pointer needs no second lookup.
    runner.requireReady(*document, QStringLiteral("emailed"));
    window(runner, "Emails need Quillmoor's window.")->openEmail(document);
    const QString name = ArgumentValues::name(*document);
    const Client *client = document->client();
    // Without a client or an address the sentence simply leaves the recipient out.
    const QString recipient = client && !client->email().isEmpty()
        ? QStringLiteral(" to ") + client->email()
        : QString();
    ToolResult result {QStringLiteral("The email") + recipient + QStringLiteral(" with ") + name
        + QStringLiteral(" is open in Quillmoor for the user to check and send. Nothing has been "
                         "sent.")};
    result.documentID = document->uuid();
    result.summary = QStringLiteral("Prepared the email for ") + name;
    return result;
}

} // namespace OutputTools
