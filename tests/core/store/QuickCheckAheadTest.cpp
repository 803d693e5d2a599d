/*
 * Checks a library file before any store opens it, then asks whether the verdict may still be
 * used. The fixture leaves a closed library of 50 clients on disk; the tests alter, damage or keep
 * it and call `passed`, or hand the verdict to a store through `checkedAhead`. A verdict has to
 * lapse once the file is no longer the one checked, and the check must leave no files beside the
 * library.
 */
#include "core/store/QuickCheckAhead.h"

#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "tests/core/store/StoreFiles.h"
#include "tests/core/store/TestModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

class QuickCheckAheadTest : public ::testing::Test
{
protected:
    // The store is local to the constructor, so the library is closed before a test starts its
    // check.
    QuickCheckAheadTest()
    {
        Store store(TestModel::model(), Store::Location::directory(directory()), quiet());
        for (int i = 0; i < 50; ++i)
            store.viewContext()->insertNewObject("Client");
        store.save();
    }

    QString directory() const { return temporary.filePath("data"); }
    QString file() const { return QDir(directory()).filePath("Library.sqlite"); }
    // Hidden entries count too, so that a leftover side file of any name shows up in the
    // comparison.
    QStringList entries() const
    {
        return QDir(directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static Store::Options quiet()
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        return options;
    }
    // A store opening the library with the verdict of `check`.
    std::unique_ptr<Store> open(QuickCheckAhead &check) const
    {
        Store::Options options = quiet();
        // Holds `check` by reference, so the check must outlive any call the store makes to this
        // function.
        options.checkedAhead = [&check](const QString &storeFile) {
            return check.passed(storeFile);
        };
        return std::make_unique<Store>(
            TestModel::model(), Store::Location::directory(directory()), options);
    }

    QTemporaryDir temporary;
};

struct AfterCheckRow
{
    const char *name;
    // What happens to the library once the check has ended; returns the file asked about.
    std::function<QString(const QString &file)> change;
    bool stands;
};

class AfterTheCheck : public QuickCheckAheadTest,
                      public ::testing::WithParamInterface<AfterCheckRow>
{
};

TEST_P(AfterTheCheck, the_verdict_stands_only_for_the_file_as_it_was_checked)
{
    QuickCheckAhead check(file());
    // The check has to end before the file changes; otherwise it might read the changed file and
    // give a verdict on that.
    check.wait();

    const QString asked = GetParam().change(file());

    EXPECT_EQ(check.passed(asked), GetParam().stands);
}

const AfterCheckRow kAfterCheckRows[] = {
    {"left_alone", [](const QString &file) { return file; }, true},
    {"written_by_another_store",
        [](const QString &file) {
            // Closed when the lambda returns, so the write is complete before the verdict is asked
            // for.
            Store store(TestModel::model(),
                Store::Location::directory(QFileInfo(file).absolutePath()), Store::Options {});
            store.viewContext()->insertNewObject("Client");
            store.save();
            return file;
        },
        false},
    {"replaced_by_a_copy",
        [](const QString &file) {
            // The copy has the same bytes under the same path, yet the verdict must lapse: equal
            // content is not enough.
            const QString copy = file + ".copy";
            QFile::copy(file, copy);
            QFile::remove(file);
            QFile::rename(copy, file);
            return file;
        },
        false},
    {"removed",
        [](const QString &file) {
            QFile::remove(file);
            return file;
        },
        false},
    {"another_file_asked_about", [](const QString &file) { return file + ".other"; }, false},
};
INSTANTIATE_TEST_SUITE_P(Table, AfterTheCheck, ::testing::ValuesIn(kAfterCheckRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickCheckAheadTest, a_damaged_library_fails_it_and_the_store_still_refuses_it)
{
    // Done before the check is built, so the check sees the damaged file from its start.
    StoreFiles::writeAll(file(), StoreFiles::withZeroedIndexRoot(file(), "Client"));
    QuickCheckAhead check(file());

    EXPECT_FALSE(check.passed(file()));
    try {
        (void)open(check);
        FAIL() << "opened";
    } catch (const StoreError &error) {
        // The text is compared because a StoreError for some other reason would not show that the
        // damage was found.
        EXPECT_TRUE(error.message().contains("is damaged")) << error.message().toStdString();
    }
}

TEST_F(QuickCheckAheadTest, a_passed_check_stands_in_for_the_one_at_opening)
{
    // Damage the check at opening finds and the schema's checks don't.
    StoreFiles::writeAll(file(), StoreFiles::withZeroedIndexRoot(file(), "Client"));
    Store::Options options = quiet();
    // Vouches for a file that is in fact damaged. Opening can then succeed only if the store takes
    // this answer in place of its own check; a whole file would open either way and prove nothing.
    options.checkedAhead = [](const QString &) {
        return true;
    };

    EXPECT_NO_THROW(Store(TestModel::model(), Store::Location::directory(directory()), options));
}

TEST_F(QuickCheckAheadTest, leaves_nothing_beside_the_library_and_lets_the_store_open_it)
{
    const QStringList before = entries();
    {
        QuickCheckAhead check(file());
        check.wait();
        // Compared while the check still exists, and again below once both it and the store are
        // gone.
        EXPECT_EQ(entries(), before);

        const std::unique_ptr<Store> store = open(check);
        FetchRequest clients;
        clients.entityName = QStringLiteral("Client");
        EXPECT_EQ(store->viewContext()->count(clients), 50);
    }

    EXPECT_EQ(entries(), before);
}

TEST_F(QuickCheckAheadTest, a_check_given_up_before_its_end_leaves_nothing_behind)
{
    const QStringList before = entries();

    // Going at once: the check is stopped wherever it is.
    {
        // Destroyed without `wait`, so the destructor itself has to end the work and clean up.
        QuickCheckAhead check(file());
    }

    EXPECT_EQ(entries(), before);
    QuickCheckAhead again(file());
    // Asked without `wait`, so `passed` has to come to a verdict by itself, and the abandoned
    // check must not have spoilt the file for this one.
    EXPECT_TRUE(again.passed(file()));
}

} // namespace
