/*
 * Compares a clients table kept up to date through changes with one built from scratch over the
 * same clients. Record changes reach a table when the context reports them in settle(); the
 * search, the sort order and the selection live in the ClientsModel that the tables of a test
 * share. Signal spies and the store's statement count show how a result came about: single rows
 * inserted or moved, or one reset, from memory or by reading the store. The tests of reading in
 * slices turn the event loop by hand and look at the rows between turns.
 */
#include "ui/models/clients/ClientsTableModel.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/store/Store.h"
#include "core/values/LocalizedSort.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

namespace {

using ::PrintTo;

// A test that makes a second table over m_model drives both: a search, sort order or selection set
// there holds for m_table too.
class ClientsTableModelTest : public ::testing::Test
{
protected:
    // The new client stays unreported until settle(), so a test can make or edit several and have
    // them arrive as one change.
    Client *client(const QString &name, const QString &number = QString(),
        const QString &country = QString())
    {
        Client *made = m_store.insert<Client>();
        made->setName(name);
        made->setNumber(number);
        made->setCountryCode(country);
        return made;
    }

    // Records made in the store reach the table when the context reports them.
    void settle() { m_store.context()->processPendingChanges(); }

    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < m_table.rowCount(); ++row)
            texts.append(m_table.index(row, column).data().toString());
        return texts;
    }

    // "Firm 0" to "Firm <count - 1>", made in a scrambled order.
    QList<Client *> firms(int count)
    {
        // Multiplying by 7 scrambles without repeating as long as the count isn't a multiple of 7.
        // With 40, made[1] is "Firm 7" and made[6] is "Firm 2", since 42 % 40 is 2; with 300,
        // made[5] is "Firm 35". The tests pick clients by these positions, so changing the 7
        // changes which firms they touch.
        QList<Client *> made;
        for (int i = 0; i < count; ++i)
            made.append(client(QStringLiteral("Firm %1").arg((i * 7) % count)));
        settle();
        return made;
    }

    // Why `table`'s rows differ from those of a table made now (which reads every client), or
    // nothing; also checks that each row's uuid finds it.
    std::optional<std::string> differsFromFresh(const ClientsTableModel &table) const
    {
        // The constructor takes a non-const model, hence the cast. The fresh table uses the same
        // search and sort order as the one under test, so both should show the same clients in the
        // same order.
        const ClientsTableModel fresh(const_cast<ClientsModel *>(&m_model), QLocale(QLocale::English));
        // Counts go first: the loop below reads the same row of both tables, which needs equal row
        // counts. The total is compared as well because a search can hide a client that was
        // miscounted.
        if (table.rowCount() != fresh.rowCount() || table.totalCount() != fresh.totalCount())
            return "rows " + std::to_string(table.rowCount()) + " of " + std::to_string(table.totalCount())
                + ", fresh " + std::to_string(fresh.rowCount()) + " of " + std::to_string(fresh.totalCount());
        for (int row = 0; row < table.rowCount(); ++row) {
            if (table.uuid(row) != fresh.uuid(row))
                return "row " + std::to_string(row) + ": "
                    + table.index(row, ClientsTableModel::name).data().toString().toStdString()
                    + ", fresh "
                    + fresh.index(row, ClientsTableModel::name).data().toString().toStdString();
            // Catches an index from uuid to row that wasn't moved along with the rows, which
            // comparing the cells alone would miss.
            if (table.row(table.uuid(row)) != row)
                return "row " + std::to_string(row) + " is looked up as "
                    + std::to_string(table.row(table.uuid(row)));
            for (int column = 0; column < ClientsTableModel::columnCount_; ++column) {
                if (table.index(row, column).data() != fresh.index(row, column).data())
                    return "row " + std::to_string(row) + " column " + std::to_string(column);
            }
        }
        return std::nullopt;
    }

    // Turns the event loop until `done`, for at most 10 s.
    static bool await(const std::function<bool()> &done)
    {
        // The wait is on the event loop rather than a sleep because results from another thread
        // are delivered to this one as events. The last done() decides, so a condition met just at
        // the deadline still passes.
        const QDeadlineTimer deadline(10'000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    // Members are made in this order and destroyed in reverse, and each needs the ones above it:
    // the business comes from the store, the model takes both, the table takes the model and the
    // tester takes the table.
    InMemoryStore m_store;
    Business *const m_business = m_store.insert<Business>();
    ClientsModel m_model {m_store.context(), m_business, QLocale(QLocale::English)};
    ClientsTableModel m_table {&m_model, QLocale(QLocale::English)};
    // Watches m_table during a test and checks that its signals, indexes and row counts agree. In
    // Warning mode a breach is logged and doesn't fail the test by itself.
    QAbstractItemModelTester m_tester {
        &m_table, QAbstractItemModelTester::FailureReportingMode::Warning};
};

} // namespace

// One call of subtitle() with its expected text. The name becomes the end of the test's name, so
// it may hold only letters, digits and underscores and must be unique in the table.
struct SubtitleRow
{
    const char *name;
    int visible;
    int total;
    const char *search;
    const char *subtitle;
};

class ClientsSubtitle : public ::testing::TestWithParam<SubtitleRow>
{ };

TEST_P(ClientsSubtitle, counts_clients_or_matches)
{
    const SubtitleRow &row = GetParam();
    EXPECT_EQ(ClientsTableModel::subtitle(row.visible, row.total, QString::fromUtf8(row.search)),
        QString::fromUtf8(row.subtitle));
}

// Without clients the subtitle is empty even during a search. Otherwise any search text, even two
// spaces, switches from "12 clients" to the "12 of 12" form.
const SubtitleRow kSubtitleRows[] = {
    {"none", 0, 0, "", ""},
    {"none_while_searching", 0, 0, "x", ""},
    {"one", 1, 1, "", "1 client"},
    {"two", 2, 2, "", "2 clients"},
    {"no_match", 0, 12, "zzz", "0 of 12"},
    {"spaces_count_as_a_search", 12, 12, "  ", "12 of 12"},
};
INSTANTIATE_TEST_SUITE_P(Table, ClientsSubtitle, ::testing::ValuesIn(kSubtitleRows),
    [](const auto &info) { return std::string(info.param.name); });

// The data tell the orders apart. By code DE comes before DK, while by the names shown Denmark
// would precede Germany; by digit value C-9 comes before C-10, while as plain text C-10 would be
// first.
TEST_F(ClientsTableModelTest, country_sorts_by_code_and_number_by_digit_value)
{
    client(QStringLiteral("Dansk"), QStringLiteral("C-10"), QStringLiteral("DK"));
    client(QStringLiteral("Deutsch"), QStringLiteral("C-9"), QStringLiteral("DE"));
    settle();

    m_table.sortByColumn(ClientsTableModel::country);
    EXPECT_EQ(column(ClientsTableModel::country), QStringList({"Germany", "Denmark"}));

    // Sorting again by the column that already leads turns its direction round.
    m_table.sortByColumn(ClientsTableModel::country);
    EXPECT_EQ(column(ClientsTableModel::country), QStringList({"Denmark", "Germany"}));

    m_table.sortByColumn(ClientsTableModel::number);
    EXPECT_EQ(column(ClientsTableModel::number), QStringList({"C-9", "C-10"}));
    // The newest key goes to the front with two others behind it, so the earlier order still
    // decides between clients with equal numbers.
    EXPECT_EQ(m_model.sortOrder().first(), (ClientSort {ClientSort::Key::number, true}));
    EXPECT_EQ(m_model.sortOrder().size(), 3);
}

TEST_F(ClientsTableModelTest, search_and_sort_reset_the_rows_and_edits_update_them_in_place)
{
    Client *acme = client(QStringLiteral("Acme"));
    client(QStringLiteral("Bolt"));
    settle();
    QSignalSpy resets(&m_table, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&m_table, &QAbstractItemModel::dataChanged);

    // The email has no part in the order here, so the row stays where it is and a single
    // dataChanged is enough; a reset would cost a view its scroll position and current row.
    acme->setEmail(QStringLiteral("hi@acme.test"));
    settle();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_table.index(0, ClientsTableModel::email).data().toString(), u"hi@acme.test");

    // The search ignores case: "bolt" finds "Bolt". The subtitle counts the rows shown against all
    // clients, 1 of 2.
    m_model.setSearchText(QStringLiteral("bolt"));
    EXPECT_GE(resets.count(), 1);
    EXPECT_EQ(column(ClientsTableModel::name), QStringList({"Bolt"}));
    EXPECT_EQ(m_table.subtitle(), u"1 of 2");

    // A contact person's name finds the client too.
    auto *contact = m_store.insert<ContactPerson>();
    contact->setName(QStringLiteral("Boltzmann"));
    contact->setClient(acme);
    settle();
    EXPECT_EQ(m_table.rowCount(), 2);
}

// A client without a name still needs something to show. The placeholder comes with secondaryRole
// set, which lets a view tell it from a client really named that.
TEST_F(ClientsTableModelTest, unnamed_clients_are_secondary_and_carry_their_kind)
{
    Client *person = client(QString());
    person->setKind(ClientKind::person);
    settle();

    const QModelIndex name = m_table.index(0, ClientsTableModel::name);
    EXPECT_EQ(name.data().toString(), u"Untitled Client");
    EXPECT_TRUE(name.data(ClientsTableModel::secondaryRole).toBool());
    EXPECT_EQ(name.data(ClientsTableModel::kindRole).toInt(), rawValue(ClientKind::person));
    EXPECT_EQ(m_table.row(person->uuid()), 0);
}

TEST_F(ClientsTableModelTest, a_client_made_renamed_or_deleted_moves_its_row_alone)
{
    const QList<Client *> made = firms(300);
    QSignalSpy resets(&m_table, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m_table, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&m_table, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&m_table, &QAbstractItemModel::rowsRemoved);
    const QSignalSpy counts(&m_table, &RecordTableModel::countsChanged);

    // Between "Firm 150" and "Firm 151"; then ahead of every firm; then gone.
    Client *added = client(QStringLiteral("Firm 150a"));
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "made";
    EXPECT_EQ(m_table.row(added->uuid()), 151);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(m_table.subtitle(), u"301 clients");

    added->setName(QStringLiteral("Aardvark"));
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "renamed up";
    EXPECT_EQ(m_table.row(added->uuid()), 0);
    // made[5] is "Firm 35". As "Zeta" it goes to the last of 301 rows, number 300. With the rename
    // to "Aardvark" that makes two moves, one in each direction.
    made[5]->setName(QStringLiteral("Zeta"));
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "renamed down";
    EXPECT_EQ(m_table.row(made[5]->uuid()), 300);
    EXPECT_EQ(moved.count(), 2);

    // "Aardvark" on row 0 and "Firm 0" on row 1 are neighbours, yet they go with two rowsRemoved
    // signals, one a client. 301 less 2 leaves 299.
    m_store.context()->deleteObject(added);
    m_store.context()->deleteObject(made[0]);
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "deleted";
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(m_table.subtitle(), u"299 clients");
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ClientsTableModelTest, a_hundred_clients_deleted_and_renamed_at_once_are_put_in_order_from_the_rows)
{
    const QList<Client *> made = firms(300);
    // Taken after the clients have settled, so that only statements run for the changes below
    // would raise it.
    const quint64 reads = m_store.context()->store()->statementCount();
    QSignalSpy resets(&m_table, &QAbstractItemModel::modelReset);

    // 100 deletions and 50 renames reported together are past the point where rows are moved
    // singly: one reset replaces 150 row signals. The new order still has to come from the rows in
    // memory, which the unchanged statement count shows.
    for (int i = 0; i < 100; ++i)
        m_store.context()->deleteObject(made[i]);
    for (int i = 100; i < 150; ++i)
        made[i]->setName(QStringLiteral("Renamed %1").arg(i));
    settle();

    EXPECT_EQ(m_store.context()->store()->statementCount(), reads) << "the table read every client";
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt);
    EXPECT_EQ(m_table.subtitle(), u"200 clients");
}

TEST_F(ClientsTableModelTest, while_searching_a_client_changed_into_or_out_of_the_search_comes_or_goes)
{
    const QList<Client *> made = firms(40);
    // Another order than the default, so that clients coming into the search must find their place
    // in it; differsFromFresh() checks the place as well as the presence.
    m_model.setSortOrder({{ClientSort::Key::name, false}});
    m_model.setSearchText(QStringLiteral("firm 1"));
    ASSERT_EQ(differsFromFresh(m_table), std::nullopt);
    QSignalSpy resets(&m_table, &QAbstractItemModel::modelReset);

    // "Firm 2" comes by its contact person, "Firm 7" by its new name; "Firm 10" leaves. (The
    // words match "Firm 1", "Firm 10" to "Firm 19", "Firm 21" and "Firm 31".)
    auto *contact = m_store.insert<ContactPerson>();
    // The hyphen keeps "firm 1" from occurring as one piece, so this matches only if each word of
    // the search is looked for by itself.
    contact->setName(QStringLiteral("Bo Firm-1"));
    contact->setClient(made[6]);
    made[1]->setName(QStringLiteral("Firm 1 Nord"));
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "came";
    EXPECT_NE(m_table.row(made[6]->uuid()), -1);
    // 13 clients match at first: 1, 10 to 19, 21 and 31. "Firm 2" and the renamed "Firm 7" make
    // 15, and the total stays 40 because no client was made.
    EXPECT_EQ(m_table.subtitle(), u"15 of 40");
    EXPECT_EQ(resets.count(), 0);

    // The result is used without comparing it with the end: 7 and 40 share no factor, so firms(40)
    // is sure to make a "Firm 10".
    Client *ten = *std::find_if(made.cbegin(), made.cend(),
        [](const Client *c) { return c->name() == u"Firm 10"; });
    ten->setName(QStringLiteral("Ten"));
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "went";
    EXPECT_EQ(m_table.row(ten->uuid()), -1);
    EXPECT_EQ(m_table.subtitle(), u"14 of 40");

    ten->setName(QStringLiteral("Firm 10"));
    settle();
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "came back";
    EXPECT_EQ(m_table.subtitle(), u"15 of 40");

    // Its contact person deleted, "Firm 2" leaves; nothing is read again.
    const quint64 reads = m_store.context()->store()->statementCount();
    m_store.context()->deleteObject(contact);
    settle();
    EXPECT_EQ(m_store.context()->store()->statementCount(), reads) << "the table read every client";
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt) << "contact person deleted";
    EXPECT_EQ(m_table.row(made[6]->uuid()), -1);
}

TEST_F(ClientsTableModelTest, many_rows_are_put_in_order_away_from_the_window_and_the_newest_request_wins)
{
    const QList<Client *> made = firms(30);
    // The arrangers' only thread held until let go.
    QThreadPool arrangers;
    arrangers.setMaxThreadCount(1);
    // Until hold.release() the checks are EXPECTs on purpose. An ASSERT would leave the test with
    // the thread still waiting, and QThreadPool's destructor waits for its threads to finish.
    QSemaphore hold;
    arrangers.start([&hold] { hold.acquire(); });
    ClientsTableModel table(&m_model, QLocale(QLocale::English), nullptr, &arrangers);
    // With 30 rows and a limit of 10, sorting and searching this table go to the arrangers'
    // thread. It is set after the constructor, so the first 30 rows are there at once.
    table.setArrangedAtOnce(10);
    const QStringList before = [&] {
        QStringList names;
        for (int row = 0; row < table.rowCount(); ++row)
            names.append(table.index(row, ClientsTableModel::name).data().toString());
        return names;
    }();
    m_model.setSelection({made[3]->uuid()});
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    const quint64 reads = m_store.context()->store()->statementCount();

    // Descending, then a search, then by number: only the last shows. Clients made, renamed
    // and deleted meanwhile show as they are then.
    table.sortByColumn(ClientsTableModel::name);
    m_model.setSearchText(QStringLiteral("firm 2"));
    table.sortByColumn(ClientsTableModel::number);
    Client *added = client(QStringLiteral("Firm 2b"));
    settle();
    made[10]->setName(QStringLiteral("Firm 2 Renamed"));
    m_store.context()->deleteObject(made[11]);
    settle();
    // Gives a result that was wrongly queued already the chance to show before the checks that the
    // old rows still stand.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0) << "the rows were put in order on the window's thread";
    // One client was made and one deleted, so the count stays 30.
    EXPECT_EQ(table.rowCount(), 30);
    EXPECT_EQ(table.index(0, ClientsTableModel::name).data().toString(), before.first());

    hold.release();
    // An idle pool means that the older requests have finished as well. The turn of the event loop
    // that follows delivers anything they might still have sent, so a second reset would be
    // counted.
    ASSERT_TRUE(await([&] { return resets.count() > 0 && arrangers.activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1) << "an older request's rows showed";
    EXPECT_EQ(m_store.context()->store()->statementCount(), reads) << "the store was read";
    EXPECT_EQ(differsFromFresh(table), std::nullopt);
    EXPECT_NE(table.row(added->uuid()), -1);
    // made[3] is "Firm 21", which the search for "firm 2" keeps. The selection is held by uuid and
    // has to give the client's row in the new order.
    const int selected = table.row(made[3]->uuid());
    EXPECT_EQ(table.rows(m_model.selection()),
        selected < 0 ? std::vector<int> {} : std::vector<int> {selected});
}

TEST_F(ClientsTableModelTest, a_large_library_is_read_a_slice_a_turn_the_old_rows_showing_and_following_changes)
{
    const QList<Client *> made = firms(300);
    auto *contact = m_store.insert<ContactPerson>();
    contact->setName(QStringLiteral("Quinn Lowe"));
    contact->setEmail(QStringLiteral("quinn@lowe.test"));
    contact->setClient(made[10]);
    settle();
    // 300 clients at 40 a slice take 8 slices, the last one of 20. The size is set once the table
    // is filled, so it governs the next reading and not the first.
    m_table.setReadSlice(40, std::chrono::milliseconds(0));
    const QStringList shown = column(ClientsTableModel::name);
    QSignalSpy resets(&m_table, &QAbstractItemModel::modelReset);

    // Another writer's change reads every client again.
    ObjectChanges elsewhere;
    // The signal is emitted by hand and nothing in the store has changed. The rows must therefore
    // stay as they were, whatever the reading does in between.
    elsewhere.refreshed = {made[0]};
    emit m_store.context()->objectsDidChange(elsewhere);
    int turns = 0;
    QStringList expected = shown;
    // The bound of 1000 turns makes a reading that doesn't end fail at the checks below instead of
    // hanging the test.
    for (; m_table.reading() && turns < 1000; ++turns) {
        // The one reset allowed comes with the change made on turn 4: none is seen up to that
        // turn, and exactly one from turn 5 until the end.
        ASSERT_EQ(resets.count(), turns > 4 ? 1 : 0)
            << "rows showed before the reading was done, turn " << turns;
        ASSERT_EQ(column(ClientsTableModel::name), expected) << "turn " << turns;
        // A change half way shows among the rows kept at once, and goes with the rows read,
        // its client's among the ones read before it.
        if (turns == 4) {
            made[1]->setName(QStringLiteral("Aardvark"));
            settle();
            ASSERT_TRUE(m_table.reading());
            expected = column(ClientsTableModel::name);
            ASSERT_EQ(expected.value(0), u"Aardvark") << "the change didn't show";
            ASSERT_EQ(expected.size(), shown.size());
        }
        QCoreApplication::processEvents();
    }
    // The contact persons and 300 clients 40 at a time, the change not starting again.
    EXPECT_GE(turns, 8) << "the reading took fewer turns than its slices";
    EXPECT_LE(turns, 4 + 8) << "the change began the reading again";
    EXPECT_FALSE(m_table.reading());
    // The rows read are the ones shown since the change: no other reset.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(differsFromFresh(m_table), std::nullopt);
    EXPECT_EQ(m_table.row(made[1]->uuid()), 0);

    // The contact persons' texts were read with their clients.
    m_model.setSearchText(QStringLiteral("quinn@lowe"));
    ASSERT_EQ(m_table.rowCount(), 1);
    EXPECT_EQ(m_table.uuid(0), made[10]->uuid());
}

// A table made over a large library shows the rows read so far, in order, while the reading
// goes on, counted as the clients there are (not the rows read); when it is done each client
// shows once, as it is then: one renamed and one deleted after their slices were read, two
// made meanwhile, the unsaved ones saved half way. The client selected stays selected.
TEST_F(ClientsTableModelTest, a_new_table_shows_the_rows_read_so_far_and_every_client_once_when_done)
{
    QList<Client *> made = firms(300);
    m_store.context()->save();
    for (int i = 0; i < 60; ++i)
        made.append(client(QStringLiteral("Unsaved %1").arg(i)));
    settle();
    // made[150] is "Firm 150". Rows come in among the others as slices arrive, so its row number
    // changes while its uuid doesn't.
    m_model.setSelection({made[150]->uuid()});
    ClientsTableModel table(&m_model, QLocale(QLocale::English),
        {40, 40, std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(table.reading());
    EXPECT_EQ(table.rowCount(), 0);

    const auto shownNames = [&] {
        QStringList names;
        for (int row = 0; row < table.rowCount(); ++row)
            names.append(table.index(row, ClientsTableModel::name).data().toString());
        return names;
    };
    int turns = 0;
    qsizetype lastShown = 0;
    int grew = 0;
    Client *added = nullptr;
    for (; table.reading() && turns < 1000; ++turns) {
        const QStringList names = shownNames();
        // The names made here are all different, so a name seen twice means that one client has
        // two rows.
        ASSERT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size())
            << "a row showed twice, turn " << turns;
        QStringList ordered = names;
        // Sorts with a locale collator because QString's own comparison would put "Firm 10" before
        // "Firm 9" and call a correct table unordered.
        std::stable_sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
            return LocalizedSort::standardCollator(QLocale(QLocale::English)).compare(a, b) < 0;
        });
        ASSERT_EQ(names, ordered) << "turn " << turns;
        // 360 is 300 saved and 60 unsaved clients. Turn 4 makes two and deletes one, giving 361.
        // While no rows show there is no count to hold to.
        if (!names.isEmpty())
            ASSERT_EQ(table.totalCount(), turns > 4 ? 361 : 360)
                << "the count isn't the clients', turn " << turns;
        grew += names.size() > lastShown ? 1 : 0;
        lastShown = names.size();
        if (turns == 4) {
            // Stored clients first, in the order they were made: these were read already.
            made[0]->setName(QStringLiteral("Aardvark"));
            m_store.context()->deleteObject(made[1]);
            added = client(QStringLiteral("Zebra"));
            client(QStringLiteral("Yak"));
            settle();
            // Saving makes stored clients of the unsaved ones between two slices, so one client
            // could be met both ways. The check for repeated names above would catch it.
            m_store.context()->save();
            settle();
        }
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(table.reading());
    EXPECT_GE(grew, 3) << "the rows read so far didn't show as they were read";
    EXPECT_EQ(differsFromFresh(table), std::nullopt);
    EXPECT_EQ(table.rowCount(), 361);
    EXPECT_EQ(table.totalCount(), 361);
    EXPECT_EQ(table.index(0, ClientsTableModel::name).data().toString(), u"Aardvark");
    EXPECT_NE(table.row(added->uuid()), -1);
    EXPECT_EQ(table.rows(m_model.selection()), std::vector<int> {table.row(made[150]->uuid())});
}

// A search and a sort order asked for while the rows read so far show apply to them at once
// and to every client when the reading is done.
TEST_F(ClientsTableModelTest, a_search_and_sort_during_a_new_tables_reading_hold_for_the_rows_read)
{
    firms(300);
    ClientsTableModel table(&m_model, QLocale(QLocale::English),
        {40, 40, std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    int turns = 0;
    for (; table.reading() && turns < 1000; ++turns) {
        if (turns == 3) {
            m_model.setSearchText(QStringLiteral("Firm 2"));
            table.sortByColumn(ClientsTableModel::number);
        }
        // The search is set on turn 3, so from turn 4 on even a partly read table may show only
        // names with a 2 in them.
        if (turns > 3) {
            for (int row = 0; row < table.rowCount(); ++row) {
                const QString name = table.index(row, ClientsTableModel::name).data().toString();
                ASSERT_TRUE(name.contains(u'2')) << name.toStdString() << ", turn " << turns;
            }
        }
        QCoreApplication::processEvents();
    }
    // Makes sure that turn 4 took place, so that the rows were checked at least once while the
    // reading still went on.
    EXPECT_GT(turns, 4);
    EXPECT_EQ(differsFromFresh(table), std::nullopt);
    // The names with a 2 in them.
    EXPECT_EQ(table.rowCount(), 300 - 9 * 9 * 2);
    EXPECT_EQ(m_model.sortOrder().value(0).key, ClientSort::Key::number);
}

TEST(ClientsTableModelFailingStore, a_reading_that_fails_half_way_keeps_the_rows_shown)
{
    FailingStore store;
    auto *business = store.context()->insertNew<Business>();
    QList<Client *> made;
    for (int i = 0; i < 30; ++i) {
        made.append(store.context()->insertNew<Client>());
        made.last()->setName(QStringLiteral("Firm %1").arg(i));
    }
    store.context()->save();
    store.context()->processPendingChanges();
    ClientsModel model(store.context(), business, QLocale(QLocale::English));
    ClientsTableModel table(&model, QLocale(QLocale::English));
    // 30 clients at 5 a slice need 6 slices, so two turns of the event loop leave the reading
    // unfinished when the table is broken.
    table.setReadSlice(5, std::chrono::milliseconds(0));
    ASSERT_EQ(table.rowCount(), 30);
    const QString first = table.index(0, ClientsTableModel::name).data().toString();

    ObjectChanges elsewhere;
    elsewhere.refreshed = {made[0]};
    emit store.context()->objectsDidChange(elsewhere);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(table.reading());
    store.breakTable("Client");
    // Qt doesn't support exceptions leaving an event handler, so the failed slice has to be dealt
    // with inside the table. 20 turns are more than the slices need, which lets the check below
    // tell whether the reading was given up.
    for (int turn = 0; turn < 20 && table.reading(); ++turn)
        EXPECT_NO_THROW(QCoreApplication::processEvents());

    EXPECT_FALSE(table.reading());
    EXPECT_EQ(table.rowCount(), 30);
    EXPECT_EQ(table.index(0, ClientsTableModel::name).data().toString(), first);
}

TEST(ClientsTableModelFailingStore, a_change_the_store_cannot_read_for_reads_as_no_contact_persons)
{
    FailingStore store;
    auto *business = store.context()->insertNew<Business>();
    auto *acme = store.context()->insertNew<Client>();
    acme->setName(QStringLiteral("Acme"));
    store.context()->save();
    store.context()->processPendingChanges();
    ClientsModel model(store.context(), business, QLocale(QLocale::English));
    ClientsTableModel table(&model, QLocale(QLocale::English));
    // Broken only after the table is filled. The edit below then makes the table look for the
    // client's contact persons, and that failing must not keep the new email from showing.
    store.breakTable("ContactPerson");

    acme->setEmail(QStringLiteral("hi@acme.test"));
    EXPECT_NO_THROW(store.context()->processPendingChanges());

    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.index(0, ClientsTableModel::email).data().toString(), u"hi@acme.test");
}
