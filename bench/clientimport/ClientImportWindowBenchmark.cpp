// A client import through the clients screen (offscreen), as a user makes it: the file opened
// until its preview lets Import be pressed, "First row has column names" turned off and on
// until the preview is back, Import pressed until the new clients are shown selected. Files of
// 20,000 rows and of 457,070 rows (about 52 MB, a real address-book export's size). Each row
// reports the longest stretch the main thread worked without going back to its event loop (its
// own processor time between 1 ms timer ticks, so that a busy machine doesn't count), and the
// time until the step was done. Then, over the imported library, a click on the Name column's
// title (until the rows show in the other direction, every imported client still selected) and
// an e-mail address typed into the search field a letter per 40 ms (until its one client
// shows), and another writer's change, which reads every client again (until the rows read
// show). Also New Client in a library of 20,000, and a file of 10,000 and one of 49,953
// columns opened until its sheet shows the first 200. And a start over a library of 457,070 saved
// clients: the app's own start-up work on clients, then the Clients screen opened until every
// client shows. Target (not asserted): no stretch over 100 ms.

#include "bench/support/ClientsScreen.h"
#include "bench/support/FailedRuns.h"
#include "bench/support/LoopStep.h"

#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/clients/ClientsTableModel.h"
#include "ui/views/clients/ClientImportSheet.h"
#include "ui/views/clients/ClientsView.h"
#include "ui/views/main/DialogPresenter.h"

#include "app/start/AppEnvironment.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/search/SearchIndex.h"
#include "core/store/Autosaver.h"
#include "core/store/BackgroundRead.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/values/LocalizedSort.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Company, person, e-mail, street, postal code, city, country, phone: about 107 bytes a row,
// so that the larger file stays under the import's limit of 50 MiB.
QString writeFile(const QString &folder, int rows)
{
    const QString path = folder + QStringLiteral("/clients-%1.csv").arg(rows);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("Company,Contact,Email,Street,Postal Code,City,Country,Phone\n");
    QByteArray chunk;
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        chunk += "Werkstatt " + n + ",Jana Becker " + n + ",jana" + n + "@example.com,Hauptstr. "
            + n + ",10115,Berlin,Germany,030 " + n + '\n';
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

Store::Options quiet()
{
    return ClientsScreen::quiet();
}

struct Screen : ClientsScreen
{
    Screen()
        : ClientsScreen({1100, 640})
    {
    }

    [[nodiscard]] ClientImportSheet *sheet() const
    {
        return qobject_cast<ClientImportSheet *>(presenter.current());
    }
};

// Turns the event loop until `table` shows `count` rows read (clients made by the thousand are
// read again over turns), for at most a minute.
void awaitRows(const QTableView *table, int count)
{
    const auto *rows = qobject_cast<const ClientsTableModel *>(table->model());
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (rows && (rows->reading() || table->model()->rowCount() < count)
        && !deadline.hasExpired());
}

// The table's selected rows, counted from the selection's ranges: selectedRows() looks at every
// row and column, itself a stretch of a second with 457,070 rows selected.
int selectedRowCount(const QTableView *table)
{
    int count = 0;
    for (const QItemSelectionRange &range : table->selectionModel()->selection())
        count += range.height();
    return count;
}

// The column titled `title`, or -1.
int columnTitled(const QTableView *table, const QString &title)
{
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (table->model()->headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}

// A left click on the middle of a column's title, as the mouse makes it.
void clickTitle(QTableView *table, int column)
{
    QHeaderView *header = table->horizontalHeader();
    const QPointF middle(
        header->sectionViewportPosition(column) + header->sectionSize(column) / 2.0,
        header->height() / 2.0);
    const QPointF global = header->viewport()->mapToGlobal(middle);
    QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &release);
}

// A step's figures as the run's counters `<name>_longest_ms` and `<name>_ms`.
void report(benchmark::State &state, const std::string &name, const LoopStep &step)
{
    state.counters[name + "_longest_ms"] = step.longestMs;
    state.counters[name + "_longest_wall_ms"] = step.longestWallMs;
    state.counters[name + "_ms"] = step.wallMs;
}

// Runs `act` from the event loop and turns the loop until `done`; the step's figures, or
// nothing when it never finished.
void BM_ImportThroughTheScreen(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir folder;
    const QString path = writeFile(folder.path(), rows);
    for (auto _ : state) {
        Screen screen;
        // Until the preview is there and Import can be pressed.
        const auto previewed = [&] {
            return screen.sheet() && screen.sheet()->isVisible()
                && screen.sheet()->importButton()->isEnabled();
        };
        const LoopStep open = LoopStep::measure([&] { screen.model.beginImport(path); },
            [&] { return previewed() || screen.model.importFailure().has_value(); });
        if (!open.finished || !screen.sheet()) {
            state.SkipWithError("the import sheet never opened");
            return;
        }
        if (!previewed()) {
            state.SkipWithError("the preview never let Import be pressed");
            return;
        }
        QCheckBox *headerRow = screen.sheet()->headerRowBox();
        const LoopStep toggle = LoopStep::measure(
            [&] {
                headerRow->click();
                headerRow->click();
            },
            [&] { return headerRow->isChecked() && previewed(); });
        if (!toggle.finished) {
            state.SkipWithError("the preview never came back after the toggles");
            return;
        }
        QPushButton *import = screen.sheet()->importButton();
        const LoopStep imported = LoopStep::measure([&] { import->click(); },
            [&] {
                return !screen.model.importSession()
                    && selectedRowCount(screen.view->findChild<QTableView *>()) == rows;
            });
        if (!imported.finished) {
            state.SkipWithError("the imported clients were never shown selected");
            return;
        }
        // The imported names in the other direction: the last one first.
        auto *table = screen.view->findChild<QTableView *>(QStringLiteral("clientsTable"));
        const int nameColumn = table ? columnTitled(table, QStringLiteral("Name")) : -1;
        if (nameColumn < 0) {
            state.SkipWithError("no clients table with a Name column");
            return;
        }
        const QCollator collator
            = LocalizedSort::standardCollator(QLocale(QLocale::English, QLocale::UnitedStates));
        QString last;
        for (int i = 0; i < rows; ++i) {
            const QString name = QStringLiteral("Werkstatt %1").arg(i);
            if (last.isEmpty() || collator.compare(name, last) > 0)
                last = name;
        }
        const auto shownFirst = [&](int column) {
            return table->model()->index(0, column).data().toString();
        };
        const LoopStep sorted = LoopStep::measure([&] { clickTitle(table, nameColumn); },
            [&] {
                return table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder
                    && table->model()->rowCount() == rows && shownFirst(nameColumn) == last
                    && selectedRowCount(table) == rows;
            });
        if (!sorted.finished) {
            state.SkipWithError("the rows never showed in the other direction, selected");
            return;
        }
        auto *search = screen.view->findChild<QLineEdit *>(QStringLiteral("search"));
        const int emailColumn = columnTitled(table, QStringLiteral("Email"));
        if (!search || emailColumn < 0) {
            state.SkipWithError("no search field or Email column");
            return;
        }
        const QString typed = QStringLiteral("jana12345@example.com");
        const LoopStep searched = LoopStep::measure(
            [&] {
                for (qsizetype i = 0; i < typed.size(); ++i)
                    QTimer::singleShot(std::chrono::milliseconds(40 * i), search,
                        [search, letter = typed[i]] { search->insert(QString(letter)); });
            },
            [&] {
                return search->text() == typed && table->model()->rowCount() == 1
                    && shownFirst(emailColumn) == typed;
            });
        if (!searched.finished) {
            state.SkipWithError("the searched client never showed alone");
            return;
        }
        // Another writer's change to a client, as the context reports it: every client is
        // read again (the rows of the search showing meanwhile) and put in order.
        auto *rowsModel = qobject_cast<ClientsTableModel *>(table->model());
        if (!rowsModel || !rowsModel->client(0)) {
            state.SkipWithError("the clients table shows no client's row");
            return;
        }
        const LoopStep reread = LoopStep::measure(
            [&] {
                ObjectChanges elsewhere;
                elsewhere.refreshed = {rowsModel->client(0)};
                emit screen.store.viewContext()->objectsDidChange(elsewhere);
            },
            [&] {
                return !rowsModel->reading() && table->model()->rowCount() == 1
                    && shownFirst(emailColumn) == typed;
            });
        if (!reread.finished) {
            state.SkipWithError("the clients were never read again");
            return;
        }
        report(state, "open", open);
        report(state, "header_toggle", toggle);
        report(state, "import", imported);
        report(state, "sort", sorted);
        report(state, "search", searched);
        report(state, "reread", reread);
    }
    state.SetLabel(QByteArray::number(rows) + " rows; target: no stretch over 100 ms");
}
BENCHMARK(BM_ImportThroughTheScreen)
    ->Arg(20'000)
    ->Arg(457'070)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same import in a library on disk, with the app's quick-open index (built on its thread
// first) and autosaver (600 ms) wired to the main context as the app's start wires them: the
// file opened until Import can be pressed; Import pressed until the last step is done (the
// steps), then until the new clients show selected, the autosaver has nothing left to save and
// the index holds every new client (the end). Then the same file imported again over a fresh
// library and cancelled once a sixth of it is in, until the autosaver and the index have taken
// the clients back out. Between the two, the file opened again over the library it made, its
// clients read beside it. Each reports the main thread's longest stretch; a step that can't run
// fails the program.
struct AppLibrary
{
    QTemporaryDir folder;
    std::unique_ptr<Store> store;
    Business *business = nullptr;
    std::unique_ptr<ClientsModel> model;
    std::unique_ptr<Autosaver> autosaver;
    std::unique_ptr<SearchIndex> index;
    QWidget host;
    DialogPresenter presenter {&host};
    ClientsView *view = nullptr;

    // False when the library or its index couldn't be made.
    bool open()
    {
        store = std::make_unique<Store>(
            DataModel::model(), Store::Location::directory(folder.path()), quiet());
        business = store->viewContext()->insertNew<Business>();
        business->setCountryCode(QStringLiteral("DE"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        store->save();
        model = std::make_unique<ClientsModel>(
            store->viewContext(), business, QLocale(QLocale::English, QLocale::UnitedStates));
        autosaver = std::make_unique<Autosaver>(
            store.get(), std::chrono::milliseconds(AppEnvironment::autosaveDelayMs));
        index = std::make_unique<SearchIndex>(store->viewContext());
        index->buildInBackground(BackgroundRead::readerOf(*store));
        const QDeadlineTimer deadline(std::chrono::minutes(1));
        while (index->isBuilding() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (index->isBuilding())
            return false;
        host.resize(1100, 640);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ClientsView(model.get(), &presenter);
        layout->addWidget(view);
        host.show();
        return true;
    }

    [[nodiscard]] ClientImportSheet *sheet() const
    {
        return qobject_cast<ClientImportSheet *>(presenter.current());
    }
    [[nodiscard]] bool previewed() const
    {
        return sheet() && sheet()->isVisible() && sheet()->importButton()->isEnabled();
    }
    // The clients in the file, saved ones only.
    [[nodiscard]] qint64 storedClients() const
    {
        FetchRequest request {QString::fromLatin1(Client::entityName)};
        request.includesPendingChanges = false;
        return store->viewContext()->count(request);
    }
    // Nothing waits to be saved or to reach the index.
    [[nodiscard]] bool settled() const
    {
        return !autosaver->isPending() && !store->viewContext()->hasChanges()
            && index->isUpToDate();
    }
};

void BM_ImportAsTheAppWiresIt(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir folder;
    const QString path = writeFile(folder.path(), rows);
    for (auto _ : state) {
        auto library = std::make_unique<AppLibrary>();
        if (!library->open()) {
            state.SkipWithError("the library or its index couldn't be made");
            return;
        }
        const LoopStep open = LoopStep::measure([&] { library->model->beginImport(path); },
            [&] { return library->previewed() || library->model->importFailure().has_value(); });
        if (!open.finished || !library->previewed()) {
            state.SkipWithError("the import sheet never let Import be pressed");
            return;
        }
        QTableView *table = library->view->findChild<QTableView *>(QStringLiteral("clientsTable"));
        const LoopStep steps = LoopStep::measure([&] { library->sheet()->importButton()->click(); },
            [&] { return library->model->importProgress().value_or(1.0) >= 1.0; });
        if (!steps.finished) {
            state.SkipWithError("the import's steps never ended");
            return;
        }
        const LoopStep end = LoopStep::measure([] {},
            [&] {
                return !library->model->importSession() && table
                    && selectedRowCount(table) == rows && library->settled()
                    && library->index->size() == rows;
            });
        if (!end.finished || library->storedClients() != rows) {
            state.SkipWithError("the import never ended saved, shown and in the index");
            return;
        }
        // The same file again over the library it made: every row a duplicate of a client
        // read beside the file.
        const auto duplicatesShown = [&] {
            return library->sheet() && library->sheet()->isVisible()
                && library->model->importSession()
                && !library->model->importSession()->isPlanning();
        };
        const LoopStep again = LoopStep::measure([&] { library->model->beginImport(path); },
            [&] { return duplicatesShown() || library->model->importFailure().has_value(); },
            std::chrono::minutes(5));
        if (!again.finished || !duplicatesShown()
            || library->model->importSession()->duplicateCount() != rows) {
            state.SkipWithError("the file opened again never showed its rows as duplicates");
            return;
        }
        library->sheet()->cancelButton()->click();
        report(state, "open", open);
        report(state, "steps", steps);
        report(state, "end", end);
        report(state, "open_again", again);

        library = std::make_unique<AppLibrary>();
        if (!library->open()) {
            state.SkipWithError("the second library or its index couldn't be made");
            return;
        }
        const LoopStep reopen = LoopStep::measure([&] { library->model->beginImport(path); },
            [&] { return library->previewed(); });
        if (!reopen.finished) {
            state.SkipWithError("the second import sheet never let Import be pressed");
            return;
        }
        const LoopStep started = LoopStep::measure([&] { library->sheet()->importButton()->click(); },
            [&] { return library->model->importProgress().value_or(0) >= 1.0 / 6; });
        if (!started.finished) {
            state.SkipWithError("the import to cancel never came a sixth of the way");
            return;
        }
        const LoopStep cancel = LoopStep::measure([&] { library->sheet()->cancelButton()->click(); },
            [&] {
                return !library->model->importSession() && !library->model->holdsRows()
                    && library->settled() && library->index->size() == 0;
            });
        if (!cancel.finished || library->storedClients() != 0) {
            state.SkipWithError("the cancelled import's clients never all went");
            return;
        }
        report(state, "cancel", cancel);
    }
    state.SetLabel(QByteArray::number(rows)
        + " rows, on disk, with the index and autosaver; target: no stretch over 100 ms");
}
BENCHMARK(BM_ImportAsTheAppWiresIt)
    ->Arg(20'000)
    ->Arg(457'070)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A library of 457,070 saved clients (a large import's size) started as the app starts it: the
// store opened with its business; the clients model made and the blank clients left from the
// last run removed; then the Clients screen opened as its screen maker makes it, until the
// clients table (found by name) shows every client. Reports the main thread's longest stretch
// of each, the time until the first rows show and until the reading is done.
void BM_StartWithALargeLibrary(benchmark::State &state)
{
    const int clients = int(state.range(0));
    QTemporaryDir folder;
    {
        Store store {DataModel::model(), Store::Location::directory(folder.path()), quiet()};
        Context *context = store.viewContext();
        auto *business = context->insertNew<Business>();
        business->setCountryCode(QStringLiteral("DE"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        for (int i = 0; i < clients; ++i) {
            auto *client = context->insertNew<Client>();
            client->setName(QStringLiteral("Werkstatt %1").arg(i));
            client->setEmail(QStringLiteral("jana%1@example.com").arg(i));
            client->setCity(QStringLiteral("Berlin"));
            client->setCountryCode(QStringLiteral("DE"));
        }
        store.save();
    }
    for (auto _ : state) {
        std::unique_ptr<Store> store;
        Business *business = nullptr;
        const LoopStep opened = LoopStep::measure(
            [&] {
                store = std::make_unique<Store>(
                    DataModel::model(), Store::Location::directory(folder.path()), quiet());
                FetchRequest request {QString::fromLatin1(Business::entityName)};
                request.fetchLimit = 1;
                const QList<Record *> found = store->viewContext()->fetch(request);
                business = found.isEmpty() ? nullptr : static_cast<Business *>(found.first());
            },
            [&] { return store != nullptr; }, std::chrono::minutes(5));
        if (!opened.finished || !business) {
            state.SkipWithError("the library never opened with its business");
            return;
        }
        // What the app's start does with the clients: the model made, blank clients removed.
        std::unique_ptr<ClientsModel> model;
        const LoopStep started = LoopStep::measure(
            [&] {
                model = std::make_unique<ClientsModel>(
                    store->viewContext(), business, QLocale(QLocale::English, QLocale::UnitedStates));
                model->removeBlankClients();
            },
            [&] { return model != nullptr; }, std::chrono::minutes(5));
        if (!started.finished) {
            state.SkipWithError("the clients model was never made");
            return;
        }
        QWidget host;
        host.resize(1100, 640);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        DialogPresenter presenter {&host};
        host.show();
        QCoreApplication::processEvents();
        QTableView *table = nullptr;
        ClientsTableModel *rows = nullptr;
        QElapsedTimer clock;
        std::optional<double> firstRowsMs;
        bool made = false;
        const LoopStep shown = LoopStep::measure(
            [&] {
                clock.start();
                layout->addWidget(new ClientsView(model.get(), &presenter));
                made = true;
            },
            [&] {
                if (!made)
                    return false;
                if (!table) {
                    table = host.findChild<QTableView *>(QStringLiteral("clientsTable"));
                    rows = table ? qobject_cast<ClientsTableModel *>(table->model()) : nullptr;
                }
                // Made at once with the screen: without it the step can't run.
                if (!table || !rows)
                    return true;
                if (!table->isVisible())
                    return false;
                if (!firstRowsMs && table->model()->rowCount() > 0)
                    firstRowsMs = double(clock.nsecsElapsed()) / 1e6;
                return !rows->reading() && table->model()->rowCount() == clients;
            },
            std::chrono::minutes(5));
        if (!table || !rows) {
            state.SkipWithError("no clients table named clientsTable");
            return;
        }
        if (!shown.finished) {
            state.SkipWithError("the clients table never showed every client");
            return;
        }
        state.counters["store_longest_ms"] = opened.longestMs;
        state.counters["clients_start_longest_ms"] = started.longestMs;
        state.counters["screen_longest_ms"] = shown.longestMs;
        state.counters["first_rows_ms"] = firstRowsMs.value_or(-1);
        state.counters["all_rows_ms"] = shown.wallMs;
    }
    state.SetLabel(QByteArray::number(clients) + " clients; target: no stretch over 100 ms");
}
BENCHMARK(BM_StartWithALargeLibrary)
    ->Arg(457'070)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// New Client with 20,000 clients in the library: the new row is found and selected.
void BM_NewClientInABigLibrary(benchmark::State &state)
{
    constexpr int stored = 20'000;
    Screen screen;
    for (int i = 0; i < stored; ++i) {
        auto *client = screen.store.viewContext()->insertNew<Client>();
        client->setName(QStringLiteral("Werkstatt Nummer %1").arg(i));
    }
    screen.store.viewContext()->save();
    screen.store.viewContext()->processPendingChanges();
    awaitRows(screen.view->findChild<QTableView *>(), stored);
    for (auto _ : state) {
        const LoopStep made = LoopStep::measure([&] { screen.model.newClient(); },
            [&] {
                return screen.model.selection().size() == 1
                    && screen.view->findChild<QTableView *>()->selectionModel()->selectedRows().size()
                    == 1;
            });
        if (!made.finished) {
            state.SkipWithError("the new client was never shown selected");
            return;
        }
        state.counters["longest_ms"] = made.longestMs;
        state.counters["shown_ms"] = made.wallMs;
    }
    state.SetLabel("20,000 clients stored; target: no stretch over 100 ms");
}
BENCHMARK(BM_NewClientInABigLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

// A file of one row and 10,000 or 49,953 columns opened until the sheet shows the entries of
// the first 200 columns.
void BM_ManyColumns(benchmark::State &state)
{
    const auto columns = int(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("columns.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the file couldn't be written");
            return;
        }
        QByteArray headings = "Name,Email";
        QByteArray cells = "Acme,a@acme.test";
        for (int column = 3; column <= columns; ++column) {
            headings += ",Extra " + QByteArray::number(column);
            cells += ",x";
        }
        file.write(headings + '\n' + cells + '\n');
    }
    for (auto _ : state) {
        Screen screen;
        const LoopStep open = LoopStep::measure([&] { screen.model.beginImport(path); },
            [&] {
                return (screen.sheet() && screen.sheet()->isVisible()
                           && screen.sheet()->fieldMenus().size()
                               == ClientImportSession::maximumColumns)
                    || screen.model.importFailure().has_value();
            });
        if (!open.finished || !screen.sheet()) {
            state.SkipWithError("the sheet never showed its 200 columns");
            return;
        }
        report(state, "open", open);
    }
    state.SetLabel(QByteArray::number(columns) + " columns; target: no stretch over 100 ms");
}
BENCHMARK(BM_ManyColumns)->Arg(10'000)->Arg(49'953)->Unit(benchmark::kMillisecond)->Iterations(1);

// The clients table taking the focus with every other one of 20,000 clients selected: about
// 10,000 separate runs of rows, the focus frame put on the first.
void BM_FocusOnScatteredSelection(benchmark::State &state)
{
    constexpr int stored = 20'000;
    Screen screen;
    QSet<QUuid> everyOther;
    for (int i = 0; i < stored; ++i) {
        auto *client = screen.store.viewContext()->insertNew<Client>();
        client->setName(QStringLiteral("Werkstatt Nummer %1").arg(i, 5, 10, QChar(u'0')));
        if (i % 2 == 0)
            everyOther.insert(client->uuid());
    }
    screen.store.viewContext()->save();
    screen.store.viewContext()->processPendingChanges();
    auto *table = screen.view->findChild<QTableView *>();
    awaitRows(table, stored);
    QApplication::setActiveWindow(&screen.host);
    screen.model.setSelection(everyOther);
    QCoreApplication::processEvents();
    if (table->selectionModel()->selection().size() < stored / 4) {
        state.SkipWithError("the scattered selection isn't shown");
        return;
    }
    for (auto _ : state) {
        screen.host.setFocus();
        const LoopStep focused = LoopStep::measure([&] { table->setFocus(); },
            [&] {
                return table->hasFocus()
                    && table->selectionModel()->isRowSelected(table->currentIndex().row(), {});
            });
        if (!focused.finished) {
            state.SkipWithError("the table never took the focus on its first selected row");
            return;
        }
        state.counters["longest_ms"] = focused.longestMs;
        state.counters["focused_ms"] = focused.wallMs;
    }
    state.SetLabel(QByteArray::number(table->selectionModel()->selection().size())
        + " separate runs of selected rows; target: no stretch over 100 ms");
}
BENCHMARK(BM_FocusOnScatteredSelection)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return FailedRuns::main(argc, argv);
}
