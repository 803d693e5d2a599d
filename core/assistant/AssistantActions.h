#pragma once

#include "core/assistant/AssistantHost.h"
#include "core/assistant/AssistantTool.h"
#include "core/assistant/DocumentDetails.h"
#include "core/assistant/DocumentReview.h"
#include "core/assistant/ToolResult.h"
#include "core/documents/DayCalendar.h"
#include "core/values/JSON.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Business;
class QThreadPool;
class Context;
class Document;
namespace MoneyOverview {
class Memo;
}

// The assistant's tool runner: runs one tool per call over the store and answers with a
// ToolResult, never with an exception. Main thread only; one call at a time (the protocol
// session and the undo of an assistant's draft each await their call before the next).
//
// Each call works in a child context of the main context of its own (context() and
// business() are the call's while it runs), so a failure discards only what the call did,
// never the user's unsaved edits. A body that changes data ends with save(), which pushes its
// context into the main context and saves that; a body's editing sessions therefore sit in a
// context below the call's, since a session's save also saves its parent.
class AssistantActions
{
public:
    using Clock = std::function<QDateTime()>;

    // `context` is the store's main context and `business` the business record in it; both
    // must outlive the runner.
    AssistantActions(Context *context, Business *business);
    virtual ~AssistantActions();
    AssistantActions(const AssistantActions &) = delete;
    AssistantActions &operator=(const AssistantActions &) = delete;

    // The eighteen tools in the order the protocol lists them; built once, on first use, from
    // any thread (no QCoreApplication needed).
    [[nodiscard]] static const QList<AssistantTool> &tools();
    // The tool whose name is exactly `name`; null when there is none.
    [[nodiscard]] static const AssistantTool *tool(QStringView name);
    // en_US: numbers, money and dates in the tools' English texts.
    [[nodiscard]] static const QLocale &locale();

    [[nodiscard]] Context *mainContext() const { return m_context; }
    // The call's own context while a call runs; the main context otherwise.
    [[nodiscard]] Context *context() const;
    // The business record in context(); null when it no longer exists there.
    [[nodiscard]] Business *business() const;

    // The app's window side; none while unset or once it was destroyed (also during an
    // awaited operation of its own).
    [[nodiscard]] AssistantHost *host() const { return m_host.data(); }
    void setHost(AssistantHost *host) { m_host = host; }

    // Where get_money_overview keeps its last figures: the runner's own unless the runners of
    // one store share one.
    [[nodiscard]] const std::shared_ptr<MoneyOverview::Memo> &overviewMemo() const
    {
        return m_overviewMemo;
    }
    void setOverviewMemo(std::shared_ptr<MoneyOverview::Memo> memo);

    // The connected assistant's display name, stamped on the drafts it makes.
    [[nodiscard]] const QString &assistantName() const { return m_assistantName; }
    void setAssistantName(const QString &name) { m_assistantName = name; }

    // The clock and the days of "now" and "today"; the system's unless replaced.
    [[nodiscard]] QDateTime now() const { return m_now(); }
    void setNow(Clock now) { m_now = std::move(now); }
    [[nodiscard]] const DayCalendar &calendar() const { return m_calendar; }
    void setCalendar(const DayCalendar &calendar) { m_calendar = calendar; }
    [[nodiscard]] QDate today() const { return m_calendar.day(now()); }

    // Runs the tool `name` (exactly as spelt) with `arguments` (anything but an object counts
    // as the empty object). A thrown AssistantError answers its message; any other failure
    // "That didn't work: " and its message; either way the call's unsaved changes are gone.
    // An unknown name answers "There's no tool called <name>.".
    [[nodiscard]] QCoro::Task<ToolResult> call(QString name, JSON arguments);
    // The store's commit through which the last call saved (Store::lastCommit); 0 when it
    // saved nothing. Whatever tells the outside that the call's change is saved awaits
    // Store::durable of it first.
    [[nodiscard]] quint64 savedCommit() const { return m_savedCommit; }

    // The "limit" argument clamped to 1 through `most`; `fallback` when absent or unreadable.
    [[nodiscard]] static int limit(const JSON &arguments, int fallback, int most);
    // `units` with `digits` of them after the point, exactly, without trailing zeros:
    // 125050 at 2 is "1250.5", -500 at 2 is "-5".
    [[nodiscard]] static QString decimalText(int64_t units, int digits);
    // The money value of the tools' JSON: "amount" as exact decimal text in major units,
    // "currency" as given (the business's when empty) and "text" formatted in locale().
    [[nodiscard]] JSON money(int64_t minorUnits, const QString &currencyCode) const;
    // money()'s currency: the code given, the business's when empty.
    [[nodiscard]] QString moneyCurrency(const QString &currencyCode) const;
    // money() in `currencyCode` as given; on any thread.
    [[nodiscard]] static JSON moneyIn(int64_t minorUnits, const QString &currencyCode);

    // The document's review with business(), today() and locale().
    [[nodiscard]] DocumentReview review(const Document &document) const;
    [[nodiscard]] DocumentReview review(const Document &document, const DocumentLines &read) const;
    // A drafting answer as read from the store: everything result() shows, as plain values.
    struct Answer
    {
        // The description up to its lines.
        QString opening;
        QList<DocumentDetails::Line> lines;
        // The document's code in upper case, as the text shows money.
        QString textCurrency;
        // As the data's money values name it.
        QString dataCurrency;
        QStringList notes;
        QString review;
        // The document's data but its lines.
        JSON::Object document;
        JSON reviewData;
        std::optional<QUuid> documentID;
        QString summary;

        // The answer's text and data; on any thread.
        [[nodiscard]] ToolResult rendered() const;
    };
    // Reads a drafting answer on the window's thread.
    [[nodiscard]] Answer answer(
        const Document &document, const QString &doing, const QStringList &notes) const;
    // A drafting answer: the description, the notes one per line, the review; the document
    // and review as data; `doing` as the activity log's line.
    [[nodiscard]] ToolResult result(
        const Document &document, const QString &doing, const QStringList &notes) const;
    // The answer rendered on a thread of the replies' own (a long document's text and data,
    // thousands of lines' money texts, held the window); the window goes on meanwhile.
    [[nodiscard]] static QCoro::Task<ToolResult> rendered(Answer answer);
    // Where replies are rendered and encoded apart from the window's thread.
    [[nodiscard]] static QThreadPool *replyThreads();
    // Throws AssistantError "<name> can't be <purpose> yet." with the review unless the
    // document is ready.
    void requireReady(const Document &document, const QString &purpose) const;

    // Throws the host's sentence when the window holds unsaved changes to the document;
    // without a host nothing is checked.
    void refuseEditingConflict(Document *document) const;
    // The title of the document's displayed status on today(), lower-cased ("overdue").
    [[nodiscard]] QString statusWord(const Document &document) const;

    // For bodies that changed data: pushes the call's context into the main context and saves
    // that. When the main save fails, the call's inserts leave the main context and the
    // values the call changed there are set back (records the user had not touched reload
    // from the store), so the autosaver never writes a call reported as failed, and the
    // user's own pending edits stay; then the store's error is thrown on.
    void save();

protected:
    // The body of the tool `name` run with the normalised arguments; none when this build has
    // no such tool. It may throw.
    virtual QCoro::Task<std::optional<ToolResult>> run(QString name, JSON arguments);

private:
    struct Call;

    Context *const m_context;
    Business *const m_business;
    QPointer<AssistantHost> m_host;
    QString m_assistantName;
    Clock m_now;
    DayCalendar m_calendar;
    std::shared_ptr<MoneyOverview::Memo> m_overviewMemo;
    // The running call, owned by its coroutine frame.
    Call *m_call = nullptr;
    quint64 m_savedCommit = 0;
};
