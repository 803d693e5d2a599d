// The client editor of the clients screen (offscreen unless QT_QPA_PLATFORM says otherwise)
// showing a client whose note is a megabyte, one paragraph, as an import, a peer or a sync may
// bring it: the note set while the client shows, the window made narrower, another client
// selected, the client selected again (its editor made anew), and a megabyte pasted into the
// other client's notes. Each step lasts until the notes field (found by name) painted what it
// now shows; each row reports the longest stretch the main thread worked without going back to
// its event loop (its own processor time between 1 ms timer ticks), and the time until done.
// The note is words, or one run of a letter without a space (the text engine wraps such a run
// in time growing with its square). Target (not asserted): no stretch over 100 ms. A step that
// can't run fails the program.

#include "bench/support/ClientsScreen.h"
#include "bench/support/FailedRuns.h"
#include "bench/support/LoopStep.h"

#include "ui/views/clients/ClientEditor.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include "core/model/Client.h"
#include "core/store/Context.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr qsizetype noteLength = 1 << 20;

QString note(bool words)
{
    const QString unit = words ? QStringLiteral("Delivered on time, invoiced in full, paid late. ")
                               : QStringLiteral("A");
    QString text;
    text.reserve(noteLength + unit.size());
    while (text.size() < noteLength)
        text += unit;
    text.truncate(noteLength);
    return text;
}

// Remembers which widgets painted since the last clear(): a step is done once the field drew
// what it shows.
class Paints : public QObject
{
public:
    Paints() { qApp->installEventFilter(this); }
    ~Paints() override { qApp->removeEventFilter(this); }

    void clear() { m_painted.clear(); }
    [[nodiscard]] bool painted(const QWidget *widget) const
    {
        return m_painted.contains(widget);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    QSet<const QObject *> m_painted;
};

// Tall enough for the whole editor.
struct Screen : ClientsScreen
{
    Screen()
        : ClientsScreen({1100, 1400})
    {
    }

    Client *add(const QString &name)
    {
        auto *client = store.viewContext()->insertNew<Client>();
        client->setName(name);
        client->setNotes(QStringLiteral("Prefers e-mail."));
        return client;
    }

    // The notes field of the editor showing `client`, when it shows.
    [[nodiscard]] GrowingTextEdit *notesOf(const Client *client) const
    {
        const auto *editor = host.findChild<ClientEditor *>(QStringLiteral("clientEditor"));
        if (!editor || editor->client() != client || !editor->isVisible())
            return nullptr;
        return editor->findChild<GrowingTextEdit *>(QStringLiteral("notes"));
    }

    // Selects `client` and scrolls its editor to the notes, as a user does to read them.
    void showNotesOf(const Client *client)
    {
        model.setSelection({client->uuid()});
        GrowingTextEdit *field = notesOf(client);
        for (QWidget *up = field; up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(field);
                break;
            }
        }
    }
};

void BM_ClientWithALongNote(benchmark::State &state)
{
    const bool words = state.range(0) == 1;
    const QString longNote = note(words);
    for (auto _ : state) {
        Screen screen;
        Client *first = screen.add(QStringLiteral("Werkstatt Becker"));
        Client *second = screen.add(QStringLiteral("Atelier Jansen"));
        screen.store.viewContext()->processPendingChanges();
        Paints paints;
        // The step's field, when it shows `client` with `text` and painted since the step began.
        const auto shows = [&](const Client *client, const QString &text) {
            GrowingTextEdit *field = screen.notesOf(client);
            return field && field->text() == text && paints.painted(field->viewport());
        };
        const auto step = [&](const std::function<void()> &act,
                              const std::function<bool()> &done) {
            paints.clear();
            return LoopStep::measure(act, done, std::chrono::minutes(30));
        };

        const LoopStep selected
            = step([&] { screen.showNotesOf(first); },
                [&] { return shows(first, first->notes()); });
        if (!selected.finished) {
            state.SkipWithError("no client editor with a notes field named notes showed");
            return;
        }
        const LoopStep set = step(
            [&] {
                first->setNotes(longNote);
                screen.store.viewContext()->processPendingChanges();
            },
            [&] { return shows(first, longNote); });
        if (!set.finished) {
            state.SkipWithError("the notes field never showed the note set");
            return;
        }
        // The editor narrowed as its splitter's handle dragged to the right narrows it.
        GrowingTextEdit *field = screen.notesOf(first);
        auto *split = screen.host.findChild<QSplitter *>();
        if (!split || split->count() != 2) {
            state.SkipWithError("no splitter between the clients and the editor");
            return;
        }
        const int wide = field->width();
        const QList<int> sizes = split->sizes();
        const LoopStep resized = step(
            [&] { split->setSizes({sizes[0] + sizes[1] / 4, sizes[1] - sizes[1] / 4}); },
            [&] { return field->width() < wide && paints.painted(field->viewport()); });
        if (!resized.finished) {
            state.SkipWithError("the notes field never narrowed with the editor");
            return;
        }
        const LoopStep other = step([&] { screen.showNotesOf(second); },
            [&] { return shows(second, second->notes()); });
        if (!other.finished) {
            state.SkipWithError("the other client's editor never showed");
            return;
        }
        const LoopStep shown = step([&] { screen.showNotesOf(first); },
            [&] { return shows(first, longNote); });
        if (!shown.finished) {
            state.SkipWithError("the client with the long note never showed again");
            return;
        }
        // Over the whole of the other client's short note; copied before.
        QGuiApplication::clipboard()->setText(longNote);
        const LoopStep pasted = step(
            [&] {
                screen.showNotesOf(second);
                GrowingTextEdit *notes = screen.notesOf(second);
                if (!notes)
                    return;
                notes->selectAll();
                notes->paste();
            },
            [&] { return second->notes() == longNote && shows(second, longNote); });
        if (!pasted.finished) {
            state.SkipWithError("the pasted note never reached the other client");
            return;
        }
        state.counters["set_longest_ms"] = set.longestMs;
        state.counters["resize_longest_ms"] = resized.longestMs;
        state.counters["select_other_longest_ms"] = other.longestMs;
        state.counters["show_longest_ms"] = shown.longestMs;
        state.counters["paste_longest_ms"] = pasted.longestMs;
        state.counters["show_ms"] = shown.wallMs;
    }
    state.SetLabel(QByteArrayLiteral("a note of 1 MiB, ")
        + (words ? "words" : "one run of a letter") + "; target: no stretch over 100 ms");
}
BENCHMARK(BM_ClientWithALongNote)
    ->ArgName("words")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return FailedRuns::main(argc, argv);
}
