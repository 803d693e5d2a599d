// Export All Data and an import of that export as the window's model runs them, on a library of
// 50,000 documents: how long each takes, the longest stretch the main thread gives the event
// loop nothing (the window can't repaint meanwhile) and the resident memory a few seconds after
// each, beside the memory before. The import goes once into the same library (everything is
// found) and once into an empty one (everything is added and saved).
// Goals (reported, not asserted): import within 10 s, no stretch over 100 ms, memory back to
// where it was.
//
//   bench_data_transfer

#include "bench/support/AppHome.h"
#include "core/model/DataModel.h"
#include "core/store/BackgroundRead.h"
#include "core/store/Store.h"
#include "ui/models/backup/BackupsModel.h"
#include "ui/models/backup/FileManager.h"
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
    double memoryAfter = 0;
};

template<typename Work>
Figures timed(Work work)
{
    LoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    watch.start();
    QCoro::waitFor(work());
    Figures figures;
    figures.ms = double(clock.nsecsElapsed()) / 1e6;
    figures.longestGapMs = watch.stop();
    figures.memoryAfter = settledMemory();
    return figures;
}

void print(const char *what, const Figures &figures, const QString &message)
{
    std::printf("%-40s %8.0f ms   longest gap %6.0f ms   memory after %5.0f MB   (%s)\n", what,
        figures.ms, figures.longestGapMs, figures.memoryAfter, message.toUtf8().constData());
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

    Store library(DataModel::model(), Store::Location::directory(home.dataFolder()),
        BenchLibrary::quietStore());
    BackupsModel model(&library, home.dataFolder(), &settings, &panels, &fileManager);
    BackgroundRead::releaseFreePages();
    std::printf("%-40s %8s      %17s      memory before %5.0f MB\n", "", "", "", settledMemory());
    const auto message = [&model] {
        return model.message() ? model.message()->title + QStringLiteral(": ") + model.message()->text
                               : QStringLiteral("no message");
    };
    const Figures exported = timed([&] { return model.exportAll(); });
    print("Export All Data", exported, message());
    const Figures again = timed([&] { return model.importFile(); });
    print("Import into the same library", again, message());

    const AppHome::Home empty;
    QDir().mkpath(empty.dataFolder());
    Store other(DataModel::model(), Store::Location::directory(empty.dataFolder()),
        BenchLibrary::quietStore());
    BackupsModel into(&other, empty.dataFolder(), &settings, &panels, &fileManager);
    const Figures added = timed([&] { return into.importFile(); });
    print("Import into an empty library", added,
        into.message() ? into.message()->text : QStringLiteral("no message"));
    std::printf("Load average: %s\n", loadAverage().toUtf8().constData());
    return 0;
}
