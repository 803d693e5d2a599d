// Export All Data and an import of that export as the window's model runs them, on a library of
// 50,000 documents: how long each takes, the longest stretch the main thread gives the event
// loop nothing (the window can't repaint meanwhile), counted on until the window has taken the
// new records in (a few seconds after the work, the clean-up after new records included), and
// the resident memory a few seconds after each, beside the memory before. The import goes once
// into the same library (everything is found) and once into one that holds only its business
// (everything else is added and saved). Each library is followed by what the window keeps of
// it: the other writers' changes merged as the app merges them, the invoice list and the
// search index.
// Goals (reported, not asserted): import within 10 s, no stretch over 100 ms, memory back to
// where it was.
//
//   bench_data_transfer

#include "bench/support/AppHome.h"
#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/model/DocumentKind.h"
#include "core/search/SearchIndex.h"
#include "core/store/BackgroundRead.h"
#include "core/store/Context.h"
#include "core/store/ContinuousTimer.h"
#include "core/store/Store.h"
#include "core/sync/SyncCoordinator.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/backup/FileManager.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/reports/FilePanels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

class AnsweringPanels final : public FilePanels
{
public:
    QString answer;

    // Copies: returning the member itself would move it out.
    QCoro::Task<std::optional<QString>> save(QString, QString) override { co_return copied(); }
    QCoro::Task<std::optional<QString>> open(QString, QString, QString) override
    {
        co_return copied();
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString, QString) override
    {
        co_return copied();
    }

private:
    [[nodiscard]] std::optional<QString> copied() const { return answer; }
};

class NoFileManager final : public FileManager
{
public:
    void showItem(const QString &) override { }
    void openFolder(const QString &) override { }
};

// The longest time between two turns of the event loop while it runs.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.start();
        });
    }

    void start()
    {
        m_longest = 0;
        m_since.start();
        m_tick.start();
    }

    // Counts the stretch since the last turn too: work that holds the thread to its very end
    // gives the loop no turn after it.
    double stop()
    {
        m_tick.stop();
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// What the window keeps of a library, wired as the app wires it.
class Window
{
public:
    explicit Window(Store &store)
        : m_sync(&store, std::nullopt)
        , m_documents(store.viewContext(), business(store), nullptr,
              &QDateTime::currentDateTimeUtc, DayCalendar::system(),
              std::make_unique<ContinuousTimer>())
        , m_invoices(&m_documents, DocumentKind::invoice)
        , m_search(store.viewContext())
    {
        m_sync.onRemoteChanges = [this](const RemoteChanges::Batch &batch) {
            m_documents.applyRemoteChanges(batch);
        };
        m_sync.start();
        // Read ahead as the app does at its start, and kept up to date from there.
        m_documents.prepareRows(
            DocumentListModel::kinds(DocumentKind::invoice), BackgroundRead::readerOf(store));
        m_search.buildInBackground(BackgroundRead::readerOf(store));
        (void)m_invoices.rowCount();
        while (m_search.isBuilding())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    [[nodiscard]] int invoices() const { return m_invoices.rowCount(); }

private:
    static Business *business(Store &store)
    {
        const QList<Business *> found = store.viewContext()->fetchAs<Business>({});
        if (!found.isEmpty())
            return found.first();
        auto *made = store.viewContext()->insertNew<Business>();
        store.save();
        return made;
    }

    SyncCoordinator m_sync;
    DocumentsModel m_documents;
    DocumentListModel m_invoices;
    SearchIndex m_search;
};

double memory()
{
    return AppHome::residentMegabytes(::getpid()).value_or(0);
}

// The memory once the app's own release of free pages after a second of quiet ran, as the
// window does after its work.
double settledMemory()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return memory();
}

struct Figures
{
    double ms = 0;
    double longestGapMs = 0;
    double memoryBefore = 0;
    double memoryAfter = 0;
};

// Long enough for the window to take in what the work saved: the merge of the other writer's
// records and, a second later, the clean-up they start.
constexpr int windowCatchesUpMs = 3000;

template<typename Work>
Figures timed(Work work)
{
    Figures figures;
    BackgroundRead::releaseFreePages();
    figures.memoryBefore = settledMemory();
    LoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    watch.start();
    QCoro::waitFor(work());
    figures.ms = double(clock.nsecsElapsed()) / 1e6;
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < windowCatchesUpMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    figures.longestGapMs = watch.stop();
    figures.memoryAfter = settledMemory();
    return figures;
}

void print(const char *what, const Figures &figures, const QString &message)
{
    std::printf("%-40s %8.0f ms   longest gap %6.0f ms   memory %5.0f MB before, %5.0f MB after   "
                "(%s)\n",
        what, figures.ms, figures.longestGapMs, figures.memoryBefore, figures.memoryAfter,
        message.toUtf8().constData());
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
        ? QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '))
        : QStringLiteral("?");
}

} // namespace

int main(int argc, char **argv)
{
    // The app's heaps, whose shape decides what stays resident.
    BackgroundRead::shapeHeaps();
    QCoreApplication application(argc, argv);
    std::printf("== Export All Data and import, 50,000 documents (load %s)\n",
        loadAverage().toUtf8().constData());
    std::fflush(stdout);
    const AppHome::Home home([](Context *context) { BenchLibrary::fillDocuments(context); });
    QSettings settings(home.directory.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    AnsweringPanels panels;
    NoFileManager fileManager;
    const QString file = home.directory.path() + QStringLiteral("/export.json");
    panels.answer = file;

    int listedBefore = 0;
    {
        Store library(DataModel::model(), Store::Location::directory(home.dataFolder()),
            BenchLibrary::quietStore());
        BackupsModel model(&library, home.dataFolder(), &settings, &panels, &fileManager);
        const Window window(library);
        const auto message = [&model] {
            return model.message()
                ? model.message()->title + QStringLiteral(": ") + model.message()->text
                : QStringLiteral("no message");
        };
        const Figures exported = timed([&] { return model.exportAll(); });
        print("Export All Data", exported, message());
        const Figures again = timed([&] { return model.importFile(); });
        print("Import into the same library", again, message());
        listedBefore = window.invoices();
    }

    // The window of the library that holds only its business, alone in the process.
    const AppHome::Home empty;
    QDir().mkpath(empty.dataFolder());
    Store other(DataModel::model(), Store::Location::directory(empty.dataFolder()),
        BenchLibrary::quietStore());
    BackupsModel into(&other, empty.dataFolder(), &settings, &panels, &fileManager);
    const Window otherWindow(other);
    const Figures added = timed([&] { return into.importFile(); });
    print("Import into an empty library", added,
        into.message() ? into.message()->text : QStringLiteral("no message"));
    std::printf("%-40s invoices listed: %d of %d\n", "", otherWindow.invoices(), listedBefore);
    std::printf("Load average: %s\n", loadAverage().toUtf8().constData());
    return 0;
}
