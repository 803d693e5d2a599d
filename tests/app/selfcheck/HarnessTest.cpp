/*
 * Tests the self-check harness against a live Qt application: waiting on conditions, recording
 * checks family by family, writing the JSON report, and finding menus, windows and scroll areas.
 * The recorded checks and the screenshots folder are state kept inside SelfCheck, not in the
 * fixture, so tests that record something read it back through SelfCheck::checks(). Coroutines are
 * driven to their end by QCoro::waitFor, which runs an event loop meanwhile. Window tests wait
 * until their window is exposed before they ask SelfCheck about it.
 */
#include "app/selfcheck/SelfCheck.h"
#include "core/values/JSON.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace {

using namespace std::chrono_literals;

// Clears on both sides of a test: the constructor guards against checks left by whatever ran
// earlier in the process, the destructor leaves none behind for what follows.
class Harness : public ::testing::Test
{
protected:
    Harness() { SelfCheck::clearChecks(); }
    ~Harness() override
    {
        SelfCheck::clearChecks();
        // A test may have pointed this at a temporary folder that is gone by now. The empty name
        // switches pictures off again.
        SelfCheck::setScreenshotsFolder({});
    }
};

TEST_F(Harness, a_condition_that_holds_answers_at_once_without_sleeping)
{
    int evaluations = 0;

    // The task is kept in a variable instead of being awaited, so that its state can be looked at
    // before any event loop has run.
    QCoro::Task<bool> waiting = SelfCheck::waitUntil([&evaluations] {
        ++evaluations;
        return true;
    });

    // Nothing ran the event loop: the answer came before any sleep.
    ASSERT_TRUE(waiting.isReady());
    // The task has already finished, so this only hands over its result; the count of 1 below
    // shows that the condition isn't looked at again.
    EXPECT_TRUE(QCoro::waitFor(std::move(waiting)));
    EXPECT_EQ(evaluations, 1);
}

// How late the answer comes is the machine's business: a busy one polls less often, never more.
TEST_F(Harness, a_condition_that_never_holds_answers_false_once_the_timeout_has_passed)
{
    int evaluations = 0;
    bool timerFired = false;
    // Due well inside the 300 ms wait. It can fire only if the wait keeps the event loop turning;
    // a blocking sleep would leave timerFired false.
    QTimer::singleShot(100, [&timerFired] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();

    const bool held = QCoro::waitFor(SelfCheck::waitUntil(
        [&evaluations] {
            ++evaluations;
            return false;
        },
        300ms));

    EXPECT_FALSE(held);
    EXPECT_TRUE(timerFired);
    EXPECT_GE(clock.elapsed(), 300);
    // The first look, then at least the last one after the time-out; at most one per poll.
    EXPECT_GE(evaluations, 2);
    // Eight looks have seven gaps, so 300 ms allows one about every 43 ms. Polling every 20 ms
    // would give around 16 looks and fail here.
    EXPECT_LE(evaluations, 8);
}

// The condition is looked at before the time-out counts, so even 0 ms gives it one chance; that
// first look is also the last.
TEST_F(Harness, a_zero_timeout_evaluates_once)
{
    int evaluations = 0;

    const bool held = QCoro::waitFor(SelfCheck::waitUntil(
        [&evaluations] {
            ++evaluations;
            return false;
        },
        0ms));

    EXPECT_FALSE(held);
    EXPECT_EQ(evaluations, 1);
}

TEST_F(Harness, report_sorts_keys_escapes_slashes_and_keeps_empty_details)
{
    SelfCheck::setCurrentFamily(QStringLiteral("reports"));
    SelfCheck::check(
        QStringLiteral("Go › Reports shows Reports"), true, QStringLiteral("title \"Reports\""));
    // A check takes the family that is current when it is recorded, so this changes only the two
    // checks after it; the one above stays in "reports".
    SelfCheck::setCurrentFamily(QStringLiteral("lock"));
    SelfCheck::check(QStringLiteral("⌘ and → are kept"), false, QString());
    SelfCheck::check(
        QStringLiteral("a path"), true, QStringLiteral("/tmp/a.selfcheck-1/Library.sqlite"));

    const QByteArray bytes = SelfCheck::report(
        SelfCheck::checks(), QStringLiteral("/tmp/a"), {QStringLiteral("sync")});

    EXPECT_EQ(bytes,
        QByteArray("{\n"
                   "  \"checks\" : [\n"
                   "    {\n"
                   "      \"detail\" : \"title \\\"Reports\\\"\",\n"
                   "      \"family\" : \"reports\",\n"
                   "      \"name\" : \"Go \xe2\x80\xba Reports shows Reports\",\n"
                   "      \"passed\" : true\n"
                   "    },\n"
                   "    {\n"
                   "      \"detail\" : \"\",\n"
                   "      \"family\" : \"lock\",\n"
                   "      \"name\" : \"\xe2\x8c\x98 and \xe2\x86\x92 are kept\",\n"
                   "      \"passed\" : false\n"
                   "    },\n"
                   "    {\n"
                   "      \"detail\" : \"\\/tmp\\/a.selfcheck-1\\/Library.sqlite\",\n"
                   "      \"family\" : \"lock\",\n"
                   "      \"name\" : \"a path\",\n"
                   "      \"passed\" : true\n"
                   "    }\n"
                   "  ],\n"
                   "  \"dataDirectory\" : \"\\/tmp\\/a\",\n"
                   "  \"passed\" : false,\n"
                   "  \"skipped\" : [\n"
                   "    \"sync\"\n"
                   "  ]\n"
                   "}"));
}

TEST_F(Harness, a_run_passes_only_with_checks_that_all_passed_and_no_family_left_out)
{
    const QList<SelfCheck::Check> good {{QStringLiteral("a"), true, {}}};
    // An empty list is a failure: a run that checked nothing has proved nothing. The report has to
    // give the same verdict as passed().
    EXPECT_FALSE(SelfCheck::passed({}));
    EXPECT_TRUE(SelfCheck::report({}, {}).contains("\"passed\" : false,"));
    EXPECT_TRUE(SelfCheck::passed(good));
    EXPECT_FALSE(
        SelfCheck::passed({{QStringLiteral("a"), true, {}}, {QStringLiteral("b"), false, {}}}));
    EXPECT_FALSE(SelfCheck::passed(good, {QStringLiteral("sync")}));
}

// A limited run names every family it leaves out, in run order; an unlimited one none.
TEST_F(Harness, the_families_left_out_are_all_the_others)
{
    QStringList all;
    for (const SelfCheck::Family &family : SelfCheck::families())
        all.append(family.id);

    // No value means no limit, so nothing is left out. An empty list, two lines down, is a limit
    // that admits no family, so all of them are left out.
    EXPECT_EQ(SelfCheck::skippedFamilies(std::nullopt), QStringList());
    EXPECT_EQ(SelfCheck::skippedFamilies(all), QStringList());
    EXPECT_EQ(SelfCheck::skippedFamilies(QStringList()), all);
    QStringList others = all;
    others.removeAll(QStringLiteral("lock"));
    // A name that belongs to no family is passed over: it neither shows up among the skipped ones
    // nor changes their order.
    EXPECT_EQ(SelfCheck::skippedFamilies(
                  QStringList {QStringLiteral("lock"), QStringLiteral("no such family")}),
        others);
}

// However a family ends, every check it declared is in the list; a check it records without
// declaring it can't pass.
TEST_F(Harness, a_family_records_every_declared_check_however_it_ends)
{
    using SelfCheck::Check;
    using SelfCheck::Subjects;
    const QString family = QStringLiteral("fake");
    // Builds the failed check a case expects. The text goes through fromUtf8 because some details
    // contain curly quotes.
    const auto failed = [&family](const char *name, const char *detail) {
        return Check {QString::fromUtf8(name), false, QString::fromUtf8(detail), family};
    };
    const Check first {QStringLiteral("first"), true, QStringLiteral("seen"), family};
    // Each case pairs a family's coroutine with the exact list it must leave behind, order
    // included. The lambdas capture nothing, so no coroutine depends on a closure staying alive
    // while it is suspended.
    const struct
    {
        const char *name;
        std::function<QCoro::Task<>(const Subjects &)> run;
        QList<Check> recorded;
    } cases[] {
        {"to its end",
            [](const Subjects &) -> QCoro::Task<> {
                SelfCheck::declare({QStringLiteral("first"), QStringLiteral("second")});
                // Recorded in the opposite order to the declaration: the list follows the order of
                // recording, not of declaring.
                SelfCheck::check(QStringLiteral("second"), true, QStringLiteral("seen"));
                SelfCheck::check(QStringLiteral("first"), true, QStringLiteral("seen"));
                co_return;
            },
            {{QStringLiteral("second"), true, QStringLiteral("seen"), family}, first}},
        {"early, after a missing precondition",
            [](const Subjects &) -> QCoro::Task<> {
                SelfCheck::declare(
                    {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
                SelfCheck::check(QStringLiteral("first"), true, QStringLiteral("seen"));
                // Not declared, but failed, so it keeps its own detail "none". Its name then
                // becomes the reason given for "second" and "third", while "first" was recorded
                // and isn't repeated.
                SelfCheck::check(QStringLiteral("there's a client"), false, QStringLiteral("none"));
                co_return;
            },
            {first, failed("there's a client", "none"),
                failed("second", "not reached: “there's a client” failed"),
                failed("third", "not reached: “there's a client” failed")}},
        {"early, with nothing failed",
            [](const Subjects &) -> QCoro::Task<> {
                SelfCheck::declare({QStringLiteral("first"), QStringLiteral("second")});
                SelfCheck::check(QStringLiteral("first"), true, QStringLiteral("seen"));
                // There is no failure to blame here, so the reason for "second" is only that the
                // family ended before it.
                co_return;
            },
            {first, failed("second", "not reached: the fake checks ended before it")}},
        {"by an exception",
            [](const Subjects &) -> QCoro::Task<> {
                SelfCheck::declare({QStringLiteral("first"), QStringLiteral("second")});
                SelfCheck::check(QStringLiteral("first"), true, QStringLiteral("seen"));
                // Suspends first, so the exception is thrown after the event loop has resumed the
                // coroutine, not during the call that started it. It becomes a failed check of its
                // own, placed before the unreached ones.
                co_await SelfCheck::sleep(1ms);
                throw std::runtime_error("the disk is gone");
            },
            {first, failed("the fake checks run to their end", "the disk is gone"),
                failed("second", "not reached: the disk is gone")}},
        {"with a check it didn't declare",
            [](const Subjects &) -> QCoro::Task<> {
                SelfCheck::declare({QStringLiteral("first")});
                SelfCheck::check(QStringLiteral("first"), true, QStringLiteral("seen"));
                // Recorded as passed, yet expected as failed: the verdict is turned round and what
                // it saw is kept after "saw:".
                SelfCheck::check(QStringLiteral("stray"), true, QStringLiteral("seen"));
                co_return;
            },
            {first, failed("stray", "not declared by the fake checks; saw: seen")}},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.name);
        // The fixture clears once per test, but all cases share this test, so each has to start
        // from an empty list itself.
        SelfCheck::clearChecks();
        // The temporary Subjects is passed by reference and lives until the end of this statement,
        // so waitFor has to finish the coroutine within it.
        QCoro::waitFor(SelfCheck::runFamily({family, one.run}, Subjects {}));
        EXPECT_EQ(SelfCheck::checks(), one.recorded);
        // The rule ends with the family: the harness's own checks need no declaration.
        SelfCheck::check(QStringLiteral("after"), true, {});
        EXPECT_TRUE(SelfCheck::checks().last().passed);
    }
}

// Stopped from outside, the run's report still names the checks the family hadn't reached,
// before the stop itself.
TEST_F(Harness, a_stop_during_a_family_reports_what_it_had_not_reached)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.json"));
    // Sets up by hand the state of a family caught halfway: two checks declared, one recorded, and
    // no coroutine running.
    SelfCheck::beginFamily(QStringLiteral("fake"));
    SelfCheck::declare({QStringLiteral("first"), QStringLiteral("second")});
    SelfCheck::check(QStringLiteral("first"), true, {});

    SelfCheck::stop(path, Scene {});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<JSON> report = JSON::tryParsing(file.readAll());
    ASSERT_TRUE(report);
    QStringList seen;
    // Joins name and detail as "name|detail". A value of the wrong type reads as empty, so it
    // shows up as a mismatch below.
    for (const JSON &check : (*report)[QStringLiteral("checks")]->array().value_or(JSON::Array()))
        seen.append(check[QStringLiteral("name")]->string().value_or(QString()) + u'|'
            + check[QStringLiteral("detail")]->string().value_or(QString()));
    EXPECT_EQ(seen,
        (QStringList {QStringLiteral("first|"),
            QStringLiteral("second|not reached: the run was stopped"),
            SelfCheck::unfinishedCheckName() + QStringLiteral("|stopped during the fake checks")}));
}

TEST_F(Harness, expectations_record_what_they_saw)
{
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(QStringLiteral("t%1").arg(i));

    SelfCheck::expectContains({}, QStringLiteral("Germany"), QStringLiteral("empty"));
    SelfCheck::expectContains(fifty, QStringLiteral("Germany"), QStringLiteral("fifty"));
    SelfCheck::expectContains(fifty, QStringLiteral("t4"), QStringLiteral("found"));
    SelfCheck::expectLacks(fifty, QStringLiteral("IBAN"), QStringLiteral("lacks"));
    SelfCheck::expectLacks(fifty, QStringLiteral("t49"), QStringLiteral("shown"));
    // Every text contains the empty string, so a search for nothing has to fail instead of
    // counting as found.
    SelfCheck::expectContains(fifty, QString(), QStringLiteral("nothing sought"));

    const QList<SelfCheck::Check> &checks = SelfCheck::checks();
    ASSERT_EQ(checks.size(), 6);
    // The expected checks leave the family out, so these comparisons also need the current family
    // to be empty.
    EXPECT_EQ(checks[0],
        (SelfCheck::Check {
            QStringLiteral("empty"), false, QStringLiteral("\"Germany\" not among 0 texts: ")}));
    EXPECT_FALSE(checks[1].passed);
    EXPECT_TRUE(
        checks[1].detail.startsWith(QStringLiteral("\"Germany\" not among 50 texts: t0 | t1 | ")));
    // The detail stops after 40 texts, t0 to t39, though the count in front still says 50.
    EXPECT_TRUE(checks[1].detail.endsWith(QStringLiteral(" | t39")));
    EXPECT_EQ(checks[2], (SelfCheck::Check {QStringLiteral("found"), true, QString()}));
    // expectLacks writes the same detail whether it passes or fails, so the text means something
    // only together with the passed flag.
    EXPECT_EQ(checks[3],
        (SelfCheck::Check {QStringLiteral("lacks"), true, QStringLiteral("\"IBAN\" is shown")}));
    EXPECT_EQ(checks[4],
        (SelfCheck::Check {QStringLiteral("shown"), false, QStringLiteral("\"t49\" is shown")}));
    EXPECT_EQ(checks[5],
        (SelfCheck::Check {
            QStringLiteral("nothing sought"), false, QStringLiteral("nothing to look for")}));
}

TEST_F(Harness, menu_items_are_found_by_title_and_misses_are_recorded)
{
    QMainWindow window;
    QMenu *go = window.menuBar()->addMenu(QStringLiteral("&Go"));
    go->addAction(QStringLiteral("Quick Open…"));
    go->addSeparator();
    go->addAction(QStringLiteral("&Overview"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::optional<SelfCheck::MenuItem> found
        = SelfCheck::menuItem(QStringLiteral("Overview"), QStringLiteral("Go"));
    // Has to come before the two misses: finding an item records nothing, while each miss adds a
    // failed check.
    EXPECT_TRUE(SelfCheck::checks().isEmpty());
    const std::optional<SelfCheck::MenuItem> missingItem
        = SelfCheck::menuItem(QStringLiteral("Time"), QStringLiteral("Go"));
    const std::optional<SelfCheck::MenuItem> missingMenu
        = SelfCheck::menuItem(QStringLiteral("New Invoice"), QStringLiteral("File"));

    ASSERT_TRUE(found);
    EXPECT_EQ(found->menu, go);
    // The index counts the separator: "Quick Open…" is 0, the separator 1, "Overview" 2.
    EXPECT_EQ(found->index, 2);
    EXPECT_FALSE(missingItem);
    EXPECT_FALSE(missingMenu);
    // A missing item's detail lists the titles the menu does have, without separators or "&"
    // marks. A missing menu has no titles to list.
    EXPECT_EQ(SelfCheck::checks(),
        (QList<SelfCheck::Check> {
            {QStringLiteral("Go › Time exists"), false, QStringLiteral("Quick Open…, Overview")},
            {QStringLiteral("the File menu exists"), false, QString()}}));
}

TEST_F(Harness, scrolling_down_moves_only_forms_more_than_200_pixels_taller_than_their_view)
{
    QWidget window;
    window.resize(300, 400);
    auto *shortForm = new QScrollArea(&window);
    auto *longForm = new QScrollArea(&window);
    for (QScrollArea *area : {shortForm, longForm}) {
        area->setFixedSize(300, 200);
        area->setFrameShape(QFrame::NoFrame);
        // The content keeps its own fixed size instead of being fitted to the view, so its extra
        // height becomes the scroll range.
        area->setWidgetResizable(false);
    }
    longForm->move(0, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Measured once the window is up, so the contents overshoot the real view by 150 and 250
    // pixels, one on each side of the 200 limit.
    const int visible = shortForm->viewport()->height();
    auto *shortContent = new QLabel(QStringLiteral("short"));
    shortContent->setFixedSize(200, visible + 150);
    shortForm->setWidget(shortContent);
    auto *longContent = new QLabel(QStringLiteral("long"));
    longContent->setFixedSize(200, visible + 250);
    longForm->setWidget(longContent);
    QCoreApplication::processEvents();

    SelfCheck::scrollToBottom(&window);

    EXPECT_EQ(shortForm->verticalScrollBar()->value(), 0);
    EXPECT_EQ(longForm->verticalScrollBar()->value(), longForm->verticalScrollBar()->maximum());
    // The line above would also hold if both values were 0; this one proves that the long form
    // really moved.
    EXPECT_GT(longForm->verticalScrollBar()->value(), 200);
}

TEST_F(Harness, windows_are_told_apart_as_main_window_sheet_popup_and_settings)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Overview"));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget settings(nullptr, Qt::Window);
    settings.setWindowTitle(QStringLiteral("General"));
    // A decoy: it is visible and has the main window's title, yet must be taken neither for a main
    // window nor for the settings.
    QWidget overviewNamed(nullptr, Qt::Window);
    overviewNamed.setWindowTitle(QStringLiteral("Overview"));
    overviewNamed.show();

    // Asked while the settings window exists but is hidden, which has to count as closed. These
    // answers are kept in variables because the windows shown next would change them.
    QWidget *const closedSettings = SelfCheck::settingsWindow();
    settings.show();
    QWidget *const openSettings = SelfCheck::settingsWindow();
    QWidget *const noSheet = SelfCheck::sheet(&main);
    auto *dialog = new QDialog(&main);
    // open() and popup() return at once, unlike exec(), so the test goes on with both on screen.
    // The dialog is a child of the main window, which deletes it.
    dialog->open();
    QMenu popup;
    popup.addAction(QStringLiteral("Open"));
    popup.popup(QPoint(10, 10));

    EXPECT_EQ(SelfCheck::mainWindow(), &main);
    EXPECT_EQ(SelfCheck::mainWindows().size(), 1);
    EXPECT_EQ(closedSettings, nullptr);
    EXPECT_EQ(openSettings, &settings);
    EXPECT_EQ(noSheet, nullptr);
    EXPECT_EQ(SelfCheck::sheet(&main), dialog);
    EXPECT_EQ(SelfCheck::popover(), &popup);
}

TEST_F(Harness, pictures_are_taken_only_into_a_chosen_folder)
{
    QTemporaryDir dir;
    QWidget window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Neither level of this path exists yet, so the snapshot has to create both.
    const QString folder = dir.filePath(QStringLiteral("pictures/main"));

    SelfCheck::snapshot(&window, QStringLiteral("main-window"));
    // Noted before a folder is chosen, since the later snapshots create it.
    const bool madeWithout = QDir(folder).exists();
    SelfCheck::setScreenshotsFolder(folder);
    SelfCheck::snapshot(&window, QStringLiteral("main-window"));
    SelfCheck::snapshot(&window, QStringLiteral("main-window"));

    EXPECT_FALSE(madeWithout);
    // Two pictures of the same name leave a single file, with no numbered second one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {QStringLiteral("main-window.png")});
    EXPECT_FALSE(QImage(QDir(folder).filePath(QStringLiteral("main-window.png"))).isNull());
    EXPECT_TRUE(SelfCheck::checks().isEmpty());
}

} // namespace
