/*
 * Runs an assistant's tool calls against the store. call() opens a context of its own on top of
 * the main one, run() picks the tool by name, and the reply or the error becomes a ToolResult.
 * While a call runs, context() and business() give the tools that call's own objects through
 * m_call. Changes reach the main context when save() pushes them, and are taken back out if the
 * main context can't be saved. Since m_call and m_savedCommit hold the state of one call, a second
 * must not start while the first is suspended.
 */
#include "core/assistant/AssistantActions.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/AssistantToolTable.h"
#include "core/assistant/BusinessProfileTools.h"
#include "core/assistant/ClientTools.h"
#include "core/assistant/DocumentDetails.h"
#include "core/assistant/DraftTools.h"
#include "core/assistant/MoneyOverview.h"
#include "core/assistant/OutputTools.h"
#include "core/assistant/SearchTools.h"
#include "core/assistant/StatusTools.h"
#include "core/documents/DisplayStatus.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/values/Money.h"
#include "core/values/OwnPool.h"

#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// What the main context held under one property of a record that the user had pending edits
// on and the call changed.
struct HeldValue
{
    // A record of the main context, not of the call's; takeBack() checks that it still belongs
    // there before writing to it.
    Record *record;
    QString key;
    // Tells which field counts: destination for a to-one link, value for an attribute.
    bool link;
    QVariant value;
    // Kept as an id and looked up again when restoring; a null id means the link was empty.
    ObjectID destination;
};

// Merges the three kinds of change into one set, so that takeBack() can ask whether a record was
// pending before the push, whatever the change was.
QSet<Record *> pendingRecords(const Context &context)
{
    QSet<Record *> result;
    for (const QList<Record *> &records :
        {context.insertedObjects(), context.updatedObjects(), context.deletedObjects()}) {
        for (Record *record : records)
            result.insert(record);
    }
    return result;
}

// Every property, not only those the call changed: saving the call also runs the records'
// save hooks in the main context.
QList<HeldValue> heldValues(Context &call, Context &main)
{
    QList<HeldValue> result;
    for (Record *record : call.updatedObjects()) {
        Record *target = main.registeredObject(record->objectID());
        // A record without pending edits in the main context needs no copy: if the save fails,
        // takeBack() rolls it back as a whole.
        if (!target || !target->hasChanges() || target->isDeleted())
            continue;
        const EntityDescription &entity = target->entity();
        for (const AttributeDescription &attribute : entity.attributes)
            result.append({target, attribute.name, false, target->value(attribute.name), {}});
        for (const RelationshipDescription &relationship : entity.relationships) {
            // To-many relationships are left out; takeBack() restores links through setToOne().
            if (!relationship.toMany) {
                result.append(
                    {target, relationship.name, true, {}, target->toOneID(relationship.name)});
            }
        }
    }
    return result;
}

// Takes a pushed call back out of `main` after its save failed: what the call alone made
// pending rolls back, and the user's records get back the values they held before.
void takeBack(Context &main, const QSet<Record *> &pendingBefore, const QList<HeldValue> &held)
{
    QList<Record *> callOnly;
    for (Record *record : pendingRecords(main)) {
        if (!pendingBefore.contains(record))
            callOnly.append(record);
    }
    // These records had no edits of the user's, so a rollback loses nothing of theirs. Records
    // that were already pending must stay out of this list, or the user's unsaved work would go
    // too.
    main.rollback(callOnly);
    for (const HeldValue &value : held) {
        if (value.record->managedObjectContext() != &main || value.record->isDeleted())
            continue;
        if (!value.link)
            value.record->setValue(value.key, value.value);
        else
            value.record->setToOne(value.key,
                value.destination.isNull() ? nullptr : main.existingObject(value.destination));
    }
}

} // namespace

// Lives in the frame of AssistantActions::call() for the length of one tool call.
struct AssistantActions::Call
{
    Call(Context *main, Business *mainBusiness)
        : context(main)
    {
        // The business is fetched again by its id, so that the tools change the call's copy and
        // not the record the main context holds. Without a main business the field stays null,
        // which review() answers with an error.
        if (mainBusiness)
            business = static_cast<Business *>(context.existingObject(mainBusiness->objectID()));
    }

    Context context;
    // Belongs to the context above and must not be used after it.
    Business *business = nullptr;
};

AssistantActions::AssistantActions(Context *context, Business *business)
    : m_context(context)
    , m_business(business)
    , m_assistantName(QStringLiteral("AI assistant"))
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_overviewMemo(std::make_shared<MoneyOverview::Memo>())
{ }

AssistantActions::~AssistantActions() = default;

void AssistantActions::setOverviewMemo(std::shared_ptr<MoneyOverview::Memo> memo)
{
    // A null memo is replaced by an empty one, so that run() can pass the raw pointer on without a
    // check.
    m_overviewMemo = memo ? std::move(memo) : std::make_shared<MoneyOverview::Memo>();
}

const QList<AssistantTool> &AssistantActions::tools()
{
    return AssistantToolTable::tools();
}

// The pointer leads into the list tools() refers to, not to a copy; an unknown name gives null.
const AssistantTool *AssistantActions::tool(QStringView name)
{
    for (const AssistantTool &candidate : tools()) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

const QLocale &AssistantActions::locale()
{
    // Fixed to US English, so that amounts in replies look the same whatever the user's own
    // settings are.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english;
}

Context *AssistantActions::context() const
{
    return m_call ? &m_call->context : m_context;
}

Business *AssistantActions::business() const
{
    return m_call ? m_call->business : m_business;
}

// Name and arguments are taken by value because the coroutine can suspend, and references to the
// caller's objects might not outlive that.
QCoro::Task<ToolResult> AssistantActions::call(QString name, JSON arguments)
{
    Q_ASSERT(QThread::currentThread() == m_context->thread());
    // Anything but an object counts as no arguments, so the tools can look up keys without
    // checking the type first.
    if (!arguments.object())
        arguments = JSON(JSON::Object());
    QString failure;
    // Zero says that this call has saved nothing so far; otherwise the commit of the call before
    // would still stand here.
    m_savedCommit = 0;
    try {
        // Dropping the call's context discards whatever the call did not save.
        Call current(m_context, m_business);
        m_call = &current;
        // Declared after `current` and therefore run before its destructor: m_call is already null
        // when the call's context goes away, also when a tool throws.
        const auto leave = qScopeGuard([this] { m_call = nullptr; });
        std::optional<ToolResult> result = co_await run(name, arguments);
        if (result)
            co_return *result;
        // run() gives none when no branch knows the name.
        co_return ToolResult::error(QStringLiteral("There's no tool called ") + name + u'.');
    } catch (const AssistantError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        // The message of an AssistantError is already a sentence for the assistant; that of
        // another exception gets these words in front.
        failure = QStringLiteral("That didn't work: ") + QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("That didn't work: an unexpected error occurred.");
    }
    co_return ToolResult::error(failure);
}

// The names here must match those in the tool table: a tool listed there without a branch here is
// answered as if it didn't exist.
QCoro::Task<std::optional<ToolResult>> AssistantActions::run(QString name, JSON arguments)
{
    if (name == u"get_business_profile")
        co_return BusinessProfileTools::profile(*this);
    if (name == u"update_business_profile")
        co_return BusinessProfileTools::update(*this, arguments);
    if (name == u"get_document")
        co_return DocumentDetails(*this).get(arguments);
    if (name == u"get_money_overview")
        co_return MoneyOverview::overview(*this, m_overviewMemo.get());
    if (name == u"find_clients")
        co_return ClientTools(*this).find(arguments);
    // Creating and updating share ClientTools::save(); the null client stands for a new one.
    if (name == u"create_client")
        co_return ClientTools(*this).save(arguments, nullptr);
    if (name == u"update_client") {
        const ClientTools clients(*this);
        co_return clients.save(
            arguments, clients.lookup(arguments[QStringLiteral("client")], true));
    }
    if (name == u"find_catalog_items")
        co_return SearchTools::findCatalogItems(*this, arguments);
    if (name == u"find_documents")
        co_return SearchTools::findDocuments(*this, arguments);
    if (name == u"get_unbilled_time")
        co_return SearchTools::unbilledTime(*this, arguments);
    if (name == u"create_document" || name == u"update_document") {
        const DraftTools drafts(*this);
        Answer answer;
        if (name == u"create_document")
            answer = drafts.create(arguments);
        else
            answer = co_await drafts.update(arguments);
        // Creating and updating both end in an Answer, so the text and data are put together off
        // this thread for either.
        co_return co_await rendered(std::move(answer));
    }
    if (name == u"discard_document")
        co_return StatusTools::discard(*this, arguments);
    if (name == u"mark_document_sent")
        co_return StatusTools::markSent(*this, arguments);
    if (name == u"record_payment")
        co_return StatusTools::recordPayment(*this, arguments);
    if (name == u"preview_document")
        co_return co_await OutputTools::preview(*this, arguments);
    if (name == u"export_document_pdf")
        co_return co_await OutputTools::exportPDF(*this, arguments);
    if (name == u"email_document")
        co_return OutputTools::email(*this, arguments);
    co_return std::nullopt;
}

int AssistantActions::limit(const JSON &arguments, int fallback, int most)
{
    const std::optional<JSON> value = arguments[QStringLiteral("limit")];
    const std::optional<int64_t> given = value ? value->intValue() : std::nullopt;
    // Clamped as a 64-bit number before the cast, so that 5000000000 gives `most` and doesn't wrap
    // around; 0 and negative numbers give 1. The fallback is returned unclamped, and `most` must
    // be at least 1.
    return given ? static_cast<int>(std::clamp<int64_t>(*given, 1, most)) : fallback;
}

QString AssistantActions::decimalText(int64_t units, int digits)
{
    const bool negative = units < 0;
    // Negated as an unsigned number because the smallest int64_t has no positive counterpart.
    const uint64_t magnitude
        = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    QString text = QString::number(magnitude);
    if (digits > 0) {
        // Padding leaves at least one digit before the point: 5 at two digits becomes "005" and
        // then "0.05".
        text = text.rightJustified(digits + 1, u'0');
        text.insert(text.size() - digits, u'.');
        // The point stops this loop, so zeros of the whole part survive: 9000 at two digits goes
        // "90.00", "90.", "90". With no fraction digits nothing is trimmed, and 90 stays "90".
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return negative ? u'-' + text : text;
}

JSON AssistantActions::money(int64_t minorUnits, const QString &currencyCode) const
{
    return moneyIn(minorUnits, moneyCurrency(currencyCode));
}

QString AssistantActions::moneyCurrency(const QString &currencyCode) const
{
    // An empty code falls back to the business's currency, and stays empty when there is no
    // business either.
    return !currencyCode.isEmpty() || !business() ? currencyCode : business()->currencyCode();
}

// The amount is the bare number and the text the form for reading: 125050 in EUR has the amount
// 1250.5. The upper-cased code serves the lookup of fraction digits; "currency" keeps the code as
// given.
JSON AssistantActions::moneyIn(int64_t minorUnits, const QString &code)
{
    return JSON::fromPairs({
        {QStringLiteral("amount"),
            JSON(decimalText(minorUnits, Money::fractionDigits(code.toUpper())))},
        {QStringLiteral("currency"), JSON(code)},
        {QStringLiteral("text"), JSON(Money(minorUnits, code).formatted(locale()))},
    });
}

DocumentReview AssistantActions::review(const Document &document) const
{
    if (!business())
        throw AssistantError(QStringLiteral("Your business details can't be read."));
    return review(document, DocumentLines::read(document));
}

DocumentReview AssistantActions::review(const Document &document, const DocumentLines &read) const
{
    if (!business())
        throw AssistantError(QStringLiteral("Your business details can't be read."));
    return DocumentReview::review(
        document, read, *business(), today(), locale(), m_calendar.timeZone(), QLocale());
}

// Collects what the reply needs while the document is at hand, so that Answer::rendered() works
// from the Answer's own fields and can run on another thread.
AssistantActions::Answer AssistantActions::answer(
    const Document &document, const QString &doing, const QStringList &notes) const
{
    // The lines and totals once for the review, the text and the data alike.
    const DocumentLines read = DocumentLines::read(document);
    const DocumentReview checked = review(document, read);
    const DocumentDetails details(*this);
    Answer answer;
    answer.opening = details.opening(document, read);
    answer.lines = details.lines(document, read);
    answer.textCurrency = document.currencyCode().toUpper();
    // Unlike textCurrency, this falls back to the business's currency: a document without a code
    // has an empty one in the text, but EUR in the data if that is what the business uses.
    answer.dataCurrency = moneyCurrency(document.currencyCode());
    answer.notes = notes;
    answer.review = checked.text();
    answer.document = details.fields(document, read);
    answer.reviewData = checked.json();
    if (!document.uuid().isNull())
        answer.documentID = document.uuid();
    answer.summary = doing;
    return answer;
}

ToolResult AssistantActions::Answer::rendered() const
{
    QString text = opening + DocumentDetails::rows(lines, textCurrency);
    if (!notes.isEmpty())
        text += u'\n' + notes.join(u'\n');
    text += QStringLiteral("\n\n") + review;
    ToolResult result {text};
    // Copied because the method is const; the lines are added to the copy, so the Answer can be
    // rendered again.
    JSON::Object data = document;
    data.insert(QStringLiteral("lines"), DocumentDetails::listed(lines, dataCurrency));
    result.data = JSON::fromPairs(
        {{QStringLiteral("document"), JSON(std::move(data))}, {QStringLiteral("review"), reviewData}});
    result.documentID = documentID;
    result.summary = summary;
    return result;
}

ToolResult AssistantActions::result(
    const Document &document, const QString &doing, const QStringList &notes) const
{
    return answer(document, doing, notes).rendered();
}

QCoro::Task<ToolResult> AssistantActions::rendered(Answer answer)
{
    // Made apart from the co_await: the compiler mishandles a temporary holding captures in it.
    QFuture<ToolResult> rendering
        = QtConcurrent::run(replyThreads(), [answer = std::move(answer)] { return answer.rendered(); });
    co_return co_await rendering;
}

QThreadPool *AssistantActions::replyThreads()
{
    // Made on first use and shared by all instances.
    static QThreadPool *const threads = OwnPool::made(QStringLiteral("Assistant replies"), 2);
    return threads;
}

// The purpose completes the sentence, as in "Invoice 2026-014 can't be sent yet.", and the
// review's text follows to say what is missing.
void AssistantActions::requireReady(const Document &document, const QString &purpose) const
{
    const DocumentReview checked = review(document);
    if (checked.isReady())
        return;
    throw AssistantError(ArgumentValues::name(document) + QStringLiteral(" can't be ") + purpose
        + QStringLiteral(" yet.\n\n") + checked.text());
}

void AssistantActions::refuseEditingConflict(Document *document) const
{
    // Without a host there is no window to ask, and the change goes ahead.
    if (AssistantHost *window = host()) {
        if (std::optional<QString> conflict = window->editingConflict(document))
            throw AssistantError(std::move(*conflict));
    }
}

QString AssistantActions::statusWord(const Document &document) const
{
    return title(displayStatus(document, now(), m_calendar), document.kind()).toLower();
}

// Saves in two steps: the call's context into the main one, then the main one into the store,
// together with any edits the user had pending there.
void AssistantActions::save()
{
    // Outside a call there is no push to take back: a failure goes straight to the caller, and
    // m_savedCommit stays as it is.
    if (!m_call) {
        m_context->save();
        return;
    }
    Context &call = m_call->context;
    // Returning here also keeps the user's pending edits from being saved by a call that changed
    // nothing.
    if (!call.hasChanges())
        return;
    // Both snapshots must come before call.save(), after which the user's edits and the call's
    // can't be told apart. Say the user has typed a new phone number and the call changes the
    // email of the same client: after a failed save the typed number is pending again and the
    // email is back to what it was.
    const QSet<Record *> pendingBefore = pendingRecords(*m_context);
    const QList<HeldValue> held = heldValues(call, *m_context);
    call.save();
    try {
        m_context->save();
    } catch (...) {
        takeBack(*m_context, pendingBefore, held);
        // Thrown on so that call() reports the failure and the tool doesn't go on as if its change
        // were stored.
        throw;
    }
    // Reached when both saves succeeded, so a commit noted here contains the call's changes.
    m_savedCommit = m_context->store()->lastCommit();
}
