/*
 * Decides whether an AI assistant's tool call may run, logs what the calls did, undoes drafts they
 * made, and adds the app to assistant programs' settings files. A session from makeSession()
 * carries two hooks into the model: one leads to authorize(), which returns nothing to let a call
 * pass or a sentence that refuses it, the other to record(), which fills the activity log. When no
 * answer is known, authorize() suspends on a Question until an alert or the test hook settles it.
 * Answers and switches live in the settings, the log in a JSON file whose stored digests later
 * tell undo() whether a draft was edited. Sessions and suspended calls can outlive the model, so
 * they reach it through QPointer.
 */
#include "ui/models/assistant/AssistantsModel.h"

#include "core/assistant/AssistantActions.h"
#include "core/assistant/MCPSession.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/QuietFetch.h"
#include "core/values/Identity.h"
#include "core/values/JSONError.h"
#include "core/values/PlainText.h"
#include "ui/models/assistant/LatestFileWriter.h"
#include "ui/models/assistant/PendingAnswer.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/update/AppUpdates.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

#include <utility>

namespace {

QString settingsPathText()
{
    return Identity::productName() + QStringLiteral(" › Settings › AI");
}

// Whole numbers only: an INI file keeps no types, so "2" and 2 read alike; "2.5" doesn't.
std::optional<AssistantAccess> accessFrom(const QVariant &value)
{
    // An unset or non-numeric value gives nothing here, and the constructor then falls back to
    // drafts.
    bool ok = false;
    const int raw = value.toString().trimmed().toInt(&ok);
    return ok ? assistantAccessFromRawValue(raw) : std::nullopt;
}

// All or nothing: one entry of another shape and no stored answer is trusted.
QList<std::pair<AssistantsModel::Assistant, bool>> approvalsFrom(const QVariant &value)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    // A setting that was never stored reads as empty text, which isn't valid JSON, so a first
    // start leaves here with no approvals.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<std::pair<AssistantsModel::Assistant, bool>> approvals;
    const QJsonArray entries = document.array();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue program = object.value(QLatin1String("program"));
        const QJsonValue allowed = object.value(QLatin1String("allowed"));
        // Exactly the three keys storeApprovals() writes: a fourth one fails the size check. An
        // empty name is accepted, an empty program isn't, since setApproval() doesn't store one.
        if (!entry.isObject() || object.size() != 3 || !name.isString() || !program.isString()
            || program.toString().isEmpty() || !allowed.isBool())
            return {};
        approvals.append({{name.toString(), program.toString()}, allowed.toBool()});
    }
    return approvals;
}

// The name, or when nothing of it shows, the file name of the program that started it.
QString nameOrProgram(const QString &name, const QString &program)
{
    // Without a program there is nothing to fall back on, so the name is returned even if nothing
    // of it shows. With a blank name and the program /opt/tools/agent the result is "agent".
    if (!PlainText::peerName(name).isEmpty() || program.isEmpty())
        return name;
    return QFileInfo(program).fileName();
}

QString lowerFirst(QString text)
{
    // An empty string has no first character to index.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

// One approval question, shared by every call of its assistant.
struct AssistantsModel::Question
{
    // Goes into the alert's id, so two questions of the same assistant still make two different
    // alerts.
    quint64 serial = 0;
    Assistant assistant;
    // The level in force when the question was made. The alert describes this one, even if the
    // setting changes while it waits; authorize() checks the call against the current level.
    AssistantAccess access = AssistantAccess::drafts;
    // Shared, because the waiting calls and the hook may still hold it after the model is gone. It
    // has no value until settled, which is how isAsking() tells an open question from an answered
    // one.
    std::shared_ptr<PendingAnswer> answer = std::make_shared<PendingAnswer>();
};

// Returned by reference so that it can be set from outside. While a hook is set, new questions go
// to it and no alert is raised.
AssistantsModel::AskApproval &AssistantsModel::askApproval()
{
    static AskApproval hook;
    return hook;
}

// Without a data directory there is no path and no writer, and the log lives in memory only. The
// writer's initializer reads m_activityPath, so that member has to be declared before
// m_activityWriter. The settings are read at once and must not be null.
AssistantsModel::AssistantsModel(Context *context, Business *business, QSettings *settings,
    std::optional<QString> dataDirectory, QObject *parent)
    : OnboardingAssistants(parent)
    , m_settings(settings)
    , m_context(context)
    , m_business(business)
    , m_activityPath(dataDirectory
              ? std::optional(QDir(*dataDirectory).filePath(QStringLiteral("Assistant Activity.json")))
              : std::nullopt)
    , m_activityWriter(
          m_activityPath ? std::make_unique<LatestFileWriter>(*m_activityPath) : nullptr)
{
    // Fields are set directly here, without the setters, so loading neither emits signals nor
    // writes the settings back. Assistants are off until turned on.
    m_enabled = m_settings->value(Keys::enabled(), false).toBool();
    m_access = accessFrom(m_settings->value(Keys::access())).value_or(AssistantAccess::drafts);
    m_approvals = approvalsFrom(m_settings->value(Keys::approvals()));
    loadActivity();
}

// Replaces the kept business by what Business::following() returns for it, so callers should ask
// here each time and not hold on to an earlier pointer.
Business *AssistantsModel::business() const
{
    if (m_business)
        m_business = Business::following(m_business, m_context);
    return m_business;
}

AssistantsModel::~AssistantsModel()
{
    // Calls still waiting hear that Quillmoor is closing once they resume.
    for (const std::shared_ptr<Question> &question : std::as_const(m_asking))
        question->answer->settle(false);
    for (const std::shared_ptr<Question> &question : std::as_const(m_alerts))
        question->answer->settle(false);
}

// Name and program must both match exactly: the same program under another name is asked about
// anew. No value means not answered yet, which differs from a stored no.
std::optional<bool> AssistantsModel::approval(const QString &name, const QString &program) const
{
    for (const auto &[assistant, allowed] : m_approvals) {
        if (assistant.name == name && assistant.program == program)
            return allowed;
    }
    return std::nullopt;
}

// One name for each entry of m_approvals, in the same order, so a caller can match them by
// position. Entries that look the same on screen, name and program line alike, are numbered: two
// that both show as "Agent" with one path become "Agent" (1) and "Agent" (2), while a third with
// another path stays plain.
QStringList AssistantsModel::approvalNames() const
{
    const auto shownWith = [](const Assistant &assistant) {
        return shownName(assistant.name, assistant.program) + u'\n'
            + PlainText::oneLine(assistant.program);
    };
    QHash<QString, int> alike;
    for (const auto &[assistant, allowed] : m_approvals)
        ++alike[shownWith(assistant)];
    QHash<QString, int> counted;
    QStringList names;
    for (const auto &[assistant, allowed] : m_approvals) {
        const QString shown = shownWith(assistant);
        QString name = shownName(assistant.name, assistant.program);
        if (alike.value(shown) > 1)
            name += QStringLiteral(" (%1)").arg(++counted[shown]);
        names.append(name);
    }
    return names;
}

// Changes the value in memory and signals only a real change; setEnabled() is the one that also
// stores it.
void AssistantsModel::setEnabledValue(bool enabled)
{
    if (std::exchange(m_enabled, enabled) != enabled)
        emit enabledChanged();
}

void AssistantsModel::setAccessValue(AssistantAccess access)
{
    if (std::exchange(m_access, access) != access)
        emit accessChanged();
}

// Replaces the list in memory only; addActivity() and clearActivity() are what also write the
// file.
void AssistantsModel::setActivity(QList<Activity> activity)
{
    if (m_activity == activity)
        return;
    m_activity = std::move(activity);
    emit activityChanged();
}

void AssistantsModel::setMessage(std::optional<Message> message)
{
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
    // lastMessage() is built from the same m_message, so its signal must go out together with this
    // one.
    emit lastMessageChanged();
}

void AssistantsModel::setEnabled(bool enabled)
{
    setEnabledValue(enabled);
    m_settings->setValue(Keys::enabled(), enabled);
}

void AssistantsModel::setAccess(AssistantAccess access)
{
    setAccessValue(access);
    // Stored as the raw number, which accessFrom() turns back into a level at the next start.
    m_settings->setValue(Keys::access(), ::rawValue(access));
}

// Sets, changes or, given no value, forgets the answer for one assistant. Once forgotten, its next
// call raises the question again.
void AssistantsModel::setApproval(
    std::optional<bool> allowed, const QString &name, const QString &program)
{
    // An entry without a program must not get into the list: approvalsFrom() would then reject the
    // whole stored list at the next start, and the other answers would be lost with it.
    if (program.isEmpty())
        return;
    const Assistant assistant {name, program};
    const auto found = std::find_if(m_approvals.begin(), m_approvals.end(),
        [&assistant](const auto &entry) { return entry.first == assistant; });
    if (found != m_approvals.end()) {
        if (allowed)
            found->second = *allowed;
        else
            m_approvals.erase(found);
    } else if (allowed) {
        // New entries go last and changed ones keep their place, so the order stays that of the
        // first answers.
        m_approvals.append({assistant, *allowed});
    }
    emit approvalsChanged();
    storeApprovals();
}

void AssistantsModel::storeApprovals()
{
    QJsonArray entries;
    for (const auto &[assistant, allowed] : std::as_const(m_approvals)) {
        // approvalsFrom() accepts these three keys and nothing else. Adding one here without
        // changing the reader would make it drop the stored answers.
        entries.append(QJsonObject {{QStringLiteral("name"), assistant.name},
            {QStringLiteral("program"), assistant.program}, {QStringLiteral("allowed"), allowed}});
    }
    m_settings->setValue(Keys::approvals(),
        QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
}

namespace {

// The session's hook: by value, so that nothing it reads lives in the lambda.
QCoro::Task<std::optional<QString>> authorizeFor(QPointer<AssistantsModel> model,
    std::shared_ptr<QHash<QString, bool>> answers, MCPSession::ClientInfo client, AssistantTool tool)
{
    // The session may call after the model is gone. Past this check, authorize() keeps its own
    // guard for the time it is suspended.
    if (!model)
        co_return AssistantsModel::closingText();
    co_return co_await model->authorize(
        client.displayName, client.program, std::move(tool), std::move(answers));
}

} // namespace

std::unique_ptr<MCPSession> AssistantsModel::makeSession()
{
    auto actions = std::make_unique<AssistantActions>(m_context, business());
    actions->setHost(m_host);
    // The first session's memo is kept and handed to the later ones, so that they share a single
    // one although each has its own AssistantActions.
    if (!m_overviewMemo)
        m_overviewMemo = actions->overviewMemo();
    actions->setOverviewMemo(m_overviewMemo);
    auto session = std::make_unique<MCPSession>(std::move(actions));
    if (const QString version = AppUpdates::shortVersion(); !version.isEmpty())
        session->setServerVersion(version);
    // The session is owned by the caller and may outlive the model, so the hook holds a QPointer,
    // not a plain this; a call that ends later goes unrecorded.
    session->setDidCall([model = QPointer<AssistantsModel>(this)](const MCPSession::ClientInfo &client,
                            const AssistantTool &tool, const ToolResult &result) {
        if (model)
            model->record(client.displayName, tool, result, client.program);
    });
    // The map is made once, here, so the calls of this session share it and other sessions don't
    // see it. It holds the answers given for clients without a known program.
    session->setAuthorize([model = QPointer<AssistantsModel>(this),
                              answers = std::make_shared<QHash<QString, bool>>()](
                              MCPSession::ClientInfo client, AssistantTool tool) {
        return authorizeFor(model, answers, std::move(client), std::move(tool));
    });
    return session;
}

// Returns nothing when the call may run, otherwise the sentence that refuses it. The checks run in
// order: assistants on, app unlocked, this assistant allowed by the user, and last the access
// level against the tool's. Parameters are taken by value because the coroutine may stay suspended
// long after its caller's arguments are gone.
QCoro::Task<std::optional<QString>> AssistantsModel::authorize(QString name, QString program,
    AssistantTool tool, std::shared_ptr<QHash<QString, bool>> sessionAnswers)
{
    if (!m_enabled)
        co_return turnedOffText();
    if (AppLock::blocks())
        co_return lockedText();

    // Without a program the answer is only this session's: it can't be told from another.
    const bool remembered = !program.isEmpty();
    // Captures by reference, which holds across the co_await because the parameters and locals
    // live in the coroutine's frame. It is called again after the wait, since the answer may have
    // changed by then.
    const auto known = [&]() -> std::optional<bool> {
        if (remembered)
            return approval(name, program);
        if (sessionAnswers && sessionAnswers->contains(name))
            return sessionAnswers->value(name);
        return std::nullopt;
    };
    std::optional<bool> allowed = known();
    if (!allowed) {
        // The model may be destroyed during the wait below. Until self has been checked, no member
        // may be touched.
        const QPointer<AssistantsModel> self(this);
        const std::shared_ptr<Question> asked = question(name, program, remembered);
        const bool answer = co_await PendingAnswer::Awaiter(asked->answer);
        if (!self)
            co_return closingText();
        // Several calls may wait on this one question. The first to resume removes it; for the
        // others this does nothing.
        m_asking.removeOne(asked);
        // An answer stored meanwhile (in the settings, or by another call) wins.
        allowed = known();
        // The first call to resume stores the answer, and the others then find it through known(),
        // so one question leads to one write. An answer without a program goes into the session's
        // map and is gone with the session.
        if (!allowed) {
            if (remembered)
                setApproval(answer, name, program);
            else if (sessionAnswers)
                sessionAnswers->insert(name, answer);
            allowed = answer;
        }
        // The question may have waited long: assistants turned off or the app locked meanwhile
        // stop the call all the same.
        if (!m_enabled)
            co_return turnedOffText();
        if (AppLock::blocks())
            co_return lockedText();
    }
    if (!*allowed)
        co_return notAllowedText(name);

    // Levels are compared by raw value, so their numbers must rise with what they permit. The
    // current setting counts here, not the level the question showed.
    if (::rawValue(m_access) >= ::rawValue(tool.access))
        co_return std::nullopt;
    // With drafts access and a tool titled "Send Invoice", the sentence says assistants may make
    // and change drafts, but not send invoice.
    const QString may = m_access == AssistantAccess::readOnly
        ? QStringLiteral("only look")
        : QStringLiteral("make and change drafts, but not ") + tool.title.toLower();
    co_return QStringLiteral("In ") + Identity::productName() + QStringLiteral(", assistants may ")
        + may + QStringLiteral(". The user can change this in ") + settingsPathText()
        + QStringLiteral(".");
}

// Finds or opens the question for an assistant. Calls with a known program join one already open,
// so ten calls at once raise one alert. Without a program, two callers of the same name may be
// different assistants, so each call gets its own question.
std::shared_ptr<AssistantsModel::Question> AssistantsModel::question(
    const QString &name, const QString &program, bool shared)
{
    const Assistant assistant {name, program};
    if (shared) {
        for (const std::shared_ptr<Question> &open : std::as_const(m_asking)) {
            if (open->assistant == assistant)
                return open;
        }
    }
    static quint64 serial = 0;
    auto made = std::make_shared<Question>();
    made->serial = ++serial;
    made->assistant = assistant;
    made->access = m_access;
    // Listed before asking, because a QCoro task starts running at once: a hook may already settle
    // the answer before startAsking() returns.
    m_asking.append(made);
    startAsking(made);
    return made;
}

namespace {

// Takes the hook and texts by value, since the coroutine runs on after startAsking() has returned
// and the static hook may be replaced meanwhile.
QCoro::Task<> askThroughHook(AssistantsModel::AskApproval hook, QString name, QString program,
    AssistantAccess access, std::function<void(bool)> settle)
{
    bool allowed = false;
    try {
        // An exception from the hook counts as no. It must not escape, because settle() would then
        // be skipped and the calls waiting on the answer would not resume.
        allowed = co_await hook(std::move(name), std::move(program), access);
    } catch (...) {
        allowed = false;
    }
    settle(allowed);
}

} // namespace

void AssistantsModel::startAsking(const std::shared_ptr<Question> &question)
{
    // The task is dropped on purpose: a QCoro coroutine runs to its end without its Task object.
    // The callback captures the answer, not the model, so it may fire after the model is gone.
    if (const AskApproval &hook = askApproval()) {
        (void)askThroughHook(hook, question->assistant.name, question->assistant.program,
            question->access, [answer = question->answer](bool allowed) { answer->settle(allowed); });
        return;
    }
    // Alerts are shown one at a time, the first in the list. A question that joins a queue changes
    // nothing on screen, so only the first one signals.
    m_alerts.append(question);
    if (m_alerts.size() == 1)
        emit approvalAlertChanged();
}

// Only settles the answer; storing it is left to authorize() when the waiting call resumes.
void AssistantsModel::answer(const std::shared_ptr<Question> &question, bool allowed)
{
    question->answer->settle(allowed);
    // Determined before the removal, since afterwards first() is the next question. A second
    // answer to the same question, such as a dismiss after a button, finds nothing to remove and
    // signals nothing.
    const bool wasShown = !m_alerts.isEmpty() && m_alerts.first() == question;
    if (m_alerts.removeOne(question) && wasShown)
        emit approvalAlertChanged();
}

std::optional<PendingAlert> AssistantsModel::approvalAlert() const
{
    if (m_alerts.isEmpty())
        return std::nullopt;
    const std::shared_ptr<Question> &question = m_alerts.first();
    // The peer chose both; on one line each, the "Started by" line below is always the app's.
    // The name never breaks, and bound to the word before it, it never starts a line either;
    // in quotation marks, it can't pass for the app's words at the start of the title.
    const QString name = shownName(question->assistant.name, question->assistant.program);
    const QString program = PlainText::isolated(PlainText::oneLine(question->assistant.program));
    PendingAlert alert;
    alert.id = QStringLiteral("assistantApproval%1").arg(question->serial);
    alert.title = name + QStringLiteral(" wants to use ") + Identity::productName();
    alert.message = QStringLiteral("It could then ") + lowerFirst(::detail(question->access))
        + QStringLiteral(" What it reads goes to\u00a0") + name
        + QStringLiteral(". You can change this anytime in Settings › AI.");
    // A client without a known program gets no "Started by" line rather than an empty one.
    if (!program.isEmpty())
        alert.message += QStringLiteral("\n\nStarted by ") + program + u'.';
    const auto answerWith = alertAnswers(this, question, &AssistantsModel::answer);
    alert.buttons = {
        {QStringLiteral("Allow"), PendingAlert::Button::Role::normal, answerWith(true)},
        {QStringLiteral("Don't Allow"), PendingAlert::Button::Role::cancel, answerWith(false)},
    };
    // Any other way out is no.
    alert.dismiss = answerWith(false);
    return alert;
}

// A settled question stays in m_asking until its call resumes, so being listed isn't enough: the
// answer must still be without a value.
bool AssistantsModel::isAsking(const QString &name, const QString &program) const
{
    const Assistant assistant {name, program};
    return std::any_of(m_asking.begin(), m_asking.end(),
        [&assistant](const auto &open) { return open->assistant == assistant && !open->answer->value(); });
}

namespace {

// The most entries a logged call leaves in the list; the oldest go first.
constexpr qsizetype kMostActivity = 300;

// Whole seconds, as the file keeps them, so that the log reads back as it was.
QDateTime now()
{
    const QDateTime exact = QDateTime::currentDateTimeUtc();
    // 12:00:05.730 becomes 12:00:05.000. With the fraction kept, an entry read back from the file
    // would differ from the one in memory.
    return exact.addMSecs(-exact.time().msec());
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject activityJSON(const AssistantsModel::Activity &entry)
{
    QJsonObject object {{QStringLiteral("id"), uuidText(entry.id)},
        {QStringLiteral("date"), entry.date.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("assistant"), entry.assistant}, {QStringLiteral("tool"), entry.tool},
        {QStringLiteral("summary"), entry.summary}, {QStringLiteral("failed"), entry.failed}};
    // Optional keys are left out when there is nothing to store. activityFrom() rejects an entry
    // whose documentID is present but isn't a usable id, so an empty one must not be written.
    if (entry.documentID)
        object.insert(QStringLiteral("documentID"), uuidText(*entry.documentID));
    if (!entry.contents.isEmpty())
        object.insert(QStringLiteral("contents"), entry.contents);
    return object;
}

// Whole-second UTC with "Z", as written; anything else doesn't decode.
std::optional<QDateTime> dateFrom(const QJsonValue &value)
{
    // The pattern alone isn't enough: a thirtieth of February has the right form, and only
    // isValid() below turns it away. A value that isn't a string reads as empty text and fails the
    // pattern.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$)"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
}

std::optional<QUuid> uuidFrom(const QJsonValue &value)
{
    const QUuid id(value.toString());
    // QUuid gives a null id for text it can't parse, so a null id counts as malformed.
    return value.isString() && !id.isNull() ? std::optional(id) : std::nullopt;
}

// Strict about the keys it knows, since loadActivity() sets the whole file aside for one bad
// entry. Keys it doesn't know are ignored, and documentID and contents may be missing.
std::optional<AssistantsModel::Activity> activityFrom(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto text = [&object](const char *key) { return object.value(QLatin1String(key)); };
    const std::optional<QUuid> id = uuidFrom(text("id"));
    const std::optional<QDateTime> date = dateFrom(text("date"));
    if (!value.isObject() || !id || !date || !text("assistant").isString()
        || !text("tool").isString() || !text("summary").isString() || !text("failed").isBool())
        return std::nullopt;
    AssistantsModel::Activity entry {*id, *date, text("assistant").toString(),
        text("tool").toString(), text("summary").toString(), std::nullopt, text("failed").toBool()};
    if (object.contains(QLatin1String("documentID"))) {
        entry.documentID = uuidFrom(text("documentID"));
        if (!entry.documentID)
            return std::nullopt;
    }
    if (object.contains(QLatin1String("contents"))) {
        if (!text("contents").isString())
            return std::nullopt;
        entry.contents = text("contents").toString();
    }
    return entry;
}

// The entity's name and then its attributes, in the order the entity lists them. QDataStream
// writes a string's length before its text, so "ab" and "c" don't give the same bytes as "a" and
// "bc". Digests made from these bytes are kept in the log: changing the order or the format makes
// drafts logged earlier look edited.
QByteArray recordValues(const Record &record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << record.entity().name;
    for (int i = 0; i < record.entity().attributes.size(); ++i)
        out << record.attributeValue(i);
    return bytes;
}

// A digest of a document's values, its lines' and other owned records' values and the
// records it points to: any edit changes it.
QString contentsDigest(const Record &document)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(recordValues(document));
    for (const RelationshipDescription &relationship : document.entity().relationships) {
        // Hashed even when the relationship is empty.
        hash.addData(relationship.name.toUtf8());
        if (!relationship.toMany) {
            // Only the id of a record pointed to counts. Choosing another one changes the digest;
            // editing the record itself doesn't.
            const Record *one = document.toOne(relationship.name);
            if (one && one->entity().attribute(u"uuid"))
                hash.addData(one->uuidValue(u"uuid").toRfc4122());
            continue;
        }
        // Sorted by their bytes, so that the order in which toMany() returns the records has no
        // effect. Without this, an untouched document could seem changed.
        QList<QByteArray> related;
        for (const Record *each : document.toMany(relationship.name))
            related.append(recordValues(*each));
        std::sort(related.begin(), related.end());
        for (const QByteArray &values : std::as_const(related))
            hash.addData(values);
    }
    return QString::fromLatin1(hash.result().toHex());
}

Document *documentWithID(Context *context, const QUuid &id)
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), id);
    return QuietFetch::first<Document>(context, request);
}

} // namespace

void AssistantsModel::loadActivity()
{
    if (!m_activityPath)
        return;
    QFile file(*m_activityPath);
    // No file yet, as at a first start, simply means an empty log.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    QList<Activity> loaded;
    // An empty or broken file gives a document that isn't an array, so it is treated like one with
    // a bad entry.
    bool whole = document.isArray();
    for (const QJsonValue &value : document.array()) {
        const std::optional<Activity> entry = activityFrom(value);
        if (!entry) {
            whole = false;
            break;
        }
        loaded.append(*entry);
    }
    if (!whole) {
        // Kept aside rather than lost at the next write.
        const QString aside = QDir(QFileInfo(*m_activityPath).path())
                                  .filePath(QStringLiteral("Assistant Activity (unreadable).json"));
        // QFile::rename() doesn't overwrite, so an older file kept aside has to go first. Only the
        // latest unreadable log is kept.
        QFile::remove(aside);
        QFile::rename(*m_activityPath, aside);
        return;
    }
    m_activity = loaded;
}

void AssistantsModel::saveActivity() const
{
    if (!m_activityWriter)
        return;
    // Made on the writer's thread too: 300 entries took a millisecond and more per call.
    m_activityWriter->write([activity = m_activity] {
        QJsonArray entries;
        for (const Activity &entry : activity)
            entries.append(activityJSON(entry));
        return QJsonDocument(entries).toJson(QJsonDocument::Compact);
    });
}

void AssistantsModel::waitForActivityFile()
{
    if (m_activityWriter)
        m_activityWriter->wait();
}

// Newest first: changedByUserSince() relies on this order to meet the latest call first. With
// `cut`, entry 301 pushes the oldest off the end.
void AssistantsModel::addActivity(Activity entry, bool cut)
{
    m_activity.prepend(std::move(entry));
    if (cut && m_activity.size() > kMostActivity)
        m_activity.resize(kMostActivity);
    emit activityChanged();
    saveActivity();
}

// Logs calls that could change something, and any call that failed; a read that succeeded leaves
// no trace.
void AssistantsModel::record(const QString &name, const AssistantTool &tool,
    const ToolResult &result, const QString &program)
{
    if (tool.readOnly && !result.isError)
        return;
    QString summary;
    if (result.isError)
        summary = QStringLiteral("Couldn't ") + tool.title.toLower() + QStringLiteral(": ")
            + result.text.section(u'\n', 0, 0);
    else
        summary = result.summary.value_or(QString()).isEmpty() ? tool.title : *result.summary;
    Activity entry {QUuid::createUuid(), now(), nameOrProgram(name, program), tool.name, summary,
        result.documentID, result.isError, {}};
    // The digest must be taken now, while the document is as the call left it: later edits are
    // found by comparing with it. A document that can no longer be found, for instance because the
    // call removed it, leaves it empty.
    if (!result.isError && result.documentID) {
        if (const Document *document = documentWithID(m_context, *result.documentID))
            entry.contents = contentsDigest(*document);
    }
    addActivity(std::move(entry), true);
}

// The digests go too. Without them changedByUserSince() can't vouch for a draft, so drafts made
// before this can no longer be undone here.
void AssistantsModel::clearActivity()
{
    m_activity.clear();
    emit activityChanged();
    saveActivity();
}

namespace {

// The draft an undo of the entry would throw away, whatever happened to it since.
Document *draftMadeBy(Context *context, const AssistantsModel::Activity &entry)
{
    // Only a successful create_document can be undone, not later edits to a document.
    if (entry.tool != QLatin1String("create_document") || entry.failed || !entry.documentID)
        return nullptr;
    Document *const draft = documentWithID(context, *entry.documentID);
    // A document that has left draft status, or whose madeBy() is empty, isn't thrown away.
    if (!draft || draft->status() != DocumentStatus::draft || draft->madeBy().isEmpty())
        return nullptr;
    return draft;
}

} // namespace

// False as well when there is no draft to undo, which lets undo() tell "changed" from "gone".
bool AssistantsModel::changedByUserSince(const Activity &entry) const
{
    const Document *const draft = draftMadeBy(m_context, entry);
    if (!draft)
        return false;
    // The newest logged call that left the document as it was then; one without a digest
    // (an older log) can't show that nothing changed.
    for (const Activity &logged : m_activity) {
        // Say an assistant makes a draft (digest A) and then changes it (digest B). The newest
        // entry, B, is met first: a draft that still gives B is unchanged, while a user's edit
        // gives another digest. Failed calls and the user's own undo entries are passed over,
        // since they carry no digest.
        if (logged.documentID == entry.documentID && !logged.failed && !isYours(logged))
            return logged.contents.isEmpty() || logged.contents != contentsDigest(*draft);
    }
    // No entry left to compare with, because the log was cut or cleared, counts as changed: in
    // doubt the draft stays.
    return true;
}

Document *AssistantsModel::undoableDraft(const Activity &entry) const
{
    Document *const draft = draftMadeBy(m_context, entry);
    return draft && !changedByUserSince(entry) ? draft : nullptr;
}

QString AssistantsModel::contentsOf(const Document &document)
{
    return contentsDigest(document);
}

QString AssistantsModel::changedByUserText()
{
    return QStringLiteral("You changed this draft after the assistant made it, so it stays. "
                          "Delete it yourself if you don't need it.");
}

QString AssistantsModel::openWithChangesText()
{
    return QStringLiteral("This draft is open with changes you haven't saved, so it stays. "
                          "Delete it yourself if you don't need it.");
}

// Throws away the draft an entry made, through the same discard_document tool that assistants
// call. The entry is taken by value: it may come from m_activity, which can change during the wait
// and does change at the end.
QCoro::Task<> AssistantsModel::undo(Activity entry)
{
    const auto refuse = [this](const QString &text) {
        Message failure;
        failure.title = QStringLiteral("Couldn't Undo");
        failure.text = text;
        setMessage(failure);
    };
    Document *const draft = undoableDraft(entry);
    if (!draft) {
        // Only an edited draft needs an explanation. If it is gone or no longer a draft, undo ends
        // without a message.
        if (changedByUserSince(entry))
            refuse(changedByUserText());
        co_return;
    }
    if (m_host && m_host->editingConflict(draft)) {
        refuse(openWithChangesText());
        co_return;
    }
    // As in authorize(), the model may be gone after the co_await, and refuse() uses this as well.
    // The actions are held by the coroutine's frame, so they last until the call is done.
    const QPointer<AssistantsModel> self(this);
    auto actions = std::make_shared<AssistantActions>(m_context, business());
    actions->setHost(m_host);
    actions->setAssistantName(entry.assistant);
    JSON::Object arguments;
    arguments.insert(QStringLiteral("document"), JSON(uuidText(draft->uuid())));
    const ToolResult result
        = co_await actions->call(QStringLiteral("discard_document"), JSON(std::move(arguments)));
    if (!self)
        co_return;
    // The tool has its own checks and may still refuse; its text is then shown to the user and
    // nothing is logged.
    if (result.isError) {
        refuse(result.text);
        co_return;
    }
    // Logged by hand, because the call above went straight to AssistantActions and not through a
    // session whose hook would record it.
    Activity undone;
    undone.id = QUuid::createUuid();
    undone.date = now();
    // isYours() recognizes an undo by exactly this name and the tool name below, so they must be
    // changed together.
    undone.assistant = QStringLiteral("You");
    undone.tool = QStringLiteral("undo");
    undone.summary = result.summary.value_or(QString());
    if (undone.summary.isEmpty())
        undone.summary = QStringLiteral("Undone");
    undone.documentID = entry.documentID;
    // Not cut: the list may hold 301 until the next logged call.
    addActivity(std::move(undone), false);
}

QString AssistantsModel::turnedOffText()
{
    return QStringLiteral("AI assistants are turned off in ") + Identity::productName()
        + QStringLiteral(". The user can turn them on in ") + settingsPathText() + u'.';
}

QString AssistantsModel::lockedText()
{
    return Identity::productName()
        + QStringLiteral(" is locked. Ask the user to unlock it with their login password, then "
                         "try again.");
}

QString AssistantsModel::closingText()
{
    return Identity::productName() + QStringLiteral(" is closing.");
}

QString AssistantsModel::shownName(const QString &name, const QString &program)
{
    // The fallback file name is also chosen by the peer, so the result goes through peerName()
    // again, whichever of the two it is.
    QString shown = PlainText::peerName(nameOrProgram(name, program));
    // Its own marks would close the quotation early.
    shown.replace(u'\u201c', u'"').replace(u'\u201d', u'"');
    // Isolated inside the marks: a name that starts with a right-to-left letter reads as
    // written and can't turn the app's sentence, or the row it names, around.
    return PlainText::leftToRightStart(shown) + u'\u201c' + PlainText::isolated(shown)
        + u'\u201d';
}

bool AssistantsModel::isYours(const Activity &entry)
{
    // The name alone won't do: an assistant chooses its own and may call itself "You".
    return entry.tool == QLatin1String("undo") && entry.assistant == QLatin1String("You");
}

QString AssistantsModel::notAllowedText(const QString &name)
{
    return QStringLiteral("The user didn't allow ") + name + QStringLiteral(" to use ")
        + Identity::productName() + QStringLiteral(". They can change that in ")
        + settingsPathText() + u'.';
}

// Returned by reference so that it can point elsewhere; connect() and isConnected() look for the
// settings files below it.
QString &AssistantsModel::home()
{
    static QString folder = QDir::homePath();
    return folder;
}

bool &AssistantsModel::assumeInApplications()
{
    static bool assume = false;
    return assume;
}

// appFromRawValue() searches this list, so an app missing here can't be found by its id.
QList<AssistantsModel::App> AssistantsModel::allApps()
{
    return {App::claude, App::claudeCode, App::cursor, App::other};
}

// These strings are the ids that apps() hands out and connectApp() takes back, so both directions
// must agree.
QString AssistantsModel::rawValue(App app)
{
    switch (app) {
    case App::claude: return QStringLiteral("claude");
    case App::claudeCode: return QStringLiteral("claudeCode");
    case App::cursor: return QStringLiteral("cursor");
    case App::other: return QStringLiteral("other");
    }
    return {};
}

std::optional<AssistantsModel::App> AssistantsModel::appFromRawValue(const QString &raw)
{
    for (const App app : allApps()) {
        if (rawValue(app) == raw)
            return app;
    }
    return std::nullopt;
}

QString AssistantsModel::title(App app)
{
    switch (app) {
    case App::claude: return QStringLiteral("Claude");
    case App::claudeCode: return QStringLiteral("Claude Code");
    case App::cursor: return QStringLiteral("Cursor");
    case App::other: return QStringLiteral("Other assistants");
    }
    return {};
}

QString AssistantsModel::detail(App app)
{
    switch (app) {
    case App::claude: return QStringLiteral("The Claude app for your computer.");
    case App::claudeCode: return QStringLiteral("In a terminal: paste the command.");
    case App::cursor: return QStringLiteral("The Cursor editor.");
    case App::other:
        return QStringLiteral(
            "VS Code, Windsurf, Zed and others: paste the setup where they add MCP servers.");
    }
    return {};
}

// None for the apps that are set up by pasting a command or snippet; connect() and isConnected()
// then do nothing for them.
std::optional<QString> AssistantsModel::configPath(App app, const QString &home)
{
    switch (app) {
    case App::claude:
        return QDir(home).filePath(QStringLiteral(".config/Claude/claude_desktop_config.json"));
    case App::cursor: return QDir(home).filePath(QStringLiteral(".cursor/mcp.json"));
    case App::claudeCode:
    case App::other: break;
    }
    return std::nullopt;
}

// Emits nothing. The path is what isConnected() compares with and what connect() writes, so it has
// to be set before either is used.
void AssistantsModel::setRelay(QString helperPath, bool installed)
{
    m_helperPath = std::move(helperPath);
    m_installed = installed;
}

bool AssistantsModel::isInApplications() const
{
    return assumeInApplications() || m_installed;
}

JSON AssistantsModel::serverEntry() const
{
    return JSON::fromPairs({{QStringLiteral("command"), JSON(m_helperPath)},
        {QStringLiteral("args"), JSON(JSON::Array {})}});
}

// Reads the file afresh on each call. The entry must name exactly the current relay path: one left
// from another location counts as not connected, and connecting again replaces it.
bool AssistantsModel::isConnected(App app) const
{
    const std::optional<QString> path = configPath(app, home());
    // Also keeps a pipe at that path from being opened, which could block.
    if (!path || !QFileInfo(*path).isFile())
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<JSON> content = JSON::tryParsing(file.readAll());
    if (!content)
        return false;
    const std::optional<JSON> servers = (*content)[QStringLiteral("mcpServers")];
    const std::optional<JSON> entry = servers ? (*servers)[QStringLiteral("quillmoor")] : std::nullopt;
    const std::optional<JSON> command = entry ? (*entry)[QStringLiteral("command")] : std::nullopt;
    return command && command->type() == JSON::Type::string && command->string() == m_helperPath;
}

void AssistantsModel::connectionFailed(App app, const QString &text)
{
    setMessage(Message {title(app) + QStringLiteral(" Wasn't Changed"), text});
}

// Adds the relay to the app's settings file and keeps the rest of what is there. Each failure
// before the commit leaves the existing file untouched and ends in a message.
void AssistantsModel::connect(App app)
{
    const std::optional<QString> path = configPath(app, home());
    if (!path)
        return;
    const QFileInfo info(*path);
    JSON::Object content;
    if (!info.exists()) {
        // mkpath() also succeeds when the folder is already there.
        if (!QDir().mkpath(info.path())) {
            connectionFailed(app, QStringLiteral("The folder “%1” couldn't be created.").arg(info.path()));
            return;
        }
    } else {
        // A pipe or device there would hang the window or be replaced by a plain file.
        if (!info.isFile()) {
            connectionFailed(app, QStringLiteral("“%1” isn't a file.").arg(*path));
            return;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            connectionFailed(app, file.errorString());
            return;
        }
        JSON parsed;
        try {
            // A file that can't be parsed stops here; going on with empty content would replace
            // the user's other settings.
            parsed = JSON::parsing(file.readAll());
        } catch (const JSONError &error) {
            connectionFailed(app, error.message());
            return;
        }
        const std::optional<JSON::Object> object = parsed.object();
        if (!object) {
            connectionFailed(
                app, QStringLiteral("Its settings file isn't in the expected format: ") + *path);
            return;
        }
        content = *object;
    }
    // Starts from the servers already listed, so that they survive; without a usable list it
    // starts empty.
    JSON::Object servers
        = content.value(QStringLiteral("mcpServers")).object().value_or(JSON::Object {});
    servers.insert(QStringLiteral("quillmoor"), serverEntry());
    content.insert(QStringLiteral("mcpServers"), JSON(servers));

    // Atomic: an assistant app reading meanwhile sees the old file or the new one. An existing
    // file keeps its mode; a new one is the user's alone.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly)) {
        connectionFailed(app, file.errorString());
        return;
    }
    // info still tells whether the file was there before, since QSaveFile puts the target in place
    // only at commit(). The mode is set before any content is written.
    if (!info.exists())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The order matters: after a failed write commit() isn't reached, and QSaveFile discards its
    // temporary file.
    if (file.write(JSON(content).encoded(true)) < 0 || !file.commit()) {
        connectionFailed(app, file.errorString());
        return;
    }
    // Otherwise authorize() would refuse the newly added assistant's calls. Done only after the
    // commit, so a failed attempt doesn't turn assistants on.
    if (!m_enabled)
        setEnabled(true);
    // Counts successful connects, not open links. The signal tells readers to ask isConnected()
    // again, as nothing here watches the files.
    ++m_connections;
    emit connectionsChanged();
    setMessage(Message {QStringLiteral("Added to ") + title(app),
        QStringLiteral("Quit and reopen ") + title(app)
            + QStringLiteral(", then ask it to make an invoice. The first time, ")
            + Identity::productName() + QStringLiteral(" asks you to allow it.")});
}

QList<OnboardingAssistants::App> AssistantsModel::apps() const
{
    QList<OnboardingAssistants::App> offered;
    // Just the two apps that configPath() has a file for; the others can't be connected by a
    // button.
    for (const App app : {App::claude, App::cursor})
        offered.append({rawValue(app), title(app), detail(app)});
    return offered;
}

bool AssistantsModel::isConnected(const QString &appID) const
{
    const std::optional<App> app = appFromRawValue(appID);
    return app && isConnected(*app);
}

void AssistantsModel::connectApp(const QString &appID)
{
    if (const std::optional<App> app = appFromRawValue(appID))
        connect(*app);
}

std::optional<OnboardingAssistants::Message> AssistantsModel::lastMessage() const
{
    if (!m_message)
        return std::nullopt;
    return OnboardingAssistants::Message {m_message->title, m_message->text};
}

QString AssistantsModel::claudeCodeCommand() const
{
    // Inside double quotes the shell still expands these; single quotes keep everything
    // literal, so a pasted command can run nothing but the one it shows.
    static const QRegularExpression expanding(QStringLiteral("[\"$`\\\\!\\n\\r]"));
    QString quoted;
    if (m_helperPath.contains(expanding)) {
        // A single quote can't stand inside single quotes, so each one closes the quotation, adds
        // an escaped quote and opens it again: /opt/it's/$x becomes '/opt/it'\''s/$x'.
        quoted = u'\'' + QString(m_helperPath).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    } else {
        // Reached by paths with spaces or a lone apostrophe too, as neither means anything special
        // inside double quotes.
        quoted = u'"' + m_helperPath + u'"';
    }
    return QStringLiteral("claude mcp add --scope user quillmoor -- ") + quoted;
}

QString AssistantsModel::setupJSON() const
{
    // The same shape that connect() writes, so a pasted snippet and a connected app end up with
    // the same entry.
    const JSON snippet = JSON::fromPairs({{QStringLiteral("mcpServers"),
        JSON::fromPairs({{QStringLiteral("quillmoor"), serverEntry()}})}});
    return QString::fromUtf8(snippet.encoded(true));
}

#include "moc_AssistantsModel.cpp"
