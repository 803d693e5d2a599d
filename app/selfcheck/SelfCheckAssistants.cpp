/*
 * Runs the AI assistant integration end to end: it connects the chat app and the editor in a
 * temporary home, starts the real relay and sends it the requests an assistant app would send.
 * Requests travel through the relay and the app's socket, and each tool reply is flattened into a
 * ToolCall whose error flag and text the checks read. The steps build on each other: the draft
 * made early on is previewed, e-mailed, refused as sent, found in the activity and finally undone,
 * so their order matters. Two guard objects put the shared state back however the coroutine ends.
 * A separate function checks the texts of the settings tab.
 */
#include "app/selfcheck/SelfCheckAssistants.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckHelper.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/assistant/AssistantActions.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/DocumentStatus.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Identity.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QProcess>
#include <QUuid>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// What the family changes outside the store, put back on every way out: the home the
// assistant apps' files are looked for in, the switch, the relay, and the temporary home.
struct AssistantsRestore
{
    // The destructor uses this without a null check, so it is set right after construction, before
    // anything can leave the coroutine.
    AssistantsModel *assistants = nullptr;
    QString home;
    // Stays empty until the family has chosen its folder.
    QString temporaryHome;
    // Null until the relay has started. Owning it here ends the relay on early returns and
    // exceptions too.
    std::unique_ptr<SelfCheckHelper> helper;
    // Set when the family named a business that had no name.
    std::optional<BusinessNamedForRun> named;

    AssistantsRestore() = default;
    // A copy would undo everything a second time, and the relay has one owner.
    AssistantsRestore(const AssistantsRestore &) = delete;
    AssistantsRestore &operator=(const AssistantsRestore &) = delete;
    ~AssistantsRestore()
    {
        // Members are destroyed only after this body has run, so the explicit resets are what put
        // the business name and the relay ahead of removing the folder.
        named.reset();
        AssistantsModel::home() = home;
        // Off is written outright instead of a saved value: it is the state the family's first
        // check demands.
        assistants->setEnabled(false);
        // After a complete run the last check has already called finish(), so this call matters
        // for a family that ended early.
        if (helper)
            helper->finish();
        helper.reset();
        // An empty path would make QDir mean the current directory, and removeRecursively() would
        // delete that.
        if (!temporaryHome.isEmpty())
            QDir(temporaryHome).removeRecursively();
    }
};

// Serves both as the answer left for later families and as the one that keeps the lock screen from
// unlocking during the lock check.
AuthenticationResult assistantsLockCancelled()
{
    return AuthenticationResult::failure(AuthenticationResult::Error::Code::userCancel);
}

// The lock's answer is shared by the whole run: later families start from a cancel.
struct AssistantsLockAnswer
{
    AssistantsLockAnswer() = default;
    AssistantsLockAnswer(const AssistantsLockAnswer &) = delete;
    AssistantsLockAnswer &operator=(const AssistantsLockAnswer &) = delete;
    // Runs at the end of the enclosing block, also when an awaited call in it throws.
    ~AssistantsLockAnswer() { nextAuthentication() = assistantsLockCancelled(); }
};

// The chat app's file as a user's would be before Quillmoor is added: a setting of its own and
// another server, both of which adding must keep.
void writeChatAppSettings(const QString &home)
{
    const std::optional<QString> path
        = AssistantsModel::configPath(AssistantsModel::App::claude, home);
    // Without a path nothing is written, and the check for the kept server and shortcut fails
    // later on.
    if (!path)
        return;
    // Opening a QFile for writing creates the file but not its folders. This also creates the
    // temporary home itself.
    QDir().mkpath(QFileInfo(*path).path());
    const JSON content = JSON::fromPairs({{QStringLiteral("globalShortcut"), JSON("Alt+Space")},
        {QStringLiteral("mcpServers"),
            JSON::fromPairs({{QStringLiteral("weather"),
                JSON::fromPairs(
                    {{QStringLiteral("command"), JSON("/usr/local/bin/weather")}})}})}});
    QFile file(*path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.encoded(true));
}

// A file that can't be opened gives no value, so the checks reading it fail instead of the run
// stopping.
std::optional<JSON> assistantsReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return JSON::tryParsing(file.readAll());
}

// The member at the end of `keys`, walking objects; none when any step is missing.
std::optional<JSON> assistantsMember(const std::optional<JSON> &value, const QStringList &keys)
{
    std::optional<JSON> current = value;
    // For {"mcpServers", "quillmoor", "command"} this goes down three objects, one key each. The
    // test at the top of a round catches a miss in the round before; a miss on the last key is
    // returned as it is. With no keys the value itself comes back.
    for (const QString &key : keys) {
        if (!current)
            return std::nullopt;
        current = (*current)[key];
    }
    return current;
}

// A missing value, a value of another type and a different text all answer false, so callers can
// pass a lookup's result straight in.
bool assistantsIsText(const std::optional<JSON> &value, const QString &text)
{
    return value && value->type() == JSON::Type::string && value->string() == text;
}

// A tool call through the relay, as the chat app makes it. Arguments are references to the
// caller's named values: GCC 12 destroys temporaries of an awaited call twice.
QCoro::Task<ToolCall> assistantsCall(
    SelfCheckHelper &helper, const QString &tool, const JSON &arguments)
{
    const QString method = QStringLiteral("tools/call");
    const JSON params = JSON::fromPairs(
        {{QStringLiteral("name"), JSON(tool)}, {QStringLiteral("arguments"), arguments}});
    const std::optional<JSON> reply = co_await helper.request(method, params);
    // A missing reply is no exception here: it becomes a failed call with the text "no reply".
    co_return readToolCall(reply);
}

// An empty number is what a failed creation leaves behind. It is turned away first so that it
// can't match an invoice without a number.
Document *assistantsInvoiceNumbered(DocumentsModel *documents, const QString &number)
{
    if (!documents || number.isEmpty())
        return nullptr;
    for (Document *document : documents->documents({DocumentKind::invoice})) {
        if (document->number() == number)
            return document;
    }
    return nullptr;
}

// A failure to work out the number becomes none. In the undo check, none before the undo is
// tolerated, but none after it fails.
std::optional<QString> assistantsNextInvoiceNumber(const Business &business)
{
    try {
        return Numbering::peek(NumberedKind::invoice, QDateTime::currentDateTime(), nullptr,
            business, Numbering::calendar())
            .number;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Whether the context holds an invoice numbered so; a failing fetch counts as none.
bool assistantsHoldsInvoice(Context *context, const QString &number)
{
    // Fetches the document records and picks by kind and number here. It asks the context, so the
    // answer doesn't depend on what the documents model lists at that moment.
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    try {
        for (Record *record : context->fetch(request)) {
            const auto *document = dynamic_cast<const Document *>(record);
            if (document && document->kind() == DocumentKind::invoice
                && document->number() == number) {
                return true;
            }
        }
    } catch (const StoreError &) { }
    return false;
}

// The program approvals are kept under for this process's relays: its own executable, as the
// server reads it from the relay's parent.
QString assistantsOwnProgram()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// Only makes the path; writing the chat app's file creates the folder. The fresh UUID keeps runs
// from sharing a home.
QString assistantHomePath()
{
    return QDir(userTemporaryFolder())
        .filePath(QStringLiteral("assistant-home-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

// One list for the whole process, handed out by reference: the approval hook appends to it, and
// the family clears it before the calls it counts.
QStringList &approvalsAsked()
{
    static QStringList names;
    return names;
}

// Never throws on an odd shape: each missing or mistyped part falls back to a default. A protocol
// error, for example, has no "result", so the content is empty, the text is the whole reply's
// description and the call counts as failed.
ToolCall readToolCall(const std::optional<JSON> &reply)
{
    ToolCall call;
    const std::optional<JSON> result = reply ? (*reply)[QStringLiteral("result")] : std::nullopt;
    const JSON::Array content = (result ? (*result)[QStringLiteral("content")] : std::nullopt)
                                    .value_or(JSON())
                                    .array()
                                    .value_or(JSON::Array());
    // The text is taken from the first content item only; without a string there, the whole reply
    // is kept so that a failed check shows what came.
    const std::optional<JSON> text
        = content.isEmpty() ? std::nullopt : content.first()[QStringLiteral("text")];
    if (text && text->type() == JSON::Type::string)
        call.text = *text->string();
    else
        call.text = reply ? reply->description() : QStringLiteral("no reply");
    const std::optional<JSON> isError
        = result ? (*result)[QStringLiteral("isError")] : std::nullopt;
    // Only an explicit boolean false counts as success. A reply without the flag, or with one of
    // another type, is an error.
    call.error = !isError || isError->type() != JSON::Type::boolean || *isError->boolValue();
    call.data
        = (result ? (*result)[QStringLiteral("structuredContent")] : std::nullopt).value_or(JSON());
    // Takes the first image item and stops. An image item without string data gives an empty
    // string, while a reply without an image item leaves the field unset.
    for (const JSON &item : content) {
        if (assistantsIsText(item[QStringLiteral("type")], QStringLiteral("image"))) {
            const std::optional<JSON> data = item[QStringLiteral("data")];
            call.image = data && data->type() == JSON::Type::string ? *data->string() : QString();
            break;
        }
    }
    return call;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList assistantsChecks()
{
    // The names must match those passed to check() letter for letter, since a passing check that
    // isn't declared is recorded as failed. "the helper starts" is left out because it is recorded
    // only on failure.
    return {
        QStringLiteral("assistants are off until you turn them on"),
        QStringLiteral("Add to Claude adds Quillmoor and keeps the rest"),
        QStringLiteral("and turns assistants on, saying what's next"),
        QStringLiteral("Claude Code gets a command to paste"),
        QStringLiteral("the helper is inside the app"),
        QStringLiteral("an assistant connects through the helper"),
        QStringLiteral("and sees the tools"),
        QStringLiteral("you're asked once to allow Claude"),
        QStringLiteral("Claude makes a draft invoice"),
        QStringLiteral("it's in Quillmoor, marked as made with Claude"),
        QStringLiteral("the list marks it"),
        QStringLiteral("the preview is a picture of the invoice"),
        QStringLiteral("the email opens in Quillmoor for you to send"),
        QStringLiteral("making drafts doesn't include marking them sent"),
        QStringLiteral("set to look only, it can't make anything"),
        QStringLiteral("turned off, it can't even look"),
        QStringLiteral("while Quillmoor is locked, assistants wait"),
        QStringLiteral("the activity shows what Claude did"),
        QStringLiteral("Undo throws its draft away and frees the number"),
        QStringLiteral("another program can't talk to Quillmoor"),
        QStringLiteral("the helper ends when the assistant does"),
    };
}

} // namespace

QCoro::Task<> checkAssistants(const Subjects &subjects)
{
    // Declared before the environment is looked at, so that a missing model shows up as checks not
    // reached instead of a family that recorded nothing.
    declare(assistantsChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    // This overload is no coroutine: it hands on the other one's task, which keeps the reference
    // to `subjects`, so the caller's object has to live until that task is done.
    return checkAssistants(subjects, environment ? environment->assistants() : nullptr,
        environment ? environment->assistantServer() : nullptr,
        environment ? environment->navigator() : nullptr,
        environment ? environment->lock() : nullptr);
}

QCoro::Task<> checkAssistants(const Subjects &subjects, AssistantsModel *assistants,
    AssistantServer *server, Navigator *navigator, AppLock *lock)
{
    Business *const business = subjects.business;
    Context *const context = business ? business->managedObjectContext() : nullptr;
    // The navigator, the lock, the documents model and the window may be null and are tested where
    // they are used. The context comes from the business, so passing this line also means that
    // `business` can be dereferenced later.
    if (!assistants || !server || !context)
        co_return;
    DocumentsModel *const documents = subjects.documents;
    QMainWindow *const window = subjects.window;
    using App = AssistantsModel::App;

    // 1: as a run starts, with nobody having touched the settings.
    check(QStringLiteral("assistants are off until you turn them on"),
        !assistants->enabled() && assistants->access() == AssistantAccess::drafts, {});

    // 2: every approval question is answered yes, and remembered, for the rest of the run.
    AssistantsModel::askApproval()
        = [](QString name, QString, AssistantAccess) -> QCoro::Task<bool> {
        // The lambda captures nothing, so its coroutine doesn't depend on a lambda object that may
        // be gone when it resumes.
        approvalsAsked().append(std::move(name));
        co_return true;
    };

    // 3: a home of the family's own, so that no settings file of the user's is touched.
    AssistantsRestore restore;
    restore.assistants = assistants;
    // Has to be read before the family's own home replaces it just below.
    restore.home = AssistantsModel::home();
    restore.temporaryHome = assistantHomePath();
    AssistantsModel::home() = restore.temporaryHome;
    writeChatAppSettings(restore.temporaryHome);

    // 4–6: adding to the chat app and the editor.
    assistants->connect(App::claude);
    // Connected after the chat app on purpose for the check on the message: it expects the title
    // of the latest connection, "Added to Cursor".
    assistants->connect(App::cursor);
    const QString helperPath = assistants->helperPath();
    const std::optional<JSON> chatSettings = assistantsReadFile(
        AssistantsModel::configPath(App::claude, restore.temporaryHome).value_or(QString()));
    // Three things must hold: the new entry starts the relay's path, the other server is still
    // present, and the shortcut still has its old text.
    check(QStringLiteral("Add to Claude adds Quillmoor and keeps the rest"),
        assistantsIsText(assistantsMember(chatSettings,
                             {QStringLiteral("mcpServers"), QStringLiteral("quillmoor"),
                                 QStringLiteral("command")}),
            helperPath)
            && assistantsMember(
                chatSettings, {QStringLiteral("mcpServers"), QStringLiteral("weather")})
            && assistantsIsText(assistantsMember(chatSettings, {QStringLiteral("globalShortcut")}),
                QStringLiteral("Alt+Space")),
        chatSettings ? chatSettings->description() : QString());
    const std::optional<AssistantsModel::Message> message = assistants->message();
    check(QStringLiteral("and turns assistants on, saying what's next"),
        assistants->enabled() && message && message->title == QStringLiteral("Added to Cursor")
            && assistants->isConnected(App::claude) && assistants->isConnected(App::cursor),
        message ? message->text : QString());

    // 7
    assistants->setMessage(std::nullopt);
    // The command puts the path in double quotes, so a shell takes a path with spaces as one
    // argument.
    check(QStringLiteral("Claude Code gets a command to paste"),
        assistants->claudeCodeCommand()
            == QStringLiteral("claude mcp add --scope user quillmoor -- \"") + helperPath + u'"',
        {});

    // 8, 9: the real relay, started as an assistant app starts it.
    const QFileInfo helperFile(helperPath);
    check(QStringLiteral("the helper is inside the app"),
        helperFile.isFile() && helperFile.isExecutable(), helperPath);
    // A relay that can't start ends the family here. The failure is recorded under its own name,
    // and the declared checks still open are then reported as not reached.
    try {
        restore.helper = std::make_unique<SelfCheckHelper>(helperPath, server->socketPath());
    } catch (const SelfCheckHelper::StartError &) {
        check(QStringLiteral("the helper starts"), false, helperPath);
        co_return;
    }
    // A borrowed pointer for the waits below; `restore` keeps the object alive until the coroutine
    // ends.
    SelfCheckHelper *const helper = restore.helper.get();

    // 10–12: the handshake and the tool list, through the relay and the app's socket.
    const QString version = QStringLiteral("2025-06-18");
    // The client introduces itself as "claude-ai", while the approval, the draft and the activity
    // are all checked against the name "Claude".
    const JSON initialize = JSON::fromPairs({{QStringLiteral("protocolVersion"), JSON(version)},
        {QStringLiteral("capabilities"), JSON(JSON::Object())},
        {QStringLiteral("clientInfo"),
            JSON::fromPairs({{QStringLiteral("name"), JSON("claude-ai")},
                {QStringLiteral("version"), JSON("0.14")}})}});
    // Named, not temporaries in the awaited call: GCC 12 destroys such temporaries twice.
    const QString initializeMethod = QStringLiteral("initialize");
    const std::optional<JSON> greeting = co_await helper->request(initializeMethod, initialize);
    // The reply must carry the server's name and the same protocol version that was asked for.
    check(QStringLiteral("an assistant connects through the helper"),
        assistantsIsText(
            assistantsMember(greeting,
                {QStringLiteral("result"), QStringLiteral("serverInfo"), QStringLiteral("name")}),
            QStringLiteral("quillmoor"))
            && assistantsIsText(assistantsMember(greeting,
                                    {QStringLiteral("result"), QStringLiteral("protocolVersion")}),
                version),
        greeting ? greeting->description() : QStringLiteral("no reply"));
    // A notification has no id and gets no reply, so it is sent without waiting. The protocol
    // wants it after the greeting and before ordinary requests.
    helper->send(JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")},
        {QStringLiteral("method"), JSON("notifications/initialized")}}));
    const QString listMethod = QStringLiteral("tools/list");
    const JSON noParams = JSON(JSON::Object());
    const std::optional<JSON> listed = co_await helper->request(listMethod, noParams);
    // A miss at any step ends as a value that is no array, so `tools` is empty and the check
    // fails. Only the number of tools is compared, not their names.
    const std::optional<JSON::Array> tools
        = assistantsMember(listed, {QStringLiteral("result"), QStringLiteral("tools")})
              .value_or(JSON())
              .array();
    check(QStringLiteral("and sees the tools"),
        tools && tools->size() == AssistantActions::tools().size(), {});

    // 13: only the asks of the calls from here on count.
    approvalsAsked().clear();

    // The business family names the business before this one. Run without it, a business
    // without a name would make the e-mail tool refuse, so it gets that family's name for the
    // family's run.
    restore.named.emplace(business);

    // 14: a draft invoice, which asks once for Claude.
    const QString claude = QStringLiteral("Claude");
    // Reused for the calls that follow. It is a named variable because the call takes references.
    QString tool = QStringLiteral("create_document");
    JSON arguments = JSON::fromPairs(
        {{QStringLiteral("kind"), JSON("invoice")}, {QStringLiteral("client"), JSON("Müller GmbH")},
            {QStringLiteral("service_date"), JSON("invoice_date")},
            {QStringLiteral("add_lines"),
                JSON(JSON::Array {JSON::fromPairs({{QStringLiteral("title"), JSON("Logo design")},
                    {QStringLiteral("unit_price"), JSON(900)}})})}});
    const ToolCall made = co_await assistantsCall(*helper, tool, arguments);
    // Comparing with a list of one catches both no question and a repeated one. The yes must also
    // be stored under this process's own executable.
    check(QStringLiteral("you're asked once to allow Claude"),
        approvalsAsked() == QStringList {claude}
            && assistants->approval(claude, assistantsOwnProgram()) == true,
        listText(approvalsAsked()));
    // A failed call leaves the number empty, which fails this check and the lookup after it.
    const std::optional<JSON> madeNumber
        = assistantsMember(made.data, {QStringLiteral("document"), QStringLiteral("number")});
    const QString number = madeNumber && madeNumber->type() == JSON::Type::string
        ? *madeNumber->string()
        : QString();
    check(QStringLiteral("Claude makes a draft invoice"), !made.error && !number.isEmpty(),
        made.text);
    // Used for the next check only: the undo further down throws this document away, so the
    // pointer must not be kept.
    const Document *const draft = assistantsInvoiceNumbered(documents, number);
    check(QStringLiteral("it's in Quillmoor, marked as made with Claude"),
        draft && draft->madeBy() == claude && draft->status() == DocumentStatus::draft, {});

    // 15: the list, as a person would look at it.
    if (navigator)
        navigator->setSection(SidebarSection::invoices);
    if (documents)
        documents->setSelection({});
    // The texts are read from the live window, so the change of section gets time to show.
    co_await sleep(milliseconds(600));
    expectContains(Accessibility::tableTexts(window), QStringLiteral("Made with Claude"),
        QStringLiteral("the list marks it"));
    snapshot(window, QStringLiteral("assistant-draft"));

    // 16: the preview is the first page as a picture.
    const JSON named = JSON::fromPairs({{QStringLiteral("document"), JSON(number)}});
    tool = QStringLiteral("preview_document");
    const ToolCall preview = co_await assistantsCall(*helper, tool, named);
    std::optional<QByteArray> png;
    if (preview.image) {
        // Strict decoding: a stray character makes the whole decoding fail instead of being
        // skipped, and `png` stays empty.
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            preview.image->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            png = decoded.decoded;
    }
    QImage picture;
    // The width is 0 when there is no image, when it doesn't decode and when the bytes are no
    // picture, so one comparison with 1000 covers them all.
    const int width = png && picture.loadFromData(*png) ? picture.width() : 0;
    check(QStringLiteral("the preview is a picture of the invoice"),
        !preview.error && width == 1000,
        QString::number(width) + QStringLiteral(" pixels wide; ") + preview.text.left(120));
    const QString pictures = screenshotsFolder();
    // Saves the very bytes the tool returned, and only when the run takes pictures.
    if (png && !pictures.isEmpty() && QDir().mkpath(pictures)) {
        QFile file(QDir(pictures).filePath(QStringLiteral("assistant-preview.png")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(*png);
    }

    // 17: e-mail opens the composition for the user and sends nothing.
    tool = QStringLiteral("email_document");
    const ToolCall email = co_await assistantsCall(*helper, tool, named);
    check(QStringLiteral("the email opens in Quillmoor for you to send"),
        !email.error && email.text.contains(QStringLiteral("Nothing has been sent")) && documents
            && documents->composition(),
        email.text);
    // The outcome is ignored: if no sheet shows within the default 3 seconds, the picture falls
    // back to the main window.
    co_await waitUntil([window] { return window && sheet(window); });
    // The sheet is a window of its own here; a picture of the main window wouldn't show it.
    QWidget *const emailSheet = window ? sheet(window) : nullptr;
    snapshot(emailSheet ? emailSheet : window, QStringLiteral("assistant-email"));
    if (documents)
        documents->cancelEmail();
    // Waits for the sheet to go, so the steps after it don't start under a modal dialog.
    co_await waitUntil([window] { return !window || !sheet(window); });

    // 18–20: what each level, and the switch, refuse.
    tool = QStringLiteral("mark_document_sent");
    const ToolCall marked = co_await assistantsCall(*helper, tool, named);
    // The level is still drafts here. Both the error flag and the wording are tested, so a call
    // that failed for another reason doesn't pass.
    check(QStringLiteral("making drafts doesn't include marking them sent"),
        marked.error && marked.text.contains(QStringLiteral("not mark as sent")), marked.text);
    assistants->setAccess(AssistantAccess::readOnly);
    tool = QStringLiteral("create_document");
    arguments = JSON::fromPairs(
        {{QStringLiteral("kind"), JSON("quote")}, {QStringLiteral("client"), JSON("Müller GmbH")}});
    const ToolCall quote = co_await assistantsCall(*helper, tool, arguments);
    check(QStringLiteral("set to look only, it can't make anything"),
        quote.error && quote.text.contains(QStringLiteral("may only look")), quote.text);
    // The level goes back up before the switch goes off, so that the next refusal can come only
    // from the switch. The later steps also need this level.
    assistants->setAccess(AssistantAccess::drafts);
    assistants->setEnabled(false);
    tool = QStringLiteral("get_business_profile");
    const JSON nothing = JSON(JSON::Object());
    const ToolCall profile = co_await assistantsCall(*helper, tool, nothing);
    check(QStringLiteral("turned off, it can't even look"),
        profile.error && profile.text.startsWith(QStringLiteral("AI assistants are turned off")),
        profile.text);

    // 21: while the app is locked, calls wait for the user.
    assistants->setEnabled(true);
    {
        // Declared ahead of the first granted answer, so the cancel comes back even if one of the
        // awaited calls throws.
        const AssistantsLockAnswer answerReset;
        // Granted so that the lock can be turned on. If it doesn't turn on, or there is no lock,
        // the block records nothing and the check is reported as not reached.
        nextAuthentication() = AuthenticationResult::success();
        bool lockOn = false;
        if (lock)
            lockOn = co_await lock->setEnabled(true);
        if (lockOn) {
            // The lock screen asks as soon as it shows; a granted answer would unlock at once.
            nextAuthentication() = assistantsLockCancelled();
            lock->lock();
            tool = QStringLiteral("find_clients");
            const ToolCall locked = co_await assistantsCall(*helper, tool, nothing);
            check(QStringLiteral("while Quillmoor is locked, assistants wait"),
                locked.error && locked.text.startsWith(QStringLiteral("Quillmoor is locked")),
                locked.text);
            // Grants again before unlocking and once more before turning the lock off; with the
            // cancel still in place the app would stay locked for the steps that follow.
            nextAuthentication() = AuthenticationResult::success();
            co_await lock->unlock();
            nextAuthentication() = AuthenticationResult::success();
            co_await lock->setEnabled(false);
        }
    }

    // 22: the activity.
    const QString madeSummary = QStringLiteral("Made draft invoice ") + number;
    // A copy taken before the undo, so the iterator found below keeps pointing into an unchanged
    // list.
    const QList<AssistantsModel::Activity> activity = assistants->activity();
    QStringList summaries;
    // At most four entries go into the detail text; the check itself searches the whole list.
    for (const AssistantsModel::Activity &entry : activity.mid(0, 4))
        summaries.append(entry.summary);
    // Besides the invoice made by Claude there must be a failed entry, which the calls refused
    // above should have left.
    check(QStringLiteral("the activity shows what Claude did"),
        std::any_of(activity.begin(), activity.end(),
            [&](const AssistantsModel::Activity &entry) {
                return entry.summary == madeSummary && entry.assistant == claude;
            })
            && std::any_of(activity.begin(), activity.end(),
                [](const AssistantsModel::Activity &entry) { return entry.failed; }),
        summaries.join(QStringLiteral(" / ")));

    // 23: undo throws the draft away and gives its number back.
    const auto undone = std::find_if(activity.begin(), activity.end(),
        [&](const AssistantsModel::Activity &entry) { return entry.summary == madeSummary; });
    // Without the entry there is nothing to undo, and the check is left to be reported as not
    // reached.
    if (undone != activity.end()) {
        const AssistantsModel::Activity entry = *undone;
        const std::optional<QString> before = assistantsNextInvoiceNumber(*business);
        co_await assistants->undo(entry);
        const std::optional<QString> after = assistantsNextInvoiceNumber(*business);
        // If the draft took number 7, say, the next number would be 8 before the undo and must be
        // 7 again after it, with no invoice 7 left in the context. Asking beforehand shows that
        // the number really was taken.
        check(QStringLiteral("Undo throws its draft away and frees the number"),
            !assistantsHoldsInvoice(context, number) && (!before || *before != number) && after
                && *after == number,
            {});
    }

    // 24: another program on the socket is refused unanswered.
    const int refusedBefore = server->refused();
    QProcess foreign;
    foreign.setStandardErrorFile(QProcess::nullDevice());
    foreign.start(QStringLiteral("/usr/bin/nc"), {QStringLiteral("-U"), server->socketPath()});
    foreign.write(QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + '\n');
    // Compared with the count from before the attempt, so earlier refusals don't pass the check.
    // If nc can't be started the count stays put and the check fails after 5 seconds.
    const bool refused = co_await waitUntil(
        [server, refusedBefore] { return server->refused() > refusedBefore; }, milliseconds(5000));
    check(QStringLiteral("another program can't talk to Quillmoor"), refused, {});
    foreign.closeWriteChannel();
    foreign.terminate();
    QProcess *const ended = &foreign;
    // Destroying a QProcess that still runs kills it and blocks until it is gone, so its end is
    // awaited on the event loop first.
    co_await waitUntil([ended] { return ended->state() == QProcess::NotRunning; });

    // 25: the relay ends with its assistant.
    helper->finish();
    // The exit code is looked at only once the process has ended; a relay that hangs fails after 5
    // seconds.
    const bool finished
        = co_await waitUntil([helper] { return !helper->isRunning(); }, milliseconds(5000));
    check(QStringLiteral("the helper ends when the assistant does"),
        finished && helper->exitCode() == 0, {});
}

QCoro::Task<> checkAssistantsTab(QWidget *settingsWindow)
{
    // Read once, so the window must already show the tab. The checks only look at texts and press
    // nothing.
    const QStringList texts = Accessibility::texts(settingsWindow);
    expectContains(texts, QStringLiteral("Let AI assistants use ") + Identity::productName(),
        QStringLiteral("Assistants has its switch"));
    expectContains(texts, QStringLiteral("Add to Claude"), QStringLiteral("and sets up Claude"));
    expectContains(texts, QStringLiteral("Copy Command"), QStringLiteral("and Claude Code"));
    expectContains(texts, QStringLiteral("Make invoices and quotes"),
        QStringLiteral("and how much they may do"));
    // Nothing is awaited here; this statement is what makes the function a coroutine that can
    // return a task.
    co_return;
}

} // namespace SelfCheck
