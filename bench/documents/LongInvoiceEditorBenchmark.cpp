// A long invoice in its editor, in the app's window (offscreen): 3,100 lines, each with a
// 1,000-character description (about 780 printed pages). It is opened from the invoices list's
// model until its editor shows it (rows for the lines near the view), the window narrows by a
// third (as a preview opening beside the editor narrows it) and widens again, then an assistant
// adds 300 lines at a time to it (update_document with add_lines, through the app's own
// assistant host, as over the assistant link) until the editor shows them all. Apart from that, a person goes to
// the middle line (as a review finding leads there), types in its title (a field that writes as
// typed, 20 keys at 20 a second), presses Return there, which adds a line after it and puts the
// focus in it, pages down twenty times and goes to the end, and closes the document. Each step
// reports the longest stretch the main thread worked without going back to its event loop (its
// own processor time between 1 ms ticks) and the time until the step was done; opening and the
// end report the widgets in the window. Target (not asserted): no stretch over 100 ms. A step
// that can't run fails the benchmark.

#include "bench/support/AppInputs.h"
#include "bench/support/FailedRuns.h"
#include "bench/support/LoopStep.h"

#include "app/start/AppCommandTargets.h"
#include "app/start/AppEnvironment.h"
#include "app/start/DocumentScreens.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/DocumentEditor.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/main/RootView.h"

#include "core/assistant/AssistantActions.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int lineCount = 3'100;
constexpr int batchSize = 300;
constexpr int batches = 3;

QString details(int line)
{
    QString text = QStringLiteral("Line %1: ").arg(line);
    const QString words = QStringLiteral(
        "Installation, calibration and hand-over of the conveyor section with documentation. ");
    while (text.size() < 1'000)
        text += words;
    text.truncate(1'000);
    return text;
}

// The app's window as main.cpp builds it, over a fresh data folder holding the long invoice,
// saved and closed.
struct App
{
    QTemporaryDir root;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<AppCommandTargets> targets;
    std::unique_ptr<RootView> window;
    ObjectID invoice;

    App()
    {
        environment = std::make_unique<AppEnvironment>(benchAppInputs(root));
        targets = std::make_unique<AppCommandTargets>(environment.get());
        window = std::make_unique<RootView>(environment->navigator(), targets.get());
        window->resize(RootView::defaultSize);
        (void)DocumentScreens::install(*window, documents(), DocumentScreens::appSlots());
        window->show();
        invoice = makeInvoice();
    }

    ~App()
    {
        window.reset();
        targets.reset();
        environment.reset();
    }

    [[nodiscard]] DocumentsModel *documents() const { return environment->documentsModel(); }

    ObjectID makeInvoice()
    {
        Context *context = documents()->context();
        Client *client = Client::create(context, *environment->business());
        client->setName(QStringLiteral("Nordwind Logistik GmbH"));
        context->save();
        environment->navigator()->setSection(SidebarSection::invoices);
        // Made apart from the window, as another computer or an import would.
        const std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
            DocumentKind::invoice, client, context, QDateTime::currentDateTimeUtc());
        // A new document starts with one empty line: the first of them.
        LineItem *after = session->document()->sortedItems().value(0);
        for (int line = 1; line <= lineCount; ++line) {
            if (line > 1 || !after)
                after = session->addLine(after, nullptr);
            after->setTitle(QStringLiteral("Conveyor section %1").arg(line));
            after->setDetails(details(line));
            after->setQuantityThousandths(1000 * (line % 7 + 1));
            after->setUnitPriceMinorUnits(8500);
        }
        session->save();
        const ObjectID id = session->document()->objectID();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return id;
    }

    [[nodiscard]] Document *stored() const
    {
        return dynamic_cast<Document *>(documents()->context()->existingObject(invoice));
    }

    // Whether the open editor shows `count` lines, each near the view with its row; asked every
    // few milliseconds, so it reads no lines (the bench's own time counts in the stretches).
    [[nodiscard]] bool shows(qsizetype count) const
    {
        auto *editor = window->findChild<DocumentEditor *>();
        DocumentSession *session = documents()->session();
        return editor && editor->isVisible() && session && editor->session() == session
            && editor->linesSection()->lineCount() == count
            && editor->linesSection()->isComplete() && !editor->linesSection()->rows().isEmpty();
    }

    // Whether the open editor's rows show the open document's lines, in order, each named by
    // its line's place.
    [[nodiscard]] bool rowsFollowLines() const
    {
        auto *editor = window->findChild<DocumentEditor *>();
        const QList<LineRow *> rows = editor->linesSection()->rows();
        const QList<LineItem *> lines = documents()->session()->document()->linesInOrder();
        if (editor->linesSection()->lineCount() != lines.size())
            return false;
        qsizetype before = 0;
        for (const LineRow *row : rows) {
            if (row->number() <= before || row->number() > lines.size()
                || lines[row->number() - 1] != row->line())
                return false;
            before = row->number();
        }
        return true;
    }
};

// A step of the editor; before the rows came in slices, opening took many minutes.
LoopStep measure(const std::function<void()> &act, const std::function<bool()> &done)
{
    return LoopStep::measure(act, done, 10min);
}

JSON addedLines(int batch)
{
    QList<JSON> lines;
    for (int i = 1; i <= batchSize; ++i) {
        lines.append(JSON::fromPairs({
            {QStringLiteral("title"), JSON(QStringLiteral("Added %1.%2").arg(batch).arg(i))},
            {QStringLiteral("details"), JSON(details(i))},
            {QStringLiteral("quantity"), JSON(2.0)},
            {QStringLiteral("unit_price"), JSON(QStringLiteral("85.00"))},
        }));
    }
    return JSON(lines);
}

QCoro::Task<> callTool(
    AssistantActions *assistant, QString name, JSON arguments, std::optional<ToolResult> *answer)
{
    *answer = co_await assistant->call(std::move(name), std::move(arguments));
}

// Opens the invoice until every line has its row in order; none when it can't.
std::optional<LoopStep> opened(App &app, benchmark::State &state)
{
    Document *invoice = app.stored();
    if (!invoice) {
        state.SkipWithError("the invoice wasn't saved");
        return std::nullopt;
    }
    const LoopStep open = measure(
        [&] { app.documents()->open(*invoice); }, [&] { return app.shows(lineCount); });
    if (!open.finished || !app.rowsFollowLines()) {
        state.SkipWithError("the editor never showed every line in order");
        return std::nullopt;
    }
    // As it goes: a later step may take long.
    std::fprintf(stderr,
        "open: longest %.0f ms (%.0f ms by the clock), %.0f ms in all; %lld widgets in the "
        "window\n",
        open.longestMs, open.longestWallMs, open.wallMs,
        static_cast<long long>(app.window->findChildren<QWidget *>().size()));
    return open;
}

void BM_LongInvoiceInTheEditor(benchmark::State &state)
{
    for (auto _ : state) {
        App app;
        const std::optional<LoopStep> open = opened(app, state);
        if (!open)
            return;
        state.counters["open_longest_ms"] = open->longestMs;
        state.counters["open_longest_wall_ms"] = open->longestWallMs;
        state.counters["open_ms"] = open->wallMs;

        // A preview opening beside the editor takes a third of the window's width, until the
        // rows are wrapped at the new width; then the window is as wide again.
        const QSize full = app.window->size();
        const LoopStep narrowed = measure(
            [&] { app.window->resize(full.width() * 2 / 3, full.height()); },
            [&] { return app.shows(lineCount); });
        if (!narrowed.finished) {
            state.SkipWithError("the editor never showed its lines at a narrower width");
            return;
        }
        state.counters["narrow_longest_ms"] = narrowed.longestMs;
        state.counters["narrow_longest_wall_ms"] = narrowed.longestWallMs;
        std::fprintf(stderr, "narrower: longest %.0f ms (%.0f ms by the clock), %.0f ms in all\n",
            narrowed.longestMs, narrowed.longestWallMs, narrowed.wallMs);
        (void)measure([&] { app.window->resize(full); }, [&] { return app.shows(lineCount); });

        AssistantActions assistant(app.documents()->context(), app.environment->business());
        assistant.setHost(app.environment->assistantHost());
        const QString number = app.stored()->uuid().toString(QUuid::WithoutBraces);
        for (int batch = 1; batch <= batches; ++batch) {
            std::optional<ToolResult> answer;
            std::optional<QCoro::Task<>> running;
            const qsizetype expected = lineCount + qsizetype(batch) * batchSize;
            const LoopStep added = measure(
                [&] {
                    running.emplace(callTool(&assistant, QStringLiteral("update_document"),
                        JSON::fromPairs({{QStringLiteral("document"), JSON(number)},
                            {QStringLiteral("add_lines"), addedLines(batch)}}),
                        &answer));
                },
                // The answer too: a runner takes one call at a time, and the editor may show
                // the lines before the reply is made.
                [&] { return answer && (answer->isError || app.shows(expected)); });
            if (answer && answer->isError) {
                state.SkipWithError(
                    ("the assistant's call failed: " + answer->text).toStdString().c_str());
                return;
            }
            if (!added.finished || !app.rowsFollowLines()) {
                state.SkipWithError("the editor never showed the added lines in order");
                return;
            }
            const std::string name = "add" + std::to_string(batch);
            state.counters[name + "_longest_ms"] = added.longestMs;
            state.counters[name + "_ms"] = added.wallMs;
            std::fprintf(stderr, "%s: longest %.0f ms, %.0f ms in all\n", name.c_str(),
                added.longestMs, added.wallMs);
        }
    }
    state.SetLabel("3,100 lines of 1,000-character descriptions, then 3 x 300 added by an "
                   "assistant; target: no stretch over 100 ms");
}
BENCHMARK(BM_LongInvoiceInTheEditor)->Unit(benchmark::kMillisecond)->Iterations(1);

// The shown line field named `name` (as a screen reader hears it), or null.
QLineEdit *fieldNamed(const QWidget &window, const QString &name)
{
    for (QLineEdit *field : window.findChildren<QLineEdit *>()) {
        if (field->accessibleName() == name && field->isVisible())
            return field;
    }
    return nullptr;
}

// A key as a person presses it, to whatever has the keyboard focus.
void press(Qt::Key key, const QString &text)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(focused, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(focused, &up);
}

void BM_TypingInALongInvoice(benchmark::State &state)
{
    constexpr int keys = 20;
    const int middle = lineCount / 2;
    for (auto _ : state) {
        App app;
        if (!opened(app, state))
            return;
        // What the Tab chain's keeper and the painting do after the last row counts too.
        (void)LoopStep::measure([] {}, [started = QElapsedTimer()]() mutable {
            if (!started.isValid())
                started.start();
            return started.elapsed() > 500;
        });
        // The middle line, as a review finding leads there: its row is made and focused.
        QApplication::setActiveWindow(app.window.get());
        LineItem *line = app.documents()->session()->document()->linesInOrder().value(middle - 1);
        const QString middleName = QStringLiteral("Item, line %1").arg(middle);
        QLineEdit *title = nullptr;
        const LoopStep reached = LoopStep::measure([&] { app.documents()->focus(line); },
            [&] {
                title = fieldNamed(*app.window, middleName);
                return title && title->hasFocus();
            },
            1min);
        if (!reached.finished || !title) {
            state.SkipWithError("no focused field named \"Item, line N\" in the middle");
            return;
        }
        std::fprintf(stderr, "to the middle line: longest %.0f ms, %.0f ms in all\n",
            reached.longestMs, reached.wallMs);
        title->end(false);
        const QString before = title->text();
        const QString typed = before + QString(keys, u'x');

        int sent = 0;
        QTimer typist;
        typist.setInterval(50);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            if (sent < keys && QApplication::focusWidget() == title) {
                press(Qt::Key_X, QStringLiteral("x"));
                ++sent;
            }
        });
        QElapsedTimer sinceLast;
        const LoopStep typing = LoopStep::measure([&] { typist.start(); },
            [&] {
                if (sent < keys || !line || line->title() != typed)
                    return false;
                // The turns after the last key count too.
                if (!sinceLast.isValid())
                    sinceLast.start();
                return sinceLast.elapsed() > 300;
            },
            1min);
        typist.stop();
        if (!typing.finished) {
            state.SkipWithError("the typed title never reached the line");
            return;
        }
        state.counters["type_longest_ms"] = typing.longestMs;
        std::fprintf(stderr, "typing %d keys: longest %.0f ms, %.0f ms in all\n", keys,
            typing.longestMs, typing.wallMs);

        QElapsedTimer sinceAdded;
        const LoopStep added = LoopStep::measure(
            [&] { press(Qt::Key_Return, QStringLiteral("\r")); },
            [&] {
                const QWidget *focused = QApplication::focusWidget();
                if (!app.shows(lineCount + 1) || !focused
                    || focused->accessibleName() != QStringLiteral("Item, line %1").arg(middle + 1))
                    return false;
                if (!sinceAdded.isValid())
                    sinceAdded.start();
                return sinceAdded.elapsed() > 300;
            },
            1min);
        if (!added.finished || !app.rowsFollowLines()) {
            state.SkipWithError("Return in a title didn't add a focused line in its place");
            return;
        }
        state.counters["return_longest_ms"] = added.longestMs;
        std::fprintf(stderr, "Return: longest %.0f ms, %.0f ms in all\n", added.longestMs,
            added.wallMs);

        // Twenty pages down at twenty a second, then to the end, until the last line shows.
        auto *editor = app.window->findChild<DocumentEditor *>();
        QScrollBar *bar = editor->scrollArea()->verticalScrollBar();
        const QString lastName = QStringLiteral("Item, line %1").arg(lineCount + 1);
        int pages = 0;
        QTimer pager;
        pager.setInterval(50);
        QObject::connect(&pager, &QTimer::timeout, [&] {
            bar->triggerAction(
                ++pages <= 20 ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderToMaximum);
        });
        const LoopStep scrolled = LoopStep::measure([&] { pager.start(); },
            [&] {
                const QWidget *last = pages > 20 ? fieldNamed(*app.window, lastName) : nullptr;
                const QWidget *port = editor->scrollArea()->viewport();
                return last
                    && QRect(last->mapTo(port, QPoint()), last->size()).intersects(port->rect());
            },
            1min);
        pager.stop();
        if (!scrolled.finished || !app.rowsFollowLines()) {
            state.SkipWithError("scrolling to the end never showed the last line");
            return;
        }
        state.counters["scroll_longest_ms"] = scrolled.longestMs;
        std::fprintf(stderr, "20 pages down and to the end: longest %.0f ms, %.0f ms in all; "
                             "%lld widgets in the window\n",
            scrolled.longestMs, scrolled.wallMs,
            static_cast<long long>(app.window->findChildren<QWidget *>().size()));

        // Leaving the document: its editor goes with every row it holds.
        const LoopStep left = LoopStep::measure([&] { app.documents()->close(); },
            [&] { return !app.window->findChild<DocumentEditor *>(); }, 1min);
        if (!left.finished) {
            state.SkipWithError("closing the document left its editor");
            return;
        }
        state.counters["close_longest_ms"] = left.longestMs;
        std::fprintf(stderr, "close: longest %.0f ms, %.0f ms in all\n", left.longestMs,
            left.wallMs);
    }
    state.SetLabel("typing in and adding a line to a 3,100-line invoice; target: no stretch "
                   "over 100 ms");
}
BENCHMARK(BM_TypingInALongInvoice)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Its own main: a step that can't run fails the program.
int main(int argc, char **argv)
{
    return FailedRuns::main(argc, argv);
}
