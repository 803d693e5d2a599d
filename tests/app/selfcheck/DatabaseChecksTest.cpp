/*
 * Tests for the self-check of the database, run against a real store on disk in a temporary
 * folder. Each test opens the store under a folder name of its choice, may prepare a record or
 * drop the clients model, and then compares the checks that one run records. Their order is part
 * of what is tested, since the later tests pick checks by index.
 */
#include "app/selfcheck/SelfCheck.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "ui/models/clients/ClientsModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A store in a folder named like a self-check's (or not), with a business and the clients
// model over it.
class DatabaseChecks : public ::testing::Test
{
protected:
    ~DatabaseChecks() override { SelfCheck::clearChecks(); }

    // Has to be called before run(). The business is saved before the clients model is built over
    // it, so the store has nothing pending when a test begins.
    void open(const QString &folderName)
    {
        SelfCheck::clearChecks();
        folder = root.filePath(folderName);
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        store = std::make_unique<Store>(
            DataModel::model(), Store::Location::directory(folder), options);
        business = store->viewContext()->insertNew<Business>();
        store->save();
        clients = std::make_unique<ClientsModel>(
            store->viewContext(), business, QLocale(QLocale::English));
    }

    // Hands over plain pointers, so the clients model may be null.
    [[nodiscard]] QList<SelfCheck::Check> run()
    {
        SelfCheck::checkDatabase(store.get(), clients.get());
        return SelfCheck::checks();
    }

    // Destroyed from the bottom up: the model goes before its store, and the store before the
    // folder its file lies in is removed.
    QTemporaryDir root;
    QString folder;
    std::unique_ptr<Store> store;
    Business *business = nullptr;
    std::unique_ptr<ClientsModel> clients;
};

TEST_F(DatabaseChecks, a_throw_away_store_passes_every_check)
{
    open(QStringLiteral("com.brell.brindle.selfcheck-1234"));

    const QList<SelfCheck::Check> checks = run();

    const QString path = QDir(folder).filePath(QStringLiteral("Library.sqlite"));
    // Comparing the whole list pins names, order, outcomes and details at once.
    EXPECT_EQ(checks,
        (QList<SelfCheck::Check> {
            {QStringLiteral("the database is Library.sqlite in the self-check folder"), true, path},
            {QStringLiteral("an invoice saves and reads back"), true, QStringLiteral("1 found")},
            {QStringLiteral("its items keep their order"), true,
                QStringLiteral("Design, Development")},
            {QStringLiteral("its sub-item stays under its item"), true, QStringLiteral("Icons")},
            {QStringLiteral("a client with documents can't be deleted"), true,
                QStringLiteral("1 blocked")},
            {QStringLiteral("so confirming keeps it"), true, QStringLiteral("deleted")}}));
}

TEST_F(DatabaseChecks, a_second_invoice_of_that_number_is_found_too)
{
    open(QStringLiteral("x.selfcheck-2"));
    auto *earlier = store->viewContext()->insertNew<Document>();
    // The same number the self-check gives its own invoice, so reading back by number finds two
    // and the check fails with "2 found".
    earlier->setNumber(QStringLiteral("SELF-001"));
    store->save();

    const QList<SelfCheck::Check> checks = run();

    ASSERT_EQ(checks.size(), 6);
    EXPECT_FALSE(checks[1].passed);
    EXPECT_EQ(checks[1].detail, QStringLiteral("2 found"));
}

TEST_F(DatabaseChecks, a_store_outside_a_self_check_folder_fails_the_first_check_only)
{
    open(QStringLiteral("Quillmoor Library"));

    const QList<SelfCheck::Check> checks = run();

    ASSERT_EQ(checks.size(), 6);
    EXPECT_FALSE(checks[0].passed);
    // A failed check still reports where the file really is.
    EXPECT_EQ(checks[0].detail, QDir(folder).filePath(QStringLiteral("Library.sqlite")));
    // The other five don't depend on the folder's name.
    for (qsizetype i = 1; i < checks.size(); ++i)
        EXPECT_TRUE(checks[i].passed) << checks[i].name.toStdString();
}

TEST_F(DatabaseChecks, without_a_clients_model_the_delete_checks_are_not_recorded)
{
    open(QStringLiteral("x.selfcheck-3"));
    clients.reset();

    // Six checks less the two about deleting a client, which need the model.
    EXPECT_EQ(run().size(), 4);
}

} // namespace
