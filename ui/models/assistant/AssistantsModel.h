#pragma once

#include "core/assistant/AssistantAccess.h"
#include "core/assistant/AssistantHost.h"
#include "core/assistant/AssistantTool.h"
#include "core/assistant/ToolResult.h"
#include "core/values/JSON.h"
#include "ui/models/commands/PendingAlert.h"
#include "ui/models/onboarding/OnboardingAssistants.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Business;
class Document;
class Context;
class LatestFileWriter;
class MCPSession;
class QSettings;
namespace MoneyOverview {
class Memo;
}

// The AI settings and the gate of every assistant tool call: whether assistants may come in
// at all, what they may do, and the user's answer for each assistant. An assistant is a pair:
// the name it announces and the program that started its relay, so that another program
// announcing an approved name is asked again. The first call of an unanswered assistant asks
// the user once; the answer is kept in the settings. Makes the protocol session of every
// connection, and adds Quillmoor to assistant apps (also for the welcome). Main thread only.
class AssistantsModel final : public OnboardingAssistants
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabledValue NOTIFY enabledChanged)

public:
    struct Keys
    {
        [[nodiscard]] static QString enabled() { return QStringLiteral("assistantsEnabled"); }
        [[nodiscard]] static QString access() { return QStringLiteral("assistantAccess"); }
        [[nodiscard]] static QString approvals() { return QStringLiteral("assistantApprovals"); }
    };

    // Who asked: the announced name and the program that started the relay.
    struct Assistant
    {
        QString name;
        QString program;

        bool operator==(const Assistant &) const = default;
    };

    // One entry of the activity log.
    struct Activity
    {
        QUuid id;
        QDateTime date;
        QString assistant;
        QString tool;
        QString summary;
        std::optional<QUuid> documentID;
        bool failed = false;
        // A digest of the document as the call left it, so that a later change by the user
        // can be told; empty when unknown.
        QString contents;

        bool operator==(const Activity &) const = default;
    };

    // The assistant apps Quillmoor can be added to, in the order they are offered.
    enum class App { claude, claudeCode, cursor, other };

    // A one-off result the windows show as an alert, then clear.
    struct Message
    {
        QString title;
        QString text;

        bool operator==(const Message &) const = default;
    };

    // Asks the user whether the assistant may use Quillmoor at the given level; true allows.
    using AskApproval
        = std::function<QCoro::Task<bool>(QString name, QString program, AssistantAccess access)>;

    // Replaceable; empty (the default) asks with the model's own alert (approvalAlert()).
    [[nodiscard]] static AskApproval &askApproval();

    // `settings` is not owned and must outlive the model; the activity file lives in
    // `dataDirectory` when there is one.
    AssistantsModel(Context *context, Business *business, QSettings *settings,
        std::optional<QString> dataDirectory, QObject *parent = nullptr);
    ~AssistantsModel() override;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] AssistantAccess access() const { return m_access; }
    [[nodiscard]] const QList<std::pair<Assistant, bool>> &approvals() const { return m_approvals; }
    // How the list of assistants that asked names each of approvals(), in the same order: its
    // shownName(), and where others read the same (name and program alike), its place among
    // them in the order they were answered, so that no two rows read the same: “Claude” (2).
    [[nodiscard]] QStringList approvalNames() const;
    // The stored answer for the assistant; none when it was never answered.
    [[nodiscard]] std::optional<bool> approval(const QString &name, const QString &program) const;
    [[nodiscard]] const QList<Activity> &activity() const { return m_activity; }
    [[nodiscard]] const std::optional<Message> &message() const { return m_message; }
    [[nodiscard]] int connections() const { return m_connections; }
    // The activity file; none without a data directory.
    [[nodiscard]] const std::optional<QString> &activityPath() const { return m_activityPath; }
    // Returns once the activity file holds the log as it is now: the file is written on a
    // thread of its own after each change.
    void waitForActivityFile();

    // Change the model only; the set operations below also store the value.
    void setEnabledValue(bool enabled);
    void setAccessValue(AssistantAccess access);
    void setActivity(QList<Activity> activity);
    void setMessage(std::optional<Message> message);

    void setEnabled(bool enabled);
    void setAccess(AssistantAccess access);
    // Stores the answer for the assistant, or forgets it when none. An empty program is never
    // stored: nothing tells that program from any other.
    void setApproval(std::optional<bool> allowed, const QString &name, const QString &program);

    // The store's main context the tools and the undo work on.
    [[nodiscard]] Context *context() const { return m_context; }

    // The app's window side, copied into every session made from now on.
    [[nodiscard]] AssistantHost *host() const { return m_host.data(); }
    void setHost(AssistantHost *host) { m_host = host; }

    // Where assistant apps' settings files are looked for: the user's home folder unless set.
    [[nodiscard]] static QString &home();
    // When true, the app counts as installed wherever it runs (demos and checks).
    [[nodiscard]] static bool &assumeInApplications();

    [[nodiscard]] static QList<App> allApps();
    [[nodiscard]] static QString rawValue(App app);
    [[nodiscard]] static std::optional<App> appFromRawValue(const QString &raw);
    [[nodiscard]] static QString title(App app);
    [[nodiscard]] static QString detail(App app);
    // The app's settings file under `home`; none for apps set up by hand.
    [[nodiscard]] static std::optional<QString> configPath(App app, const QString &home);

    // The relay tool assistant apps start, and whether it is the installed copy (a build
    // tree's relay moves with every build); the composition root tells.
    void setRelay(QString helperPath, bool installed);
    [[nodiscard]] const QString &helperPath() const { return m_helperPath; }
    [[nodiscard]] bool isInApplications() const;

    // Whether the app's settings file holds the entry for this relay; read afresh each time.
    [[nodiscard]] bool isConnected(App app) const;
    // Writes the entry into the app's settings file, keeping everything else in it, and
    // reports the outcome in message(). Nothing for apps set up by hand.
    void connect(App app);
    // The welcome offers the apps with a settings file of their own.
    [[nodiscard]] QList<OnboardingAssistants::App> apps() const override;
    [[nodiscard]] bool isConnected(const QString &appID) const override;
    void connectApp(const QString &appID) override;
    [[nodiscard]] std::optional<OnboardingAssistants::Message> lastMessage() const override;
    [[nodiscard]] bool isInstalled() const override { return isInApplications(); }

    // The line that adds Quillmoor to the command-line assistant, safe to paste.
    [[nodiscard]] QString claudeCodeCommand() const;
    // The settings snippet for every other assistant.
    [[nodiscard]] QString setupJSON() const;

    // The protocol session of one new connection; its hooks hold the model weakly.
    [[nodiscard]] std::unique_ptr<MCPSession> makeSession();

    // Adds a call to the activity log by what it did (read-only calls that worked are left
    // out), keeps the newest 300 and writes the file. A name that shows nothing is logged as the
    // file name of the program that started the assistant.
    void record(const QString &name, const AssistantTool &tool, const ToolResult &result,
        const QString &program = {});
    // Empties the log and the file.
    void clearActivity();
    // The draft an undo of the entry would throw away: a draft an assistant's
    // create_document made, still a draft and as the assistant's last logged call on it left
    // it; none otherwise.
    [[nodiscard]] Document *undoableDraft(const Activity &entry) const;
    // Whether the entry's draft would be undoable but for a change the user made since the
    // assistant's last logged call on it.
    [[nodiscard]] bool changedByUserSince(const Activity &entry) const;
    // Throws that draft away in the name of the assistant that made it and logs it as the
    // user's; a refusal becomes the message "Couldn't Undo", written for the user.
    QCoro::Task<> undo(Activity entry);
    // The digest an entry keeps of the document a call left: its values, its lines' and other
    // owned records' values and the records it points to.
    [[nodiscard]] static QString contentsOf(const Document &document);
    // Why an undo leaves a draft the user changed, in the user's words.
    [[nodiscard]] static QString changedByUserText();
    [[nodiscard]] static QString openWithChangesText();

    // None when the assistant may call the tool now; otherwise the refusal for the assistant.
    // An assistant without a program is asked once per session: `sessionAnswers` keeps that
    // session's answers by name.
    [[nodiscard]] QCoro::Task<std::optional<QString>> authorize(QString name, QString program,
        AssistantTool tool, std::shared_ptr<QHash<QString, bool>> sessionAnswers = {});

    // The first open approval question as the window shows it: "Allow" answers yes, every other
    // way out no. None while no question waits.
    [[nodiscard]] std::optional<PendingAlert> approvalAlert() const;
    // Whether a question is open for the assistant.
    [[nodiscard]] bool isAsking(const QString &name, const QString &program) const;

    // An assistant's name as the app shows it: set off in quotation marks, so that no name
    // reads as the app's own words (“Started by /opt/x” wants to use Quillmoor), on one line
    // and short (PlainText::peerName), isolated inside the marks (PlainText::isolated) so that
    // right-to-left letters can't turn the sentence around, and the file name of its program
    // when nothing of the name shows.
    [[nodiscard]] static QString shownName(const QString &name, const QString &program = {});
    // Whether the entry is the user's own (an Undo), which the log names "You"; an assistant
    // may call itself that too.
    [[nodiscard]] static bool isYours(const Activity &entry);

    // The refusals, for the few places that tell them apart.
    [[nodiscard]] static QString turnedOffText();
    [[nodiscard]] static QString lockedText();
    [[nodiscard]] static QString closingText();
    [[nodiscard]] static QString notAllowedText(const QString &name);

signals:
    void enabledChanged();
    void accessChanged();
    void approvalsChanged();
    void activityChanged();
    void messageChanged();
    // An approval question opened or closed.
    void approvalAlertChanged();

private:
    struct Question;

    [[nodiscard]] std::shared_ptr<Question> question(const QString &name, const QString &program,
        bool shared);
    void startAsking(const std::shared_ptr<Question> &question);
    void answer(const std::shared_ptr<Question> &question, bool allowed);
    void storeApprovals();
    void loadActivity();
    void saveActivity() const;
    void addActivity(Activity entry, bool cut);

    [[nodiscard]] JSON serverEntry() const;
    // The business of m_context: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business() const;
    void connectionFailed(App app, const QString &text);

    QSettings *const m_settings;
    Context *const m_context;
    // Looked up again once the duplicate clean-up merged it into another computer's.
    mutable Business *m_business;
    const std::optional<QString> m_activityPath;
    // Writes the activity file; none without a path.
    const std::unique_ptr<LatestFileWriter> m_activityWriter;
    QPointer<AssistantHost> m_host;
    QString m_helperPath;
    bool m_installed = false;
    bool m_enabled = false;
    AssistantAccess m_access = AssistantAccess::drafts;
    QList<std::pair<Assistant, bool>> m_approvals;
    QList<Activity> m_activity;
    std::optional<Message> m_message;
    int m_connections = 0;
    // Open questions shared by every call of their assistant.
    QList<std::shared_ptr<Question>> m_asking;
    // Questions waiting for the window's alert, first shown first.
    QList<std::shared_ptr<Question>> m_alerts;
    // Shared by every session: assistants asking in turn reuse one another's figures.
    std::shared_ptr<MoneyOverview::Memo> m_overviewMemo;
};
