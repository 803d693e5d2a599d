#include "app/selfcheck/SelfCheck.h"
#include "core/values/JSON.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

#include <sys/stat.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The real program with "--self-check", in a home of its own, limited to a few families so
// that it ends quickly.
class SelfCheckRun : public ::testing::Test
{
protected:
    struct Outcome
    {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray out;
        std::optional<JSON> report;
    };

    SelfCheckRun()
    {
        for (const char *folder : {"home", "config", "data", "tmp", "runtime"})
            QDir(root.path()).mkpath(QLatin1String(folder));
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
        QFile settings(userSettings());
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(userSettingsText);
    }

    [[nodiscard]] QString path(const char *relative) const
    {
        return root.filePath(QLatin1String(relative));
    }
    [[nodiscard]] QString userSettings() const { return path("config/com.brell.brindle.ini"); }

    // `toFile` false ends the command line with "--self-check", so the report goes to
    // standard output.
    Outcome run(const QString &families, const QString &temporaryFolder = {}, bool toFile = true)
    {
        QProcess process;
        start(process, families, temporaryFolder, toFile);
        EXPECT_TRUE(process.waitForFinished(120000));
        return outcomeOf(process, toFile);
    }

    void start(QProcess &process, const QString &families, const QString &temporaryFolder = {},
        bool toFile = true)
    {
        chosen = families.split(u',', Qt::SkipEmptyParts);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), path("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(
            QStringLiteral("TMPDIR"), temporaryFolder.isEmpty() ? path("tmp") : temporaryFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUILLMOOR_SELF_CHECK_FAMILIES"), families);
        environment.remove(QStringLiteral("QUILLMOOR_ASSISTANT_SOCKET"));
        process.setProcessEnvironment(environment);
        QStringList arguments {QStringLiteral("--self-check")};
        if (toFile)
            arguments.append(path("report.json"));
        process.start(QStringLiteral(QUILLMOOR_BINARY), arguments);
    }

    Outcome outcomeOf(QProcess &process, bool toFile = true)
    {
        QFile file(path("report.json"));
        Outcome outcome {
            process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), {}};
        if (!toFile)
            outcome.report = JSON::tryParsing(outcome.out);
        else if (file.open(QIODevice::ReadOnly))
            outcome.report = JSON::tryParsing(file.readAll());
        return outcome;
    }

    // A run limited by the variable: every check passed, yet the run fails and its report names
    // every family left out.
    void expectPassedButLimited(const Outcome &outcome) const
    {
        ASSERT_TRUE(outcome.report);
        EXPECT_EQ(failures(*outcome.report), QString());
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ((*outcome.report)[QStringLiteral("passed")]->boolValue(), false);
        QStringList skipped;
        for (const JSON &id :
            (*outcome.report)[QStringLiteral("skipped")]->array().value_or(JSON::Array()))
            skipped.append(id.string().value_or(QString()));
        EXPECT_EQ(skipped, SelfCheck::skippedFamilies(chosen));
        EXPECT_FALSE(skipped.isEmpty());
    }

    static QStringList checkNames(const JSON &report)
    {
        QStringList names;
        for (const JSON &check : report[QStringLiteral("checks")]->array().value_or(JSON::Array()))
            names.append(check[QStringLiteral("name")]->string().value_or(QString()));
        return names;
    }

    static QString failures(const JSON &report)
    {
        QStringList failed;
        for (const JSON &check :
            report[QStringLiteral("checks")]->array().value_or(JSON::Array())) {
            if (!check[QStringLiteral("passed")]->boolValue().value_or(false))
                failed.append(check.description());
        }
        return failed.join(u'\n');
    }

    // The failed checks' names, each with its detail.
    static QList<std::pair<QString, QString>> failed(const JSON &report)
    {
        QList<std::pair<QString, QString>> list;
        for (const JSON &check :
            report[QStringLiteral("checks")]->array().value_or(JSON::Array())) {
            if (!check[QStringLiteral("passed")]->boolValue().value_or(false))
                list.append({check[QStringLiteral("name")]->string().value_or(QString()),
                    check[QStringLiteral("detail")]->string().value_or(QString())});
        }
        return list;
    }

    static constexpr const char *userSettingsText = "[General]\nsidebarSection=reports\n";
    QTemporaryDir root;
    QStringList chosen;
};

TEST_F(SelfCheckRun, passes_then_leaves_no_folder_socket_or_settings_behind)
{
    const Outcome outcome = run(QStringLiteral("database"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    EXPECT_TRUE(outcome.out.isEmpty());
    const QStringList names = checkNames(*outcome.report);
    // Each check names its family: the main window's, then the one chosen.
    QStringList families;
    for (const JSON &check :
        (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array()))
        families.append(check[QStringLiteral("family")]->string().value_or(QString()));
    EXPECT_EQ(families.first(), QStringLiteral("mainWindow"));
    EXPECT_EQ(families.last(), QStringLiteral("database"));
    EXPECT_EQ(
        families.count(QStringLiteral("mainWindow")) + families.count(QStringLiteral("database")),
        families.size());
    EXPECT_EQ(names.first(), QStringLiteral("one main window is open"));
    EXPECT_EQ(names.last(), QStringLiteral("so confirming keeps it"));
    const QString dataDirectory
        = (*outcome.report)[QStringLiteral("dataDirectory")]->string().value_or(QString());
    EXPECT_TRUE(dataDirectory.contains(QStringLiteral(".selfcheck-")));
    EXPECT_TRUE(dataDirectory.startsWith(path("tmp")));
    EXPECT_FALSE(QFileInfo::exists(dataDirectory));
    EXPECT_EQ(QDir(path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    EXPECT_EQ(
        QDir(path("runtime")).entryList({QStringLiteral("*.sock")}, QDir::System), QStringList());
    QFile settings(userSettings());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), QByteArray(userSettingsText));
    EXPECT_EQ(QDir(path("config")).entryList(QDir::Files),
        QStringList {QStringLiteral("com.brell.brindle.ini")});
}

// A run stopped from outside never passes: the report written after each family already says
// the run hadn't ended, and SIGTERM or SIGINT (Ctrl+C in the terminal) ends it with the checks
// so far and a failed last check.
struct StopSignal
{
    const char *name;
    int number;
};

class SelfCheckRunStopped : public SelfCheckRun, public ::testing::WithParamInterface<StopSignal>
{
};

TEST_P(SelfCheckRunStopped, fails_with_the_report_so_far)
{
    QProcess process;
    start(process, QStringLiteral("clients,catalog,documents"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(path("report.json")); }, 120000))
        << "no report after the first family";
    QFile written(path("report.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::optional<JSON> soFar = JSON::tryParsing(written.readAll());
    ASSERT_TRUE(soFar);
    EXPECT_EQ((*soFar)[QStringLiteral("passed")]->boolValue(), false);
    EXPECT_EQ(checkNames(*soFar).last(), SelfCheck::unfinishedCheckName());

    ::kill(process.processId(), GetParam().number);
    ASSERT_TRUE(process.waitForFinished(120000));
    const Outcome outcome = outcomeOf(process);

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ((*outcome.report)[QStringLiteral("passed")]->boolValue(), false);
    const QStringList names = checkNames(*outcome.report);
    EXPECT_TRUE(names.contains(QStringLiteral("Go › Clients shows the Clients screen")));
    ASSERT_EQ(names.last(), SelfCheck::unfinishedCheckName());
    const JSON::Array checks
        = (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array());
    const QString detail = checks.last()[QStringLiteral("detail")]->string().value_or(QString());
    EXPECT_TRUE(detail.startsWith(QStringLiteral("stopped during the "))) << detail.toStdString();
    EXPECT_EQ(checks.last()[QStringLiteral("passed")]->boolValue(), false);
}

const StopSignal stopSignals[] = {{"sigterm", SIGTERM}, {"sigint", SIGINT}};

INSTANTIATE_TEST_SUITE_P(Table, SelfCheckRunStopped, ::testing::ValuesIn(stopSignals),
    [](const ::testing::TestParamInfo<StopSignal> &info) { return std::string(info.param.name); });

TEST_F(SelfCheckRun, the_catalog_family_runs_alone_and_passes)
{
    const Outcome outcome = run(QStringLiteral("catalog"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    const QStringList names = checkNames(*outcome.report);
    ASSERT_GT(names.size(), 6);
    // Right after the main window's checks; no other family ran.
    EXPECT_EQ(names.at(6), QStringLiteral("Go › Catalog shows the Catalog screen"));
    EXPECT_EQ(names.last(), QStringLiteral("the rest stays"));
    EXPECT_EQ(names.size(), 6 + 22);
    EXPECT_FALSE(names.contains(QStringLiteral("so confirming keeps it")));
}

TEST_F(SelfCheckRun, the_clients_family_runs_alone_on_a_fresh_library_with_the_import_inside)
{
    const Outcome outcome = run(QStringLiteral("clients"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    const QStringList names = checkNames(*outcome.report);
    // The main window's six, the screen's nineteen and the import's twelve.
    ASSERT_EQ(names.size(), 37) << names.join(u'\n').toStdString();
    EXPECT_EQ(names[6], QStringLiteral("Go › Clients shows the Clients screen"));
    const qsizetype person
        = names.indexOf(QStringLiteral("a person's name is first and last name"));
    EXPECT_EQ(names[person + 1], QStringLiteral("Import shows a preview"));
    EXPECT_EQ(names[person + 12], QStringLiteral("and they're saved"));
    EXPECT_EQ(names[person + 13], QStringLiteral("searching “koln” finds the client in Köln"));
    EXPECT_EQ(names.last(), QStringLiteral("the inspector previews the address as printed"));
    // The import's file went with the run; nothing was left in the shared temporary folder.
    EXPECT_EQ(
        QDir(path("runtime")).entryList({QStringLiteral("Kunden *")}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

// The document family needs the client and the catalog families' records and nothing else.
TEST_F(SelfCheckRun, the_documents_family_runs_after_the_clients_and_catalog_and_passes)
{
    const Outcome outcome = run(QStringLiteral("clients,catalog,documents"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    const QStringList names = checkNames(*outcome.report);
    const qsizetype first = names.indexOf(QStringLiteral("with no invoices, it says how to start"));
    ASSERT_GT(first, 0);
    EXPECT_EQ(names.at(first - 1), QStringLiteral("the rest stays"));
    EXPECT_EQ(names.size() - first, 45) << names.mid(first).join(u'\n').toStdString();
    EXPECT_EQ(names.last(), QStringLiteral("everything is saved"));
}

// A fresh library holds no "INV-" invoice, so the lock screen is searched for "INV-" itself.
TEST_F(SelfCheckRun, the_lock_family_alone_passes_every_check_in_order_on_a_fresh_library)
{
    const Outcome outcome = run(QStringLiteral("lock"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    const QStringList names = checkNames(*outcome.report);
    const QStringList family {
        QStringLiteral("turning the lock on asks, and a cancel leaves it off"),
        QStringLiteral("turning the lock on with your login password"),
        QStringLiteral("Go › Lock is Ctrl+Meta+L"),
        QStringLiteral("Lock locks"),
        QStringLiteral("and hides your data"),
        QStringLiteral("Ctrl+K does nothing while locked"),
        QStringLiteral("a failed unlock keeps it locked, and says so"),
        QStringLiteral("Unlock unlocks"),
        QStringLiteral("and the window is back"),
        QStringLiteral("back within 5 minutes, it stays open"),
        QStringLiteral("away longer, it locks"),
        QStringLiteral("set to lock on switching away, it does"),
        QStringLiteral("turning the lock off asks too"),
        QStringLiteral("with the lock off, nothing locks"),
    };
    ASSERT_GE(names.size(), family.size());
    EXPECT_EQ(names.mid(names.size() - family.size()), family);
    const JSON::Array checks
        = (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array());
    const auto detail = [&](const QString &name) {
        return checks[names.indexOf(name)][QStringLiteral("detail")]->string().value_or(QString());
    };
    // The walk saw the lock screen, and nothing of the window behind it.
    const QString hidden = detail(QStringLiteral("and hides your data"));
    EXPECT_TRUE(hidden.contains(QStringLiteral("\"Quillmoor is Locked\""))) << hidden.toStdString();
    EXPECT_FALSE(hidden.contains(QStringLiteral("\"Invoices\""))) << hidden.toStdString();
    EXPECT_EQ(detail(QStringLiteral("a failed unlock keeps it locked, and says so")),
        QStringLiteral("That didn't match. Try again."));
}

// The sync family's checks of changes from another computer, in run order.
const QStringList remoteChangeChecks {
    QStringLiteral("a client renamed on another computer is renamed in the list"),
    QStringLiteral("a change from another computer reaches the open editor"),
    QStringLiteral("keeping your unsaved edit"), QStringLiteral("saving keeps both"),
    QStringLiteral("an invoice deleted on another computer closes"), QStringLiteral("and says why"),
    QStringLiteral("an alert explains"),
    QStringLiteral("duplicates from another computer are merged on their own"),
    QStringLiteral("keeping your business details"),
    QStringLiteral("the invoice once, with the payment made on the other computer, its "
                   "lines not doubled"),
    QStringLiteral("numbering carries on after the other computer's numbers"),
    QStringLiteral("the open invoice moves to the copy that was kept"),
    QStringLiteral("the list has it once"),
    QStringLiteral("a recurring invoice another computer already made isn't made twice")};

// Alone, the family has no "Müller GmbH" to rename: its switch and status checks pass, the
// changes from another computer are each recorded as not reached, and the sync folder it made
// goes with it.
TEST_F(SelfCheckRun, the_sync_family_alone_stops_without_the_client_to_rename)
{
    const Outcome outcome = run(QStringLiteral("sync"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.exitCode, 1);
    const QStringList names = checkNames(*outcome.report);
    // After the main window's six, its own first; the status check's last comes before the end.
    ASSERT_GT(names.size(), 6);
    EXPECT_EQ(names.at(6), QStringLiteral("a test run never syncs"));
    const qsizetype missing = names.indexOf(QStringLiteral("the client to rename is there"));
    ASSERT_EQ(missing, 6 + 1 + 11 + 8) << names.join(u'\n').toStdString();
    EXPECT_EQ(names.at(missing - 1), QStringLiteral("off again, the sync line goes"));
    EXPECT_EQ(names.mid(missing + 1), remoteChangeChecks);
    const QList<std::pair<QString, QString>> failedChecks = failed(*outcome.report);
    ASSERT_EQ(failedChecks.size(), 1 + remoteChangeChecks.size());
    for (qsizetype i = 1; i < failedChecks.size(); ++i) {
        EXPECT_EQ(failedChecks[i].second,
            QStringLiteral("not reached: “the client to rename is there” failed"))
            << failedChecks[i].first.toStdString();
    }
    for (const char *folder : {"runtime", "tmp"}) {
        EXPECT_EQ(QDir(path(folder))
                      .entryList({QStringLiteral("sync-check-*")}, QDir::AllEntries | QDir::Hidden),
            QStringList())
            << folder;
    }
}

// After the clients and the database families, changes from another computer reach the list
// and the editor: a renamed client, an edit merged with the open one, a deletion that closes,
// records made on both computers merged on their own, and a recurring invoice made once. No
// family before it names the business: the family names it for its run.
TEST_F(SelfCheckRun, after_the_clients_the_sync_family_passes_with_changes_from_another_computer)
{
    const Outcome outcome = run(QStringLiteral("clients,database,sync"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    const QStringList names = checkNames(*outcome.report);
    const qsizetype status = names.indexOf(QStringLiteral("off again, the sync line goes"));
    ASSERT_GT(status, 0);
    EXPECT_EQ(names.mid(status + 1), remoteChangeChecks);
}

TEST_F(SelfCheckRun, the_welcome_and_update_families_pass_and_leave_no_temporary_home_or_updater)
{
    const Outcome outcome = run(QStringLiteral("database,onboarding,updates"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    expectPassedButLimited(outcome);
    const QStringList names = checkNames(*outcome.report);
    const qsizetype welcome
        = names.indexOf(QStringLiteral("a self-check doesn't show the welcome by itself"));
    const qsizetype updates = names.indexOf(QStringLiteral("Update checker is in the app"));
    ASSERT_GT(welcome, 0);
    EXPECT_GT(updates, welcome);
    EXPECT_EQ(names.at(updates - 1), QStringLiteral("removing takes them out, and nothing else"));
    EXPECT_TRUE(names.contains(QStringLiteral("and the signed feed is read")));
    EXPECT_EQ(names.last(), QStringLiteral("and the sidebar doesn't mention it"));
    // "Add to Claude" wrote into a home of the run's own, which went with it.
    for (const char *folder : {"runtime", "tmp", "home"}) {
        EXPECT_EQ(QDir(path(folder))
                      .entryList({QStringLiteral("onboarding-*")}, QDir::AllEntries | QDir::Hidden),
            QStringList())
            << folder;
    }
    EXPECT_EQ(QDir(path("home")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

// On a fresh library, in an English run whose business bills in dollars, the speed families
// find every screen text they wait for: a wait that timed out would read about 5 seconds.
// Whether the times meet their limits is the whole run's (selfcheck.run), not this test's.
TEST_F(SelfCheckRun, the_speed_families_alone_see_every_screen_they_time)
{
    const Outcome outcome = run(QStringLiteral("speed,reportSpeed"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    const JSON::Array checks
        = (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array());
    ASSERT_EQ(checks.size(), 6 + 4);
    const QStringList names = checkNames(*outcome.report).mid(6);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("with 5,000 invoices the list opens in under 2 seconds"),
            QStringLiteral("and filters in under a second"),
            QStringLiteral("with 5,000 invoices the Overview opens in under 2 seconds"),
            QStringLiteral("and a year's tax report in under 2 seconds")}));
    static const QRegularExpression seconds(QStringLiteral("^(\\d+\\.\\d{3}) seconds$"));
    for (qsizetype i = 6; i < checks.size(); ++i) {
        const QString detail = checks[i][QStringLiteral("detail")]->string().value_or(QString());
        const QRegularExpressionMatch time = seconds.match(detail);
        ASSERT_TRUE(time.hasMatch()) << detail.toStdString();
        EXPECT_LT(time.captured(1).toDouble(), 4.5) << names.at(i - 6).toStdString();
    }
}

// The app starts the relay beside it, which the app's own server lets in as its child. Alone,
// the family finds no "Müller GmbH" of the clients family: the draft is refused in the tool's
// words, its undo is not reached, and the relay still ends cleanly with its assistant.
TEST_F(SelfCheckRun, the_assistants_family_alone_talks_to_the_app_through_its_relay)
{
    const Outcome outcome = run(QStringLiteral("assistants"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.exitCode, 1);
    const QStringList names = checkNames(*outcome.report);
    ASSERT_GT(names.size(), 6);
    EXPECT_EQ(names.at(6), QStringLiteral("assistants are off until you turn them on"));
    EXPECT_EQ(
        names.at(names.size() - 2), QStringLiteral("the helper ends when the assistant does"));
    const JSON::Array checks
        = (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array());
    // Without a draft there is nothing to undo: the check is there all the same, failed.
    EXPECT_EQ(names.last(), QStringLiteral("Undo throws its draft away and frees the number"));
    EXPECT_EQ(checks.last()[QStringLiteral("detail")]->string(),
        QStringLiteral("not reached: “Claude makes a draft invoice” failed"));
    const auto passed = [&](const QString &name) {
        return checks[names.indexOf(name)][QStringLiteral("passed")]->boolValue().value_or(false);
    };
    for (const char *name : {"an assistant connects through the helper", "and sees the tools",
             "you're asked once to allow Claude", "another program can't talk to Quillmoor",
             "the helper ends when the assistant does"})
        EXPECT_TRUE(passed(QString::fromUtf8(name))) << name;
    const qsizetype draft = names.indexOf(QStringLiteral("Claude makes a draft invoice"));
    ASSERT_GT(draft, 0);
    EXPECT_FALSE(passed(names[draft]));
    const QString refusal
        = checks[draft][QStringLiteral("detail")]->string().value_or(QString());
    EXPECT_TRUE(refusal.contains(QStringLiteral("Müller GmbH"))) << refusal.toStdString();
    for (const char *folder : {"runtime", "tmp"}) {
        EXPECT_EQ(QDir(path(folder)).entryList(
                      {QStringLiteral("assistant-home-*")}, QDir::AllEntries | QDir::Hidden),
            QStringList())
            << folder;
    }
    EXPECT_EQ(QDir(path("home")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

// On a fresh library there's no numbered invoice, client or project: their checks are recorded
// as failed with what was missing, and the family goes on to the actions and closes the palette.
TEST_F(SelfCheckRun, the_quick_open_family_alone_fails_what_it_cannot_find_and_goes_on)
{
    const Outcome outcome = run(QStringLiteral("quickOpen"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.exitCode, 1);
    const QStringList names = checkNames(*outcome.report);
    ASSERT_GT(names.size(), 6);
    EXPECT_EQ(names.at(6), QStringLiteral("Go › Quick Open… is Ctrl+K"));
    EXPECT_EQ(names.last(), QStringLiteral("Ctrl+K again closes it"));
    const JSON::Array checks
        = (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array());
    const auto passed = [&](const char *name) {
        const qsizetype at = names.indexOf(QString::fromUtf8(name));
        return at < 0 ? std::optional<bool>() : checks[at][QStringLiteral("passed")]->boolValue();
    };
    for (const char *name : {"a number finds its invoice first", "Return opens it",
             "a client opens in Clients", "a project shows its invoices"})
        EXPECT_EQ(passed(name), false) << name;
    for (const char *name : {"it opens the panel", "actions are found by name",
             "in their natural order, New Invoice first", "↑↓ move the highlight",
             "and ↩ runs the action", "no matches says so", "Ctrl+K again closes it"})
        EXPECT_EQ(passed(name), true) << name;
}

// Families that work on what earlier families leave, run alone on a fresh library: each says
// what is missing in one failed check and ends, changing nothing the next family would trip on;
// every check it would have made is still recorded, failed as not reached.
struct AloneFamily
{
    const char *family;
    const char *missing;
    qsizetype checks; // what the family records in a whole run
};

class SelfCheckRunAlone : public SelfCheckRun, public ::testing::WithParamInterface<AloneFamily>
{
};

TEST_P(SelfCheckRunAlone, records_what_it_lacks_then_every_check_as_not_reached)
{
    const Outcome outcome = run(QString::fromUtf8(GetParam().family));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.exitCode, 1);
    const QStringList names = checkNames(*outcome.report);
    // The main window's six, then what the family lacks, then its own.
    ASSERT_EQ(names.size(), 7 + GetParam().checks) << names.join(u'\n').toStdString();
    const QString missing = QString::fromUtf8(GetParam().missing);
    EXPECT_EQ(names.at(6), missing);
    const QList<std::pair<QString, QString>> failedChecks = failed(*outcome.report);
    ASSERT_EQ(failedChecks.size(), 1 + GetParam().checks);
    EXPECT_EQ(failedChecks.first().first, missing);
    const QString notReached = QStringLiteral("not reached: “%1” failed").arg(missing);
    for (qsizetype i = 1; i < failedChecks.size(); ++i)
        EXPECT_EQ(failedChecks[i].second, notReached) << failedChecks[i].first.toStdString();
}

const AloneFamily aloneFamilies[] = {
    {"pdfs", "there's an invoice to print", 27},
    {"email", "there's a client to email", 27},
    {"payments", "there's a client to invoice", 37},
    {"recurring", "there's a client to bill", 36},
    {"time", "there are clients to track time for", 29},
};

INSTANTIATE_TEST_SUITE_P(Table, SelfCheckRunAlone, ::testing::ValuesIn(aloneFamilies),
    [](const ::testing::TestParamInfo<AloneFamily> &info) {
        return std::string(info.param.family);
    });

// Alone, the backups family has no logo and no paid invoice to read back from a restore; every
// other check of backups, restores, export and import passes.
TEST_F(SelfCheckRun, the_backups_family_alone_misses_only_the_logo_and_the_payments)
{
    const Outcome outcome = run(QStringLiteral("backups"));

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.exitCode, 1);
    QStringList failed;
    for (const JSON &check :
        (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array())) {
        if (!check[QStringLiteral("passed")]->boolValue().value_or(false))
            failed.append(check[QStringLiteral("name")]->string().value_or(QString()));
    }
    EXPECT_EQ(failed,
        QStringList({QStringLiteral("and your logo and details"),
            QStringLiteral("with payments, reminders, lines and links")}));
    EXPECT_GT(checkNames(*outcome.report).size(), 20);
}

TEST_F(SelfCheckRun, without_a_report_path_the_report_goes_to_standard_output)
{
    const Outcome outcome = run(QStringLiteral("none"), {}, false);

    expectPassedButLimited(outcome);
    EXPECT_TRUE(outcome.out.startsWith("{\n  \"checks\" : ["));
    EXPECT_TRUE(outcome.out.endsWith("\n}"));
    EXPECT_EQ(checkNames(*outcome.report).size(), 6);
    EXPECT_FALSE(QFileInfo::exists(path("report.json")));
}

TEST_F(SelfCheckRun, a_store_that_cannot_open_ends_the_run_after_the_window_checks)
{
    // No folder can be made inside a regular file, not even by root.
    const QString blocked = path("tmp/not-a-folder");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const Outcome outcome = run(QStringLiteral("database"), blocked);

    ASSERT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_TRUE(outcome.report);
    const QStringList names = checkNames(*outcome.report);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("one main window is open"));
    EXPECT_EQ(names.last(), QStringLiteral("the database opens"));
    EXPECT_EQ((*outcome.report)[QStringLiteral("passed")]->boolValue(), false);
    const JSON::Array checks
        = (*outcome.report)[QStringLiteral("checks")]->array().value_or(JSON::Array());
    EXPECT_TRUE(checks.last()[QStringLiteral("detail")]->string().value_or(QString()).startsWith(
        QStringLiteral("failure(")));
}

} // namespace
