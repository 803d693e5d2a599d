// The assistant link under load, on a library of 50,000 documents: R relays (default 20) each
// send C calls (default 1,000) one after another: ping, tools/list, get_money_overview,
// get_document, find_clients, create_document and update_document on their own drafts,
// discard_document of some, and update_document setting the footer of the user's open draft
// invoice. Meanwhile a scripted user retitles one of that invoice's ten lines through the
// documents model every 20 ms (saving it every 25 edits) and the autosaver runs. A 5 ms timer on
// the main thread records every stall; the worst is reported with what ran then (goal: none over 50
// ms, reported, not asserted).
//
// Nothing may be lost, checked at the end: each request has exactly one reply with its id, in
// order per connection; calls on the user's invoice while it has unsaved edits get the
// editing-conflict sentence and change nothing; every draft made and not discarded exists with
// its lines; the user's invoice holds every one of the user's edits; no reply carries a store
// error; the connections return to 0 and none was refused; the activity file parses. A failed
// check ends the program with status 1.
//
//   bench_assistant_load [--relays R] [--calls C] [--documents D]

#include "bench/support/AssistantLink.h"

#include "core/assistant/ArgumentValues.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Autosaver.h"
#include "core/store/Context.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using AssistantLink::Clock;

// What one connection saw.
struct Seen
{
    // Broken expectations, at most 20 per connection; drive() stops adding beyond that.
    QStringList faults;
    // Drafts made, by id, with the lines they should hold; those discarded.
    QHash<QString, int> drafts;
    // These ids stay in drafts too; the final check looks here to decide whether a draft must be
    // gone or present.
    QSet<QString> discarded;
    // Footers set on the user's invoice, and how often the call was refused for its edits.
    QStringList footersSet;
    int conflicts = 0;
    qint64 calls = 0;
};

JSON object(const QList<std::pair<QString, JSON>> &pairs)
{
    return JSON::fromPairs(pairs);
}

JSON oneLine(const QString &title, int price)
{
    return JSON(JSON::Array {object({{QStringLiteral("title"), JSON(title)},
        {QStringLiteral("unit_price"), JSON(qint64(price))}})});
}

// The text of a tools/call reply, and whether it is an error; none for other replies.
struct CallReply
{
    QString text;
    bool isError = false;
    std::optional<JSON> data;
};

// Takes a JSON-RPC reply apart step by step. Nothing comes back when there is no result member, as
// in a protocol error, or when content is missing, not an array or empty.
std::optional<CallReply> callReply(const JSON &reply)
{
    const std::optional<JSON> result = reply[QStringLiteral("result")];
    if (!result)
        return std::nullopt;
    const std::optional<JSON> content = (*result)[QStringLiteral("content")];
    if (!content || !content->array() || content->array()->isEmpty())
        return std::nullopt;
    CallReply call;
    call.text
        = content->array()->first()[QStringLiteral("text")].value_or(JSON()).string().value_or(
            QString());
    // A missing isError compares unequal to true, so it counts as success.
    call.isError = (*result)[QStringLiteral("isError")] == std::optional(JSON(true));
    call.data = (*result)[QStringLiteral("structuredContent")];
    return call;
}

// The body of one worker thread: opens a relay, initializes it, sends the calls one at a time and
// notes in seen what the library must hold afterwards. The id decides the request, with id mod 10
// picking the kind, so each connection sends much the same mix. From host it takes only the two
// paths, and main() reads seen after the thread is joined.
void drive(Seen &seen, int number, int calls, const AssistantLink::Host &host,
    const QString &userInvoice, const QString &conflict)
{
    AssistantLink::RelayClient relay(
        host.relayPath().toStdString(), host.socketPath().toStdString());
    const QString client = QStringLiteral("load-%1").arg(number);
    QList<QString> own; // drafts not discarded, newest last
    const auto fault = [&](const QString &what) {
        if (seen.faults.size() < 20)
            seen.faults.append(client + QStringLiteral(": ") + what);
    };
    const auto send = [&](qint64 id, const QByteArray &line) -> std::optional<JSON> {
        const QByteArray bytes = relay.request(line);
        ++seen.calls;
        const std::optional<JSON> reply = JSON::tryParsing(bytes);
        // With one request outstanding at a time, the next line must carry this id; a lost,
        // repeated or swapped reply shows up as a mismatch here.
        if (!reply || (*reply)[QStringLiteral("id")] != std::optional(JSON(id))) {
            fault(QStringLiteral("request %1 got %2")
                      .arg(id)
                      .arg(QString::fromUtf8(bytes.left(200))));
            return std::nullopt;
        }
        return reply;
    };
    const auto call
        = [&](qint64 id, const char *tool, const JSON &arguments) -> std::optional<CallReply> {
        const std::optional<JSON> reply
            = send(id, AssistantLink::callLine(id, QString::fromLatin1(tool), arguments));
        if (!reply)
            return std::nullopt;
        std::optional<CallReply> answer = callReply(*reply);
        // Tested for every tool, so a text with this opening is a fault also in the footer update,
        // which doesn't go through expectDone().
        if (!answer)
            fault(QStringLiteral("%1 answered no call result").arg(QString::fromLatin1(tool)));
        else if (answer->text.startsWith(u"That didn't work"))
            fault(QStringLiteral("%1: %2").arg(QString::fromLatin1(tool), answer->text.left(200)));
        return answer;
    };
    // A reply without a call result was already noted as a fault by send() or call(), so only a
    // returned error is added here.
    const auto expectDone = [&](const char *tool, const std::optional<CallReply> &answer) {
        if (answer && answer->isError)
            fault(QStringLiteral("%1 failed: %2")
                      .arg(QString::fromLatin1(tool), answer->text.left(200)));
    };

    // Id 0 is taken by initialize, which leaves 1 to calls for the loop. Each id sends exactly one
    // request, so a connection makes calls + 1 of them, 1,001 by default.
    send(0, AssistantLink::initializeLine(0, client));
    for (qint64 id = 1; id <= calls; ++id) {
        switch (id % 10) {
        case 0:
            send(id, AssistantLink::methodLine(id, "ping"));
            break;
        case 1:
            send(id, AssistantLink::methodLine(id, "tools/list"));
            break;
        case 2:
        case 7:
            expectDone("get_money_overview", call(id, "get_money_overview", JSON(JSON::Object())));
            break;
        case 3:
            expectDone("get_document",
                call(
                    id, "get_document", object({{QStringLiteral("document"), JSON(userInvoice)}})));
            break;
        case 4:
            expectDone("find_clients",
                call(id, "find_clients", object({{QStringLiteral("query"), JSON("Acme")}})));
            break;
        case 5: {
            const std::optional<CallReply> made = call(id, "create_document",
                object({{QStringLiteral("client"), JSON("Client 1")},
                    {QStringLiteral("add_lines"),
                        oneLine(client + QStringLiteral(" work"), 100)}}));
            expectDone("create_document", made);
            // The id sits at structuredContent, document, id. A missing step yields an empty
            // string, which the next test reports when the call itself claimed success.
            const QString draft = made && made->data ? (*made->data)[QStringLiteral("document")]
                                                           .value_or(JSON())[QStringLiteral("id")]
                                                           .value_or(JSON())
                                                           .string()
                                                           .value_or(QString())
                                                     : QString();
            if (made && !made->isError && draft.isEmpty())
                fault(QStringLiteral("create_document gave no id"));
            if (!draft.isEmpty()) {
                // Starts at 1 for the line sent along; case 6 adds to it.
                seen.drafts.insert(draft, 1);
                own.append(draft);
            }
            break;
        }
        case 6:
            if (!own.isEmpty()) {
                // The newest draft, normally made by the call just before: id 15 creates one and
                // id 16 gives it its second line. Discarding takes from the other end of the list
                // and leaves at least one draft, so it doesn't touch this one.
                const QString draft = own.last();
                const std::optional<CallReply> changed = call(id, "update_document",
                    object({{QStringLiteral("document"), JSON(draft)},
                        {QStringLiteral("add_lines"), oneLine(QStringLiteral("More"), 50)}}));
                expectDone("update_document", changed);
                if (changed && !changed->isError)
                    ++seen.drafts[draft];
            } else {
                send(id, AssistantLink::methodLine(id, "ping"));
            }
            break;
        // Two outcomes count as right here: a refusal with exactly the conflict sentence, as
        // expected while the user has unsaved edits, or success, after which the footer joins
        // those the invoice may hold at the end. That is why expectDone() isn't used.
        case 8: {
            const QString footer = QStringLiteral("%1 call %2").arg(client).arg(id);
            const std::optional<CallReply> changed = call(id, "update_document",
                object({{QStringLiteral("document"), JSON(userInvoice)},
                    {QStringLiteral("footer"), JSON(footer)}}));
            if (changed && changed->isError) {
                if (changed->text == conflict)
                    ++seen.conflicts;
                else
                    fault(QStringLiteral("the user's invoice: ") + changed->text.left(200));
            } else if (changed) {
                seen.footersSet.append(footer);
            }
            break;
        }
        case 9:
            // Every other draft is thrown away again.
            if (own.size() >= 2 && id % 20 == 9) {
                // Reached at ids 29, 49, 69 and so on, since at id 9 there is just one draft. When
                // its calls succeed, a connection with 1,000 calls thus makes 100 drafts, discards
                // 49 and keeps 51.
                const QString draft = own.takeFirst();
                const std::optional<CallReply> gone = call(
                    id, "discard_document", object({{QStringLiteral("document"), JSON(draft)}}));
                expectDone("discard_document", gone);
                // A draft whose discard failed goes back to the front and must still exist at the
                // end.
                if (gone && !gone->isError)
                    seen.discarded.insert(draft);
                else
                    own.prepend(draft);
            } else {
                send(id, AssistantLink::methodLine(id, "ping"));
            }
            break;
        }
    }
    // Each request has had its reply by now, so a line that still comes out after the input is
    // closed is a surplus one.
    relay.closeInput();
    const QByteArray extra = relay.readLine();
    if (!extra.isEmpty())
        fault(QStringLiteral("a reply nobody asked for: ") + QString::fromUtf8(extra.left(200)));
    if (relay.finish() != 0)
        fault(QStringLiteral("the relay did not end well"));
}

// A stretch of main-thread work, for naming what ran during a stall.
struct Run
{
    QString what;
    qint64 start = 0;
    // Negative while a tool call is under way; during() then counts it as lasting until the
    // stall's end.
    qint64 end = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, since the platform plugin is chosen there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&arguments](const char *name, int fallback) {
        const qsizetype at = arguments.indexOf(QString::fromLatin1(name));
        // Index 0 is the program itself, hence at > 0. A missing value or one that isn't a number
        // reads as 0 and is raised to 1, so --relays without a number means 1 relay, not 20.
        return at > 0 ? std::max(1, arguments.value(at + 1).toInt()) : fallback;
    };
    const int relays = option("--relays", 20);
    const int calls = option("--calls", 1000);
    const int documents = option("--documents", BenchLibrary::documentCount);
    std::printf("== %d relays x %d calls while the user edits an invoice, %d documents\n", relays,
        calls, documents);
    std::fflush(stdout);

    AssistantLink::Host host(documents);
    Context *main = host.store->viewContext();
    QElapsedTimer clock;
    clock.start();
    std::vector<Run> runs;
    QHash<const MCPSession *, qsizetype> running;
    // Installed before the relay threads start. A tool call appends a Run when it begins and fills
    // in its end later; running holds the index and not a pointer, because push_back may move the
    // elements in between.
    host.wrapSession = [&](MCPSession &session) {
        const MCPSession *key = &session;
        AssistantLink::watchTools(
            session,
            [&runs, &running, &clock, key](const AssistantTool &tool) {
                running.insert(key, qsizetype(runs.size()));
                runs.push_back({tool.name, clock.nsecsElapsed(), -1});
            },
            [&runs, &running, &clock, key](const AssistantTool &) {
                if (const auto at = running.constFind(key); at != running.cend())
                    runs[size_t(*at)].end = clock.nsecsElapsed();
                running.remove(key);
            });
    };

    // The user's draft invoice, open in the window.
    auto *invoice = main->insertNew<Document>();
    invoice->setKind(DocumentKind::invoice);
    invoice->setStatus(DocumentStatus::draft);
    invoice->setNumber(QStringLiteral("USER-1"));
    invoice->setCurrencyCode(QStringLiteral("EUR"));
    invoice->setClient(main->fetchAs<Client>({}).value(0));
    constexpr int userLines = 10;
    for (int i = 0; i < userLines; ++i) {
        auto *line = main->insertNew<LineItem>();
        line->setTitle(QStringLiteral("Line %1").arg(i + 1));
        line->setSortIndex(i);
        line->setDocument(invoice);
    }
    host.store->save();
    const QUuid invoiceID = invoice->uuid();
    const QString invoiceText = ArgumentValues::identifierText(invoiceID);
    host.documents->open(*invoice);
    // Compared with the reply letter for letter in drive(); if the app's sentence or the number
    // USER-1 changes, each such refusal turns into a fault.
    const QString conflict = QStringLiteral("Invoice USER-1 is open in Quillmoor with unsaved "
                                            "changes. Ask the user to save or close it, then try "
                                            "again.");
    Autosaver autosaver(host.store.get(), std::chrono::milliseconds(600));

    // The user: edit n retitles line n mod 10 "Edit n" every 20 ms, saving every 25 edits.
    int edits = 0;
    QStringList saveFailures;
    QTimer user;
    user.setInterval(20);
    // Runs on the main thread, in competition with the tool calls. Edit 1 goes to line index 1,
    // edit 10 to index 0, and edit 25 to index 5 with a save after it; at 20 ms per edit, a save
    // comes every 500 ms at best.
    QObject::connect(&user, &QTimer::timeout, [&] {
        const qint64 start = clock.nsecsElapsed();
        DocumentSession *session = host.documents->session();
        if (!session)
            return;
        // Sorted by sortIndex because the final check works out each title from the line's
        // position.
        QList<LineItem *> lines = session->document()->items();
        std::sort(lines.begin(), lines.end(),
            [](const LineItem *a, const LineItem *b) { return a->sortIndex() < b->sortIndex(); });
        if (lines.size() != userLines)
            return;
        // Counted only once the edit is certain to happen, because the final check derives the
        // expected titles from this number.
        ++edits;
        lines[edits % userLines]->setTitle(QStringLiteral("Edit %1").arg(edits));
        QString what = QStringLiteral("the user's edit");
        if (edits % 25 == 0) {
            if (!host.documents->save())
                saveFailures.append(host.documents->saveFailureText());
            what = QStringLiteral("the user's save");
        }
        runs.push_back({what, start, clock.nsecsElapsed()});
    });

    // Stalls: how late the 5 ms timer comes; those over 50 ms are kept, as (end, length).
    qint64 worstStall = 0;
    qint64 worstAt = 0;
    std::vector<std::pair<qint64, qint64>> longStalls;
    // Negative until the first tick, which has nothing to be measured against.
    qint64 lastTick = -1;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0) {
            // The time between two ticks less the 5 ms that are due: ticks at 100 ms and 165 ms
            // make a stall of 60 ms.
            const qint64 stall = now - lastTick - 5'000'000;
            if (stall > 50'000'000)
                longStalls.emplace_back(now, stall);
            if (stall > worstStall) {
                worstStall = stall;
                worstAt = now;
            }
        }
        lastTick = now;
    });

    // Sized before the threads start and not resized later, so each thread can keep a reference to
    // its own element and no lock is needed.
    std::vector<Seen> seen(static_cast<size_t>(relays));
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    const auto started = Clock::now();
    user.start();
    ticker.start();
    for (int i = 0; i < relays; ++i) {
        threads.emplace_back([&, i] {
            drive(seen[size_t(i)], i + 1, calls, host, invoiceText, conflict);
            ++finished;
        });
    }
    // The main thread has to run its event loop here, because the workers block until the app has
    // answered them; joining first would wait forever. finished counts the threads whose drive()
    // has returned, so the joins below are short.
    AssistantLink::Host::serveUntil([&] { return finished.load() == relays; });
    for (std::thread &thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    user.stop();
    ticker.stop();

    // What ran during a stall: the stretch of work that overlapped it most.
    const auto during = [&runs](qint64 at, qint64 stall) {
        // Stays when no recorded stretch overlaps the stall, for instance when the time went to
        // work outside the tool calls and the user's edits.
        QString culprit = QStringLiteral("nothing recorded");
        qint64 overlapMost = 0;
        for (const Run &run : runs) {
            const qint64 end = run.end < 0 ? at : run.end;
            // The window runs from the previous tick to the late one: for a tick at 165 ms with a
            // stall of 60 ms it starts at 165 - 60 - 5 = 100 ms. A run outside the window gives a
            // negative overlap, which can't beat the initial 0.
            const qint64 overlap = std::min(end, at) - std::max(run.start, at - stall - 5'000'000);
            if (overlap > overlapMost) {
                overlapMost = overlap;
                culprit = run.what;
            }
        }
        return culprit;
    };
    const QString culprit = during(worstAt, worstStall);
    QMap<QString, int> stallsBy;
    for (const auto &[at, stall] : longStalls)
        ++stallsBy[during(at, stall)];
    QStringList stallCounts;
    for (auto it = stallsBy.cbegin(); it != stallsBy.cend(); ++it)
        stallCounts.append(QStringLiteral("%1 during %2").arg(it.value()).arg(it.key()));

    QStringList failures;
    const auto check = [&failures](bool holds, const QString &what) {
        if (!holds)
            failures.append(what);
    };
    qint64 total = 0;
    int conflicts = 0;
    QStringList footers;
    for (const Seen &connection : seen) {
        failures += connection.faults;
        total += connection.calls;
        conflicts += connection.conflicts;
        footers += connection.footersSet;
    }

    // The user's last edits are saved; then everything is read back from the main context.
    check(host.documents->save(),
        QStringLiteral("the user's last save failed: ") + host.documents->saveFailureText());
    check(saveFailures.isEmpty(),
        QStringLiteral("the user's saves failed: ") + saveFailures.join(QStringLiteral("; ")));
    const auto byID = [main](const QString &id) -> Document * {
        // Looks the document up anew by its id, so a deleted or lost one comes back as null and
        // not as a stale pointer.
        const QList<Document *> found = main->fetchAs<Document>(
            {{}, Predicate::equal(QStringLiteral("uuid"), QUuid::fromString(id))});
        return found.value(0);
    };
    if (Document *user = byID(invoiceText)) {
        // Each line holds the last edit made to it.
        QStringList titles(userLines);
        for (const LineItem *line : user->items()) {
            // The bounds keep an unexpected index from writing outside titles; a slot left empty
            // then makes the comparison fail.
            if (line->sortIndex() >= 0 && line->sortIndex() < userLines)
                titles[line->sortIndex()] = line->title();
        }
        QStringList expected;
        for (int i = 0; i < userLines; ++i) {
            // The highest edit number up to edits that leaves remainder i when divided by 10. With
            // 37 edits, line index 3 gets 3 + 34 / 10 * 10 = 33 and index 8 gets 28. With 5 edits,
            // index 8 gives 8, which is above 5, and index 0 gives 0, so both lines keep their
            // first titles.
            const int last = i + (edits - i) / userLines * userLines;
            expected.append(last >= 1 && last <= edits ? QStringLiteral("Edit %1").arg(last)
                                                       : QStringLiteral("Line %1").arg(i + 1));
        }
        check(user->items().size() == userLines && titles == expected,
            QStringLiteral("the user's %1 edits are not all there: %2")
                .arg(edits)
                .arg(titles.join(QStringLiteral(", "))));
        // Several connections may set the footer in turn, so any one that was reported as set is
        // accepted, and an empty footer as well.
        check(user->outroText().isEmpty() ? true : footers.contains(user->outroText()),
            QStringLiteral("the user's invoice holds a footer no call set: ") + user->outroText());
    } else {
        failures.append(QStringLiteral("the user's invoice is gone"));
    }
    int drafts = 0;
    for (const Seen &connection : seen) {
        for (auto it = connection.drafts.cbegin(); it != connection.drafts.cend(); ++it) {
            Document *draft = byID(it.key());
            // Discarded ids are still among the drafts, so they are sorted out first: they must be
            // gone, while the others must hold exactly the number of lines counted by drive().
            if (connection.discarded.contains(it.key())) {
                check(!draft, QStringLiteral("a discarded draft is still there"));
                continue;
            }
            ++drafts;
            if (!draft)
                failures.append(QStringLiteral("draft %1 is missing").arg(it.key()));
            else
                check(draft->items().size() == it.value(),
                    QStringLiteral("draft %1 holds %2 lines, not %3")
                        .arg(it.key())
                        .arg(draft->items().size())
                        .arg(it.value()));
        }
    }
    // The workers are done, but the app notices closed connections through its event loop, so it
    // gets up to 5 seconds more. The deadline is worked out once, when the lambda is made.
    AssistantLink::Host::serveUntil([&, deadline = clock.elapsed() + 5000] {
        return (host.server->connectionCount() == 0 && host.assistants->connections() == 0)
            || clock.elapsed() > deadline;
    });
    check(host.server->connectionCount() == 0 && host.assistants->connections() == 0,
        QStringLiteral("connections stay open"));
    check(host.server->refused() == 0, QStringLiteral("%1 refused").arg(host.server->refused()));
    // Without an activity path the name is empty, the file can't be opened and the check fails.
    QFile activity(host.assistants->activityPath().value_or(QString()));
    check(
        activity.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(activity.readAll()).isArray(),
        QStringLiteral("the activity file does not parse"));

    std::printf("%lld requests in %.1f s (%.0f per second); %d user edits; %d drafts kept; "
                "%d calls refused for the user's unsaved edits, %lld footers set\n",
        static_cast<long long>(total), seconds, double(total) / seconds, edits, drafts, conflicts,
        static_cast<long long>(footers.size()));
    // A missed stall goal is only printed; the exit status depends on failures alone.
    std::printf("worst stall of the main thread: %.1f ms during %s; stalls over 50 ms: %zu%s   "
                "goal: none over 50 ms%s\n",
        double(worstStall) / 1e6, qPrintable(culprit), longStalls.size(),
        stallCounts.isEmpty()
            ? ""
            : qPrintable(QStringLiteral(" (") + stallCounts.join(QStringLiteral(", ")) + u')'),
        worstStall > 50'000'000 ? "   MISSED" : "");
    if (!failures.isEmpty()) {
        std::printf("NOTHING LOST: FAILED\n");
        for (const QString &failure : std::as_const(failures))
            std::printf("  %s\n", qPrintable(failure));
        return 1;
    }
    std::printf("nothing lost: every check held\n");
    return 0;
}
