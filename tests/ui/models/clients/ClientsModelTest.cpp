/*
 * Exercises the model behind the list of clients, from selecting, searching and deleting to
 * importing a CSV file. Small cases finish in one turn against an in-memory store; large imports
 * go in steps, so their tests turn the event loop until a state or a one-minute deadline is
 * reached. An import passes from beginImport to a session with its preview, then to finishImport,
 * and ends by itself or by a cancel; the tests compare the context with what is stored along the
 * way. The last ones open a library on disk several times to see what a restart finds.
 */
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/clients/ClientsTableModel.h"

#include "core/clientimport/ClientImportMark.h"
#include "core/csv/CSV.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/NumberSequence.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/SyncTables.h"
#include "core/values/PlainText.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

using ::PrintTo;

// A file in the folder with these bytes; answers its path.
QString written(
    const QTemporaryDir &folder, const QByteArray &bytes, const QString &name = "file.csv")
{
    // Opening for writing empties a file of the same name, so a second call with the default name
    // replaces the first file. The QFile closes on return, which flushes the bytes before anyone
    // reads the path.
    const QString path = folder.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

QStringList displayNames(const QList<Client *> &clients)
{
    QStringList names;
    for (const Client *client : clients)
        names.append(client->displayName());
    return names;
}

// The members are built in the order they are declared and go in reverse, so the model is gone
// before the store and the business it points to. The constructor's body runs after all of them:
// the country is set on a business the model already has, and a new client still gets it.
class ClientsModelTest : public ::testing::Test
{
protected:
    ClientsModelTest()
    {
        m_business->setCountryCode(QStringLiteral("DE"));
    }

    // The client is put in the context and not saved. Tests that depend on what the store itself
    // holds call save afterwards.
    Client *client(const QString &name, const QString &city = QString())
    {
        Client *client = m_store.insert<Client>();
        client->setName(name);
        client->setCity(city);
        return client;
    }

    void giveDocument(Client *client)
    {
        m_store.insert<Document>()->setClient(client);
    }

    QString file(const QByteArray &bytes, const QString &name = QStringLiteral("clients.csv"))
    {
        return written(m_folder, bytes, name);
    }

    InMemoryStore m_store;
    Business *const m_business = m_store.insert<Business>();
    ClientsModel m_model {m_store.context(), m_business, QLocale(QLocale::English)};
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(ClientsModelTest, new_client_is_numbered_in_the_business_country_and_selected_alone)
{
    // Everything newClient has to undo is set up first: a search that would hide the new client, a
    // closed inspector and another client selected.
    m_model.setSearchText(QStringLiteral("acme"));
    m_model.setShowsInspector(false);
    m_model.setSelection({client(QStringLiteral("Acme"))->uuid()});
    QSignalSpy focus(&m_model, &ClientsModel::focusNameRequestChanged);

    const Client *made = m_model.newClient();

    EXPECT_EQ(made->countryCode(), "DE");
    EXPECT_FALSE(made->number().isEmpty());
    EXPECT_EQ(m_model.searchText(), "");
    EXPECT_EQ(m_model.selection(), QSet<QUuid>({made->uuid()}));
    EXPECT_TRUE(m_model.showsInspector());
    // The request is a count rather than a flag: one new client raises it to 1, with one signal.
    EXPECT_EQ(m_model.focusNameRequest(), 1);
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(ClientsModelTest, new_client_twice_without_typing_leaves_one)
{
    // The second call finds the first client still blank and deletes it. The number and the
    // country newClient gave it don't count as something entered.
    const Client *first = m_model.newClient();
    const Client *second = m_model.newClient();

    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(m_model.allClients(), QList<Client *>({const_cast<Client *>(second)}));
}

struct LeaveRow
{
    const char *name;
    std::function<void(Client *)> edit;
    bool kept;
};

class LeavingNewClient : public ClientsModelTest, public ::testing::WithParamInterface<LeaveRow>
{ };

// Selecting another client is what makes the model judge the one being left. The edit comes after
// newClient, so a number or a country in the table replaces one the model had filled in.
TEST_P(LeavingNewClient, keeps_it_only_when_something_was_entered)
{
    Client *other = client(QStringLiteral("Other"));
    Client *made = m_model.newClient();
    GetParam().edit(made);

    m_model.setSelection({other->uuid()});

    EXPECT_EQ(!made->isDeleted(), GetParam().kept);
}

// What is kept has a visible character typed into it or a contact person added. A changed number
// or country doesn't keep a client, nor does a name of spaces and a line break, though each of
// them is an edit.
const LeaveRow kLeaveRows[] = {
    {"nothing", [](Client *) {}, false},
    {"one_letter_of_name", [](Client *c) { c->setName(QStringLiteral("A")); }, true},
    {"one_letter_of_notes", [](Client *c) { c->setNotes(QStringLiteral("x")); }, true},
    {"a_contact_person", [](Client *c) { c->addContact(); }, true},
    {"number_only", [](Client *c) { c->setNumber(QStringLiteral("C-9999")); }, false},
    {"country_only", [](Client *c) { c->setCountryCode(QStringLiteral("FR")); }, false},
    {"spaces_only", [](Client *c) { c->setName(QStringLiteral("  \n")); }, false},
};
INSTANTIATE_TEST_SUITE_P(Table, LeavingNewClient, ::testing::ValuesIn(kLeaveRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClientsModelTest, remove_blank_clients_keeps_entered_ones_and_ones_with_documents)
{
    // None of the three comes from newClient, so the sweep has to judge every client by its
    // content. `blank` goes in spite of its number, while `billed` has no name either and stays
    // because a document points to it.
    Client *blank = client(QString());
    blank->setNumber(QStringLiteral("C-0001"));
    Client *named = client(QStringLiteral("Named"));
    Client *billed = client(QString());
    giveDocument(billed);

    m_model.removeBlankClients();

    EXPECT_TRUE(blank->isDeleted());
    EXPECT_FALSE(named->isDeleted());
    EXPECT_FALSE(billed->isDeleted());
}

// Someone may be filling it in over there: deleting it here would win over their edits.
TEST_F(ClientsModelTest, remove_blank_clients_keeps_a_blank_one_from_another_computer)
{
    Client *theirs = client(QString());
    Client *mine = client(QString());
    // Saved first, so that both clients are in the store and the entry below can name one by its
    // primary key. The two are equally blank; only `theirs` gets an entry that marks it as made
    // elsewhere, and that alone keeps it.
    m_store.context()->save();
    SyncTables(*m_store.context()->store())
        .setEntry({QStringLiteral("Client"), theirs->objectID().primaryKey(),
            QStringLiteral("made-elsewhere"), QString(), false, true});

    m_model.removeBlankClients();

    EXPECT_FALSE(theirs->isDeleted());
    EXPECT_TRUE(mine->isDeleted());
}

// Only names that may be blank are read: every kind of space or line break alone still makes
// a blank client, saved or not, and a name past ASCII that isn't one keeps its client.
TEST_F(ClientsModelTest, remove_blank_clients_finds_names_of_any_space_saved_or_not)
{
    // Past ASCII these are the next line character, the no-break space, the em space, the line
    // separator and the ideographic space. Among the names kept, " x" starts like a blank one, so
    // a look at the first character isn't enough.
    const QStringList blankNames = {QString(), u" "_qs, u"\t"_qs, u"\n\r"_qs,
        QString(QChar(0x85)), QString(QChar(0xA0)), QString(QChar(0x2003)),
        QString(QChar(0x2028)) + u' ', QString(QChar(0x3000))};
    const QStringList keptNames = {u"Acme"_qs, u"Ärzte"_qs, u" x"_qs, u"!"_qs, u"東京"_qs};
    QList<Client *> blanks;
    QList<Client *> kept;
    // The first round is saved and the second stays in the context alone, so each name is met both
    // ways: 18 clients to delete and 10 to keep. A sweep that asked only the store would miss the
    // second round.
    for (const bool saved : {true, false}) {
        for (const QString &name : blankNames)
            blanks.append(client(name));
        for (const QString &name : keptNames)
            kept.append(client(name));
        if (saved)
            m_store.context()->save();
    }

    m_model.removeBlankClients();

    for (const Client *blank : std::as_const(blanks))
        EXPECT_TRUE(blank->isDeleted()) << "left blank: " << blank->name().toStdString();
    for (const Client *other : std::as_const(kept))
        EXPECT_FALSE(other->isDeleted()) << "deleted: " << other->name().toStdString();
}

TEST_F(ClientsModelTest, visible_clients_match_every_word_and_sort_stably)
{
    Client *berlin = client(QStringLiteral("Muller"), QStringLiteral("Berlin"));
    Client *bern = client(QStringLiteral("Muller"), QStringLiteral("Bern"));
    Client *other = client(QStringLiteral("Alpha"), QStringLiteral("Berlin"));
    const QList<Client *> all = {berlin, bern, other};

    // Each word has to be found, though not in the same field: "müller" matches the name Muller,
    // accent aside, and "berlin" the city. `bern` fails on the second word and `other` on the
    // first.
    m_model.setSearchText(QStringLiteral("müller berlin"));
    EXPECT_EQ(m_model.visibleClients(all), QList<Client *>({berlin}));

    // A search of spaces has no words and lets everyone through. Names decide the order, and the
    // two Mullers stay in the order they were passed in.
    m_model.setSearchText(QStringLiteral("   "));
    EXPECT_EQ(m_model.visibleClients(all), QList<Client *>({other, berlin, bern}));

    // The false means descending, so Bern comes before Berlin. The two clients in Berlin keep the
    // order of `all`; turning an ascending result round would have swapped them.
    m_model.setSortOrder({{ClientSort::Key::city, false}});
    EXPECT_EQ(m_model.visibleClients(all), QList<Client *>({bern, berlin, other}));
}

TEST_F(ClientsModelTest, sort_keys_compare_numbers_naturally_and_country_codes_plainly)
{
    Client *nine = client(QStringLiteral("b"));
    nine->setNumber(QStringLiteral("C-9"));
    nine->setCountryCode(QStringLiteral("de"));
    Client *ten = client(QStringLiteral("a"));
    ten->setNumber(QStringLiteral("C-10"));
    ten->setCountryCode(QStringLiteral("DE"));

    // Compared as text, C-10 would come before C-9. Country codes are compared as text, and
    // capitals have the lower character codes, so DE precedes de. Both lists go in the wrong way
    // round, so a sort that did nothing would fail.
    m_model.setSortOrder({{ClientSort::Key::number, true}});
    EXPECT_EQ(m_model.visibleClients({ten, nine}), QList<Client *>({nine, ten}));
    m_model.setSortOrder({{ClientSort::Key::countryCode, true}});
    EXPECT_EQ(m_model.visibleClients({nine, ten}), QList<Client *>({ten, nine}));
}

TEST_F(ClientsModelTest, request_delete_sorts_by_display_name_and_drops_unknown_ids)
{
    const QSet<QUuid> ids = {client(QStringLiteral("Client 10"))->uuid(),
        client(QStringLiteral("beta"))->uuid(), client(QStringLiteral("Client 9"))->uuid(),
        client(QStringLiteral(" "))->uuid(), QUuid::createUuid()};

    // Five ids give four clients, as the random one belongs to nobody. The ids come in a set,
    // which has no order, so the order below is the sort's own: case is ignored, 9 comes before
    // 10, and the name of one space sorts as the "Untitled Client" it is shown as.
    m_model.requestDelete(ids);
    EXPECT_EQ(displayNames(m_model.pendingDeletion()),
        QStringList({"beta", "Client 9", "Client 10", "Untitled Client"}));

    // A new request replaces the one before, so an empty one, or one of unknown ids only, leaves
    // nothing pending.
    m_model.requestDelete({});
    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
    m_model.requestDelete({QUuid::createUuid()});
    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
}

TEST_F(ClientsModelTest, confirm_delete_keeps_clients_with_documents_selected)
{
    Client *a = client(QStringLiteral("A"));
    Client *b = client(QStringLiteral("B"));
    Client *billed = client(QStringLiteral("C"));
    giveDocument(billed);
    const QSet<QUuid> all = {a->uuid(), b->uuid(), billed->uuid()};
    m_model.setSelection(all);
    m_model.requestDelete(all);
    // A client with a document doesn't hold up the others: A and B are deleted below, and the
    // selection shrinks to the one that stayed.
    EXPECT_EQ(m_model.deletionBlockedBy(), QList<Client *>({billed}));

    m_model.confirmDelete();

    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(b->isDeleted());
    EXPECT_FALSE(billed->isDeleted());
    EXPECT_EQ(m_model.selection(), QSet<QUuid>({billed->uuid()}));
    EXPECT_TRUE(m_model.pendingDeletion().isEmpty());
}

TEST_F(ClientsModelTest, confirm_delete_of_the_blank_new_client_deletes_it_once)
{
    Client *made = m_model.newClient();
    // Two ways of deleting meet here: the confirmed one, and the one for a blank new client that
    // is no longer selected. The client must go through just one of them.
    m_model.requestDelete({made->uuid()});

    m_model.confirmDelete();

    EXPECT_TRUE(made->isDeleted());
    EXPECT_TRUE(m_model.selection().isEmpty());
    EXPECT_TRUE(m_model.allClients().isEmpty());
}

TEST_F(ClientsModelTest, a_client_chosen_in_the_open_editor_is_never_deleted_here)
{
    Client *blankNew = m_model.newClient();
    Client *chosen = client(QStringLiteral("Chosen"));
    // A context on top of the main one stands in for the editor. Its documents aren't saved, so
    // the main context knows nothing of them, and the model has to look further than its own
    // records to find the clients in use. Each document is given the editor context's own object
    // for the client, looked up by id.
    Context session(m_store.context());
    for (Client *used : {blankNew, chosen}) {
        session.insertNew<Document>()->setClient(
            static_cast<Client *>(session.existingObject(used->objectID())));
    }

    m_model.setSelection({chosen->uuid()}); // leaves the blank new client
    // The blank client has now met both ways a blank one is removed, being left and being swept
    // up; `chosen` meets the confirmed deletion next.
    m_model.removeBlankClients();
    m_model.requestDelete({chosen->uuid()});
    EXPECT_EQ(m_model.deletionBlockedBy(), QList<Client *>({chosen}));
    m_model.confirmDelete();

    EXPECT_FALSE(blankNew->isDeleted());
    EXPECT_FALSE(chosen->isDeleted());
    session.save();
}

struct FailureRow
{
    const char *name;
    // Makes the file and answers its path and the failure expected.
    std::function<std::pair<QString, QString>(const QTemporaryDir &)> make;
};

class BeginImportFailure : public ClientsModelTest,
                           public ::testing::WithParamInterface<FailureRow>
{ };

TEST_P(BeginImportFailure, sets_the_failure_and_opens_no_session)
{
    // The file is made here and not with the table, because the table is built before any test has
    // a folder. What the maker itself expects is thereby reported under the test it belongs to.
    const auto [path, expected] = GetParam().make(m_folder);
    QSignalSpy sessions(&m_model, &ClientsModel::importSessionChanged);

    m_model.beginImport(path);

    EXPECT_EQ(m_model.importFailure(), std::optional<QString>(expected));
    EXPECT_EQ(m_model.importSession(), nullptr);
    EXPECT_EQ(sessions.count(), 0);
}

const QString kNotText = QStringLiteral(
    "The file isn't readable text. Save it as CSV from your spreadsheet app and try again.");

const FailureRow kFailureRows[] = {
    {"empty_file",
        [](const QTemporaryDir &folder) {
            return std::pair(written(folder, {}), QString("The file has no rows."));
        }},
    {"blank_lines_only",
        [](const QTemporaryDir &folder) {
            return std::pair(written(folder, " \n\n"), QString("The file has no rows."));
        }},
    {"binary_file",
        [](const QTemporaryDir &folder) {
            // The length is given because the bytes contain zeros: without it the array would end
            // after the first byte.
            return std::pair(
                written(folder, QByteArray("\x01\x00\x80\x81\x00\x02", 6)), kNotText);
        }},
    {"missing_file",
        [](const QTemporaryDir &folder) {
            // The system words this error, so the text isn't written out here: opening the same
            // missing path gives the one to expect.
            const QString path = folder.filePath(QStringLiteral("missing.csv"));
            QFile probe(path);
            EXPECT_FALSE(probe.open(QIODevice::ReadOnly));
            return std::pair(path, probe.errorString());
        }},
    // Anything but a regular file is refused before it is opened: a pipe would never end.
    {"a_folder",
        [](const QTemporaryDir &folder) { return std::pair(folder.path(), kNotText); }},
    {"a_named_pipe",
        [](const QTemporaryDir &folder) {
            const QString path = folder.filePath(QStringLiteral("pipe.csv"));
            SpecialFiles::makePipe(path);
            return std::pair(path, kNotText);
        }},
    {"a_socket",
        [](const QTemporaryDir &folder) {
            const QString path = folder.filePath(QStringLiteral("socket.csv"));
            SpecialFiles::makeSocket(path);
            return std::pair(path, kNotText);
        }},
    {"over_50_MB_sparse",
        [](const QTemporaryDir &folder) {
            const QString path = written(folder, {});
            // Sparse: nothing is written, and a read would take noticeable time and memory.
            EXPECT_TRUE(QFile::resize(path, CSV::maximumSize + 1));
            return std::pair(path, QString("That file is over 50 MB. Choose a smaller file."));
        }},
};
INSTANTIATE_TEST_SUITE_P(Table, BeginImportFailure, ::testing::ValuesIn(kFailureRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClientsModelTest, begin_import_opens_a_session_on_the_stored_clients)
{
    client(QStringLiteral("Acme"));
    m_model.setChoosingImportFile(true);

    // Acme is stored and counts as a duplicate, which leaves Beta as the one client to import. The
    // switch for choosing a file is still on afterwards: beginImport leaves it to whoever turned
    // it on.
    m_model.beginImport(file("Name,City\nAcme,Bonn\nBeta,Bonn\n", "list.csv"));

    ASSERT_NE(m_model.importSession(), nullptr);
    EXPECT_EQ(m_model.importSession()->fileName(), "list.csv");
    EXPECT_EQ(m_model.importSession()->existing().size(), 1);
    EXPECT_EQ(m_model.importSession()->defaultCountry(), "DE");
    EXPECT_EQ(m_model.importSession()->importCount(), 1);
    EXPECT_FALSE(m_model.importFailure());
    EXPECT_TRUE(m_model.choosingImportFile());
}

TEST_F(ClientsModelTest, finish_import_selects_exactly_the_new_clients)
{
    Client *acme = client(QStringLiteral("Acme"));
    m_model.setSelection({acme->uuid()});
    m_model.setSearchText(QStringLiteral("acme"));
    // Acme is skipped, so the store ends with three clients and the selection with two. The old
    // search for "acme" would hide both new ones and has to go. A file this small is imported
    // before finishImport returns, which is why the checks need no event loop.
    m_model.beginImport(file("Name,City\nAcme,Bonn\nBeta,Bonn\nGamma,\n"));

    m_model.finishImport();

    // A set comes in no fixed order, so the names are sorted before they are compared.
    QStringList selected;
    for (const QUuid &uuid : m_model.selection())
        selected.append(m_model.client(uuid)->name());
    selected.sort();
    EXPECT_EQ(selected, QStringList({"Beta", "Gamma"}));
    EXPECT_EQ(m_model.searchText(), "");
    EXPECT_EQ(m_model.importSession(), nullptr);
    EXPECT_EQ(m_model.allClients().size(), 3);
    EXPECT_FALSE(m_model.importNotice());
}

TEST_F(ClientsModelTest, finish_import_of_nothing_empties_the_selection)
{
    Client *acme = client(QStringLiteral("Acme"));
    m_model.setSelection({acme->uuid()});
    m_model.beginImport(file("Name\nAcme\n"));

    // The selection becomes the clients this import made, and it made none. Acme was selected
    // before, matches the row and still isn't selected after.
    m_model.finishImport();

    EXPECT_TRUE(m_model.selection().isEmpty());
    EXPECT_EQ(m_model.importSession(), nullptr);
    EXPECT_EQ(m_model.allClients(), QList<Client *>({acme}));
}

TEST_F(ClientsModelTest, finish_import_without_a_session_does_nothing)
{
    m_model.setSearchText(QStringLiteral("x"));
    QSignalSpy selection(&m_model, &ClientsModel::selectionChanged);

    m_model.finishImport();

    EXPECT_EQ(m_model.searchText(), "x");
    EXPECT_EQ(selection.count(), 0);
}

TEST_F(ClientsModelTest, finish_import_reports_clients_left_without_a_number)
{
    // A pattern that can't be parsed numbers nobody.
    m_business->setClientNumberFormat(QStringLiteral("{nope}"));
    // A bad pattern doesn't stop the import: both clients are made without a number, and the
    // notice counts them.
    m_model.beginImport(file("Name\nAcme\nBeta\n"));

    m_model.finishImport();

    EXPECT_EQ(m_model.importNotice(),
        std::optional<QString>("2 imported clients have no client number. Check the format in "
                               "Settings › Numbering."));
}

namespace {

// A business in a store whose tables can be broken, and the model over it.
struct FailingClients
{
    // The members exist by the time this body runs, so the business is saved while the tables are
    // still whole. A test breaks one afterwards and sees the failure only in the call it makes
    // next.
    FailingClients() { store.context()->save(); }

    FailingStore store;
    Business *const business = store.context()->insertNew<Business>();
    ClientsModel model {store.context(), business};
    QTemporaryDir folder;
};

} // namespace

TEST(ClientsModelFailingStore, reads_of_a_broken_client_table_find_nothing_and_import_stops)
{
    FailingClients failing;
    const QString path = written(failing.folder, "Name\nAcme\n");
    // The table breaks after the model is made and before the import starts. The file itself is
    // fine, so the import stops at comparing it with the stored clients. Lists and lookups answer
    // with nothing, and importFailure holds the reason.
    failing.store.breakTable("Client");

    failing.model.beginImport(path);

    EXPECT_TRUE(failing.model.allClients().isEmpty());
    EXPECT_EQ(failing.model.client(QUuid::createUuid()), nullptr);
    EXPECT_EQ(failing.model.importSession(), nullptr);
    ASSERT_TRUE(failing.model.importFailure());
    EXPECT_FALSE(failing.model.importFailure()->isEmpty());
}

TEST(ClientsModelFailingStore, failing_apply_leaves_no_client_and_keeps_the_session_open)
{
    FailingClients failing;
    failing.model.beginImport(written(failing.folder, "Name\nAcme\nBeta\n"));
    ASSERT_NE(failing.model.importSession(), nullptr);
    // Broken only now, as the session couldn't have opened otherwise. When the import fails
    // partway, the clients it had made leave the context again, and the session stays with its
    // error so that the user can go on from there.
    failing.store.breakTable("Client");

    failing.model.finishImport();

    EXPECT_NE(failing.model.importSession(), nullptr);
    ASSERT_TRUE(failing.model.importError());
    EXPECT_FALSE(failing.model.importError()->isEmpty());
    EXPECT_TRUE(failing.store.context()->insertedObjects().isEmpty());
    EXPECT_TRUE(failing.model.selection().isEmpty());
}

TEST(ClientsModelFailingStore, a_new_client_that_cannot_be_numbered_is_not_made)
{
    FailingClients failing;
    failing.store.breakTable("NumberSequence");

    EXPECT_EQ(failing.model.newClient(), nullptr);

    ASSERT_TRUE(failing.model.failure());
    EXPECT_FALSE(failing.model.failure()->isEmpty());
    // Only clients are looked for among the inserted records; one of another kind wouldn't matter
    // here. The client must be gone from the context as well as from the answer, or the next save
    // would write it without a number.
    const QList<Record *> inserted = failing.store.context()->insertedObjects();
    EXPECT_TRUE(std::none_of(inserted.cbegin(), inserted.cend(),
        [](const Record *record) { return dynamic_cast<const Client *>(record) != nullptr; }));
    EXPECT_TRUE(failing.model.selection().isEmpty());
}

namespace {

// A file of more rows than are imported at once, each with a contact person.
QByteArray manyRows(int count)
{
    QByteArray bytes = "Company,Name,Email\n";
    for (int row = 0; row < count; ++row) {
        const QByteArray n = QByteArray::number(row);
        bytes += "Firm " + n + ",Jana " + n + ",jana" + n + "@firm.test\n";
    }
    return bytes;
}

int clientSequenceValue(Context *context)
{
    // There is no filter, so this suits a store where only clients have been numbered. A store
    // without a sequence answers 0.
    FetchRequest request;
    request.entityName = QString::fromLatin1(NumberSequence::entityName);
    const QList<NumberSequence *> sequences = context->fetchAs<NumberSequence>(request);
    return sequences.isEmpty() ? 0 : int(sequences.first()->lastValue());
}

// Every client whole: numbered, its contact person with it.
void expectWhole(const QList<Client *> &clients)
{
    for (const Client *client : clients) {
        EXPECT_FALSE(client->number().isEmpty()) << client->name().toStdString();
        EXPECT_EQ(client->contacts().size(), 1) << client->name().toStdString();
    }
}

// Turns the event loop until the model's import session is open with its preview there.
void awaitPreview(const ClientsModel &model)
{
    const QDeadlineTimer deadline(60'000);
    // The session may not be there yet, so it is checked before it is asked about its preview.
    // Each pass handles events for at most 20 ms or so, which keeps the deadline in sight.
    while ((!model.importSession() || model.importSession()->isPlanning())
        && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(model.importSession(), nullptr);
    ASSERT_FALSE(model.importSession()->isPlanning()) << "the preview never came";
}

} // namespace

TEST_F(ClientsModelTest, a_large_import_goes_in_steps_with_its_progress_and_tables_held)
{
    constexpr int rows = int(ClientsModel::rowsAtOnce) * 3;
    m_model.beginImport(file(manyRows(rows)));
    awaitPreview(m_model);
    QList<double> progress;
    // The end of an import arrives as a progress without a value and is noted as -1. That is why
    // the last entry is left out when the order is checked below and is then expected to be -1.
    QObject::connect(&m_model, &ClientsModel::importProgressChanged, &m_model,
        [&] { progress.append(m_model.importProgress().value_or(-1)); });

    m_model.finishImport();

    // finishImport has returned with the work still ahead. Until the last step the session stays
    // open, and holdsRows tells the tables to wait with their rows.
    ASSERT_TRUE(m_model.importProgress().has_value()) << "the whole file went at once";
    EXPECT_TRUE(m_model.holdsRows());
    EXPECT_NE(m_model.importSession(), nullptr);
    const QDeadlineTimer deadline(60'000);
    while (m_model.importProgress() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(m_model.importProgress().has_value());
    EXPECT_GT(progress.size(), 2);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1)) << "progress went back";
    EXPECT_EQ(progress.last(), -1);
    EXPECT_FALSE(m_model.holdsRows());
    EXPECT_EQ(m_model.importSession(), nullptr);
    EXPECT_EQ(m_model.allClients().size(), rows);
    EXPECT_EQ(m_model.selection().size(), rows);
    expectWhole(m_model.allClients());
}

TEST_F(ClientsModelTest, a_large_imports_end_puts_the_new_rows_in_order_without_reading_them_again)
{
    // These three spread the imported rows out: "aachen" belongs before them and "Zeta" after, and
    // "Firm 15" has the name of an imported one. That row has an address and the stored client
    // none, and the two stay separate, hence the `rows + 3` below.
    client(QStringLiteral("Firm 15"));
    client(QStringLiteral("Zeta"));
    client(QStringLiteral("aachen"));
    m_store.context()->processPendingChanges();
    ClientsTableModel table(&m_model, QLocale(QLocale::English));
    constexpr int rows = int(ClientsModel::rowsAtOnce) * 3;
    m_model.beginImport(file(manyRows(rows)));
    awaitPreview(m_model);
    // The store as the last step left it: the table reads nothing from here on.
    Store *const store = m_store.context()->store();
    std::optional<quint64> readsAtTheEnd;
    QObject::connect(&m_model, &ClientsModel::importProgressChanged, &m_model, [&] {
        if (!m_model.importProgress())
            readsAtTheEnd = store->statementCount();
    });

    m_model.finishImport();
    const QDeadlineTimer deadline(60'000);
    // The end of the import isn't enough to wait for: the table puts the new rows in order
    // afterwards and shows them on a later turn.
    while ((m_model.importProgress() || table.rowCount() < rows + 3) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(readsAtTheEnd.has_value()) << "the import never ended";
    // A few turns more, so that a late read by the table would still be counted in the comparison
    // below.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();

    // This has to come before `fresh` is made, since that table does read the store.
    EXPECT_EQ(store->statementCount(), *readsAtTheEnd) << "the table read the store again";
    ASSERT_EQ(table.rowCount(), rows + 3);
    EXPECT_EQ(table.totalCount(), rows + 3);
    // Read at once, as a large library isn't.
    ClientsTableModel fresh(&m_model, QLocale(QLocale::English));
    fresh.setReadSlice(std::numeric_limits<int>::max());
    fresh.reload();
    std::vector<int> imported;
    // `fresh` gives the right order, and the table must match it row by row. Looking a uuid up
    // must lead back to the same row, as a stale index would not. The imported rows are gathered
    // from top to bottom, so rows() has to answer in ascending order too.
    for (int row = 0; row < table.rowCount(); ++row) {
        ASSERT_EQ(table.uuid(row), fresh.uuid(row))
            << "row " << row << ": " << table.client(row)->name().toStdString();
        ASSERT_EQ(table.row(table.uuid(row)), row);
        if (m_model.selection().contains(table.uuid(row)))
            imported.push_back(row);
    }
    EXPECT_EQ(imported.size(), size_t(rows));
    EXPECT_EQ(table.rows(m_model.selection()), imported);
}

TEST_F(ClientsModelTest, a_client_renamed_while_a_large_imports_rows_are_put_in_order_keeps_them)
{
    Client *stored = client(QStringLiteral("Firm 15"));
    m_store.context()->processPendingChanges();
    // The table's only arranging thread held until let go.
    QThreadPool arrangers;
    arrangers.setMaxThreadCount(1);
    QSemaphore hold;
    arrangers.start([&hold] { hold.acquire(); });
    ClientsTableModel table(&m_model, QLocale(QLocale::English), nullptr, &arrangers);
    constexpr int rows = int(ClientsModel::rowsAtOnce) * 2;
    m_model.beginImport(file(manyRows(rows)));
    awaitPreview(m_model);
    m_model.finishImport();
    QDeadlineTimer deadline(60'000);
    while (m_model.importProgress() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(m_model.importProgress()) << "the import never ended";

    // The arranging thread is still held, so the client is renamed after the import's end and
    // before the new rows have been put in order. An order worked out for "Firm 15" no longer
    // holds: the client belongs in row 0, and the imported rows must neither be lost nor end up in
    // the old order.
    stored->setName(QStringLiteral("Aachen"));
    m_store.context()->processPendingChanges();
    hold.release();
    deadline = QDeadlineTimer(60'000);
    // An idle thread alone proves little, since its result reaches the table on a turn of the
    // event loop; so the number of rows is waited for as well.
    while ((arrangers.activeThreadCount() > 0 || table.rowCount() < rows + 1)
        && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_EQ(table.rowCount(), rows + 1) << "the imported rows were left out";
    // Read at once, as a large library isn't.
    ClientsTableModel fresh(&m_model, QLocale(QLocale::English));
    fresh.setReadSlice(std::numeric_limits<int>::max());
    fresh.reload();
    for (int row = 0; row < table.rowCount(); ++row)
        ASSERT_EQ(table.uuid(row), fresh.uuid(row)) << "row " << row;
    EXPECT_EQ(table.row(stored->uuid()), 0);
}

TEST_F(ClientsModelTest, going_while_a_preview_is_worked_out_never_waits_for_it)
{
    // The preview waits behind a task that holds the readers' only thread until let go.
    QThreadPool readers;
    readers.setMaxThreadCount(1);
    QSemaphore hold;
    readers.start([&hold] { hold.acquire(); });
    auto model = std::make_unique<ClientsModel>(
        m_store.context(), m_business, QLocale(QLocale::English), nullptr, &readers);
    // Past `planInPlace` rows the preview goes to the readers' pool, where it queues behind the
    // held task and can't start.
    model->beginImport(file(manyRows(int(ClientImportSession::planInPlace) + 100)));
    ASSERT_NE(model->importSession(), nullptr);
    ASSERT_TRUE(model->importSession()->isPlanning());

    // Lets the preview go only if the model still waits after a while.
    QSemaphore gone;
    std::atomic<bool> waited = false;
    // If the model goes quickly, `gone` is released and this thread ends at once. If it hangs, ten
    // seconds pass, `waited` is set and the hold is let go, so the preview can run, the reset
    // below returns, and the test fails instead of standing still.
    std::thread watchdog([&] {
        if (!gone.tryAcquire(1, 10'000)) {
            waited = true;
            hold.release();
        }
    });
    model.reset();
    gone.release();
    watchdog.join();
    EXPECT_FALSE(waited) << "the model waited for the preview as it went";
    // The hold is released once in either case, here or by the watchdog. The pool must be done
    // before the function ends, because its first task uses `hold` by reference and `hold` is
    // destroyed before the pool.
    if (!waited)
        hold.release();
    readers.waitForDone();
}

// Turns the event loop until the model's import session is open.
void awaitSession(const ClientsModel &model)
{
    const QDeadlineTimer deadline(60'000);
    // A failure ends the wait too, so a file that can't be read is reported at once and not after
    // a minute.
    while (!model.importSession() && !model.importFailure() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(model.importSession(), nullptr);
}

// Each client's address and name, in order.
QStringList knownKeys(const QList<ClientImport::Known> &clients)
{
    // Sorted, so that two lists are equal when they hold the same clients, whatever order they
    // were read in.
    QStringList keys;
    for (const ClientImport::Known &client : clients)
        keys.append(client.email + u'|' + client.name);
    keys.sort();
    return keys;
}

// The clients the store holds, without the context's unsaved changes.
qint64 storedClientCount(Context *context)
{
    FetchRequest request {QString::fromLatin1(Client::entityName)};
    request.includesPendingChanges = false;
    return context->count(request);
}

TEST_F(ClientsModelTest, a_large_imports_steps_are_saved_as_they_go_and_its_end_leaves_nothing_to_save)
{
    constexpr int rows = int(ClientsModel::rowsAtOnce) * 3;
    m_model.beginImport(file(manyRows(rows)));
    awaitPreview(m_model);
    Context *const context = m_store.context();
    // After each step, what it made is in the store already, with the mark of the import
    // saying so.
    QList<qint64> unsaved;
    QList<qint64> unmarked;
    QObject::connect(&m_model, &ClientsModel::importProgressChanged, &m_model, [&] {
        // Neither the start, at 0, nor the end, without a value, is a step. What is left is a
        // report after each step, with 1 for the last.
        if (!m_model.importProgress() || *m_model.importProgress() == 0)
            return;
        // The context counts unsaved clients and the store doesn't, so the difference is what the
        // step left unsaved, and it has to be 0.
        unsaved.append(qint64(m_model.allClients().size()) - storedClientCount(context));
        const std::optional<ClientImportMark> mark = ClientImportMark::saved(*context->store());
        // The store was empty at first, so its count is what the import has made so far, and the
        // mark must give the same number. A missing mark is noted as -1 and can't pass for a
        // match. At 1 the import is complete, and its last save must have removed the mark.
        if (*m_model.importProgress() < 1)
            unmarked.append(mark ? storedClientCount(context) - mark->kept : -1);
        else
            EXPECT_FALSE(mark) << "the last step's save left the mark";
    });

    m_model.finishImport();
    const QDeadlineTimer deadline(60'000);
    while (m_model.importProgress() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_FALSE(m_model.importProgress().has_value()) << "the import never ended";
    EXPECT_GT(unsaved.size(), 2);
    // The expected list has as many zeros as there were steps, so one bad step shows up with its
    // position.
    EXPECT_EQ(unsaved, QList<qint64>(unsaved.size(), 0)) << "a step was left unsaved";
    EXPECT_GT(unmarked.size(), 1);
    EXPECT_EQ(unmarked, QList<qint64>(unmarked.size(), 0)) << "a step's save had no mark, or one "
                                                              "that said other than it saved";
    EXPECT_FALSE(ClientImportMark::saved(*context->store())) << "the import's end left its mark";
    EXPECT_EQ(storedClientCount(context), rows);
    EXPECT_FALSE(context->hasChanges()) << "the end left a save of the import to the autosaver";
    expectWhole(m_model.allClients());
}

struct StopRow
{
    const char *name;
    bool quits; // else the sheet's Cancel
};

class StoppedImport : public ClientsModelTest, public ::testing::WithParamInterface<StopRow>
{
};

// A quit takes an import back as its Cancel does: nothing of it stays, in the context or in the
// store, and the numbers it took are given back. Cancel answers at once and takes the clients
// back over turns.
TEST_P(StoppedImport, keeps_nothing_when_quitting_or_cancelled)
{
    Client *before = client(QStringLiteral("Before"));
    before->setNumber(QStringLiteral("C-0001"));
    const int sequenceBefore = clientSequenceValue(m_store.context());
    auto model = std::make_unique<ClientsModel>(m_store.context(), m_business);
    // Twenty steps' worth of rows, so that the three turns below end well inside the import.
    model->beginImport(file(manyRows(int(ClientsModel::rowsAtOnce) * 20)));
    awaitPreview(*model);
    model->finishImport();
    // A few steps in.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(model->importProgress().has_value());
    ASSERT_GT(*model->importProgress(), 0.0);
    ASSERT_LT(*model->importProgress(), 1.0);
    // `before` accounts for one, so more than 1 means that imported clients are in the store too
    // and a cancel has something to take back there.
    ASSERT_GT(storedClientCount(m_store.context()), 1) << "no step was saved";
    ASSERT_TRUE(ClientImportMark::saved(*m_store.context()->store())) << "no mark was saved";

    if (GetParam().quits) {
        // The model is destroyed right after this call and gets no further turn, so everything has
        // to be taken back before the call returns.
        model->cancelImportNow();
        model.reset();
    } else {
        model->cancelImport();
        // For the user the import is over with the click: no session and no progress. holdsRows
        // stays on while the clients are taken back in shares, and it is the sign to wait for.
        EXPECT_EQ(model->importSession(), nullptr);
        EXPECT_FALSE(model->importProgress().has_value());
        EXPECT_TRUE(model->holdsRows()) << "every client was taken back in the click's turn";
        const QDeadlineTimer deadline(60'000);
        while (model->holdsRows() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(model->holdsRows());
        EXPECT_FALSE(model->importNotice());
    }
    m_store.context()->processPendingChanges();
    QCoreApplication::processEvents();

    FetchRequest request;
    request.entityName = QString::fromLatin1(Client::entityName);
    // The context and the store are asked separately: steps had been saved, so dropping unsaved
    // changes wouldn't have been enough. The sequence is back where it stood, and the next client
    // gets the number it would have had without the import.
    EXPECT_EQ(m_store.context()->fetchAs<Client>(request), QList<Client *>({before}));
    EXPECT_EQ(clientSequenceValue(m_store.context()), sequenceBefore);
    EXPECT_EQ(storedClientCount(m_store.context()), 1);
    EXPECT_FALSE(m_store.context()->hasChanges()) << "what was taken back wasn't saved";
    EXPECT_FALSE(ClientImportMark::saved(*m_store.context()->store()))
        << "an import taken back left its mark";
    // Nothing runs on after the model is gone or the import taken back.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(m_store.context()->fetchAs<Client>(request).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedImport,
    ::testing::Values(StopRow {"quitting", true}, StopRow {"cancelling", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The file's rows, each a duplicate of a stored client only as the library stands when the
// session opens; the rest new.
// Each step of a large import, and each share of its undo, lets the window's timers and input
// have a turn before the next one: taken two in a row, they kept the window waiting as long
// again.
TEST_F(ClientsModelTest, a_large_import_and_its_undo_let_the_window_answer_after_every_step)
{
    m_model.beginImport(file(manyRows(int(ClientsModel::rowsAtOnce) * 20)));
    awaitPreview(m_model);
    // Tells the saves that matter from others: one counts when a client is among the records it
    // inserted or deleted. Both are needed, as steps insert clients and shares of the undo delete
    // them.
    const auto clients = [](const QList<ObjectID> &ids) {
        return std::any_of(ids.cbegin(), ids.cend(), [](const ObjectID &id) {
            return id.entity() && id.entity()->name == QLatin1StringView(Client::entityName);
        });
    };
    // Saves of steps and of shares of the undo since the window's timer last had its turn.
    int saves = 0;
    int sinceTick = 0;
    int mostBetweenTicks = 0;
    QObject::connect(m_store.context(), &Context::didSave, &m_model, [&](const ChangeSet &changes) {
        if (!clients(changes.inserted) && !clients(changes.deleted))
            return;
        ++saves;
        // Each save raises `sinceTick` and each tick of the timer sets it back to 0. Save, tick,
        // save gives a highest value of 1; two saves with no tick between them give 2 and fail the
        // test.
        mostBetweenTicks = std::max(mostBetweenTicks, ++sinceTick);
    });
    // A timer of the window's that is always due.
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &m_model, [&] { sinceTick = 0; });
    tick.start();

    m_model.finishImport();
    const QDeadlineTimer deadline(60'000);
    // An import that has ended has no progress and reads as 1 here, so the loop stops and the next
    // line reports it.
    while (m_model.importProgress().value_or(1) < 0.5 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(m_model.importProgress().has_value()) << "the import ended before its middle";
    // The saves so far belong to the import and later ones to its undo, so the two can be judged
    // apart.
    const int steps = saves;
    m_model.cancelImport();
    while (m_model.holdsRows() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(m_model.holdsRows()) << "the undo never ended";

    EXPECT_GT(steps, 2);
    EXPECT_GT(saves - steps, 1) << "the undo went in one share";
    EXPECT_EQ(mostBetweenTicks, 1);
    EXPECT_EQ(storedClientCount(m_store.context()), 0);
}

TEST_F(ClientsModelTest, a_large_librarys_clients_are_read_beside_the_file_with_the_same_duplicates)
{
    Context *const context = m_store.context();
    QList<Client *> stored;
    // More clients than are read at once, so they are read in slices. One past the first 2,000 is
    // deleted below by its index, so `knownAtOnce` has to be at least 1,901.
    for (int i = 0; i < int(ClientsModel::knownAtOnce) + 100; ++i) {
        stored.append(client(QStringLiteral("Stored %1").arg(i)));
        stored.last()->setEmail(QStringLiteral("stored%1@firm.test").arg(i));
    }
    context->save();
    m_model.setKnownSlicing(500, std::chrono::milliseconds(0));
    // Renamed, readdressed and removed before the reading and between its slices, saved or not.
    stored[0]->setEmail(QStringLiteral("moved@firm.test"));
    context->deleteObject(stored[1]);
    const QByteArray rows = "Name,Email\n"
                            "Stored 0,stored0@firm.test\n" // the old address: new
                            "X,moved@firm.test\n"         // the new one: a duplicate
                            "Stored 1,stored1@firm.test\n" // deleted: new
                            "Y,stored2@firm.test\n"       // readdressed later: new
                            "V,later@firm.test\n"         // its new address: a duplicate
                            "Late,late@firm.test\n"       // made during the reading
                            "Z,stored2000@firm.test\n"    // deleted and saved during it
                            "W,stored5@firm.test\n";      // as stored: a duplicate

    m_model.beginImport(file(rows));
    EXPECT_EQ(m_model.importSession(), nullptr) << "every client was read in the file's turn";
    // One turn lets the reading get under way, so the changes below fall into it and may concern a
    // client read already as well as one still to come. One is changed, one made and one deleted,
    // and then all of it is saved.
    QCoreApplication::processEvents();
    stored[2]->setEmail(QStringLiteral("later@firm.test"));
    client(QStringLiteral("Late"))->setEmail(QStringLiteral("late@firm.test"));
    context->deleteObject(stored[2000]);
    context->save();
    // An ASSERT inside a helper ends only the helper. This macro ends the test as well, so a
    // session that never opened isn't read below.
    ASSERT_NO_FATAL_FAILURE(awaitSession(m_model));

    // However the changes fell between the slices, the result must equal reading every client now.
    EXPECT_EQ(knownKeys(m_model.importSession()->existing()),
        knownKeys(ClientImport::known(m_model.allClients())));
    QStringList statuses;
    for (const ClientImportRow &row : m_model.importSession()->rows())
        statuses.append(row.status.kind == ClientImportRow::Status::Kind::duplicate
                ? QStringLiteral("duplicate")
                : QStringLiteral("new"));
    // The first row has the name of a stored client, but that client's address has moved on. It
    // counts as new: where both have an address, the same name isn't enough for a duplicate.
    EXPECT_EQ(statuses,
        QStringList({"new", "duplicate", "new", "new", "duplicate", "duplicate", "new", "duplicate"}));
}

// Clients deleted or changed and not saved are read as stored and taken as they are at the end:
// those at either end of the reading too, one after another.
TEST_F(ClientsModelTest, a_large_librarys_unsaved_changes_are_laid_over_the_clients_read)
{
    Context *const context = m_store.context();
    QList<Client *> stored;
    for (int i = 0; i < int(ClientsModel::knownAtOnce) + 300; ++i) {
        stored.append(client(QStringLiteral("Stored %1").arg(i)));
        stored.last()->setEmail(QStringLiteral("stored%1@firm.test").arg(i));
    }
    context->save();
    m_model.setKnownSlicing(400, std::chrono::milliseconds(0));
    for (qsizetype i = 0; i < 12; ++i) {
        context->deleteObject(stored[i]);
        context->deleteObject(stored[stored.size() - 1 - 2 * i]);
        stored[stored.size() - 2 - 2 * i]->setEmail(QStringLiteral("moved%1@firm.test").arg(i));
        stored[20 + i]->setName(QStringLiteral("Renamed %1").arg(i));
    }
    m_model.beginImport(file("Name,Email\nX,moved0@firm.test\nY,stored0@firm.test\n"));
    ASSERT_NO_FATAL_FAILURE(awaitSession(m_model));

    EXPECT_EQ(knownKeys(m_model.importSession()->existing()),
        knownKeys(ClientImport::known(m_model.allClients())));
    // Twelve deleted at the front and twelve at the back; the renamed and readdressed ones still
    // count.
    EXPECT_EQ(m_model.importSession()->existing().size(), stored.size() - 24);
}

TEST_F(ClientsModelTest, a_large_file_is_said_to_be_read_while_it_is)
{
    const QString large = file(manyRows(40'000), QStringLiteral("large.csv"));
    QList<std::optional<QString>> said;
    QObject::connect(&m_model, &ClientsModel::readingImportFileChanged, &m_model,
        [&] { said.append(m_model.readingImportFile()); });

    m_model.beginImport(large);
    const QDeadlineTimer deadline(60'000);
    while (!m_model.importSession() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_NE(m_model.importSession(), nullptr);
    // Two signals in all: one with the file's name when the reading starts, and one without a
    // value when it is over.
    EXPECT_EQ(said, QList<std::optional<QString>>({QStringLiteral("large.csv"), std::nullopt}));
    m_model.beginImport(file("Name\nAcme\n", QStringLiteral("small.csv")));
    EXPECT_EQ(said.size(), 2) << "a file read in place was said to be read";
}

TEST_F(ClientsModelTest, a_large_file_is_read_away_from_the_window_and_only_the_last_one_opens)
{
    const QString large = file(manyRows(40'000), QStringLiteral("large.csv"));
    ASSERT_GT(QFileInfo(large).size(), ClientsModel::readInPlace);

    m_model.beginImport(large);

    EXPECT_EQ(m_model.importSession(), nullptr) << "read on the window's thread";
    const QDeadlineTimer deadline(60'000);
    while (!m_model.importSession() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(m_model.importSession(), nullptr);
    EXPECT_EQ(m_model.importSession()->fileName(), u"large.csv");
    // An open session isn't the end of it: the rows of so large a file come later, with the
    // preview.
    awaitPreview(m_model);
    EXPECT_EQ(m_model.importSession()->rows().size(), 40'000);
    m_model.cancelImport();

    // A small file chosen while the large one is read wins.
    m_model.beginImport(large);
    // The first reading is still going on and can't have opened a session yet, so the one there
    // right after this call belongs to the small file. When the large file is finally read, its
    // result has to be dropped.
    m_model.beginImport(file("Name\nAcme\n", QStringLiteral("small.csv")));
    ASSERT_NE(m_model.importSession(), nullptr);
    ClientImportSession *small = m_model.importSession();
    // Long enough for the large file's reading to end (under a second here).
    for (int turn = 0; turn < 250 && m_model.importSession() == small; ++turn) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_EQ(m_model.importSession(), small) << "the large file replaced the small one";
}

TEST_F(ClientsModelTest, a_large_files_preview_is_worked_out_away_from_the_window_for_the_last_plan)
{
    constexpr int rows = int(ClientImportSession::planInPlace) + 1'000;
    // The same name and address as row 7 of the file, which makes that row the one duplicate and
    // leaves `rows - 1` to import.
    client(QStringLiteral("Firm 7"))->setEmail(QStringLiteral("jana7@firm.test"));
    m_model.beginImport(file(manyRows(rows)));
    ASSERT_NE(m_model.importSession(), nullptr);
    ClientImportSession *session = m_model.importSession();
    EXPECT_TRUE(session->isPlanning()) << "the first preview was made on the window's thread";
    EXPECT_TRUE(session->rows().isEmpty());
    // While the preview is being worked out there are no rows to import, so this call must change
    // nothing and keep the session.
    m_model.finishImport();
    EXPECT_EQ(m_model.importSession(), session) << "imported before the preview was there";
    EXPECT_FALSE(m_model.importProgress().has_value());
    awaitPreview(m_model);
    EXPECT_EQ(session->rows().size(), rows);
    EXPECT_EQ(session->duplicateCount(), 1) << "compared with the stored client";
    EXPECT_EQ(session->importCount(), rows - 1);

    // Changes made while a preview is worked out: only the last plan's rows arrive.
    QList<qsizetype> arrived;
    // Each signal is noted with the number of rows, or with -1 while a preview is pending. The two
    // switches give -1 twice and the final preview gives `rows`. With the heading counted as data
    // there would be one row more, so the abandoned plan would show up as `rows + 1`.
    QObject::connect(session, &ClientImportSession::rowsChanged, session,
        [&] { arrived.append(session->isPlanning() ? -1 : session->rows().size()); });
    session->setHasHeaderRow(false);
    EXPECT_TRUE(session->isPlanning()) << "a change of the plan was worked out in place";
    session->setHasHeaderRow(true);
    awaitPreview(m_model);
    EXPECT_TRUE(session->hasHeaderRow());
    ASSERT_EQ(session->rows().size(), rows) << "rows of an earlier plan were shown";
    EXPECT_EQ(session->rows().first().name, u"Firm 0");
    EXPECT_EQ(arrived, QList<qsizetype>({-1, -1, rows}));

    m_model.finishImport();
    const QDeadlineTimer deadline(60'000);
    while (m_model.importSession() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One stored client and `rows - 1` imported ones add up to `rows` again.
    EXPECT_EQ(m_model.allClients().size(), rows) << "the stored one and every new one";
}

namespace {

// A library on disk as one start of the app opens it: its store, business and clients model,
// which reads files on `readers` when given.
class OpenedLibrary
{
public:
    explicit OpenedLibrary(const QString &folder, QThreadPool *readers = nullptr)
        : m_store(DataModel::model(), Store::Location::directory(folder))
    {
        // On the first start there is no business and one is made; later starts on the same folder
        // find it again. It is saved before the model is made, so a test that then looks for
        // unsaved changes doesn't meet this one.
        FetchRequest request {QString::fromLatin1(Business::entityName)};
        QList<Business *> found = context()->fetchAs<Business>(request);
        m_business = found.isEmpty() ? context()->insertNew<Business>() : found.first();
        context()->save();
        model = std::make_unique<ClientsModel>(
            context(), m_business, QLocale(QLocale::English), nullptr, readers);
    }
    // Members go in reverse order of declaration, so the store declared below would be destroyed
    // before `model`. Resetting the model first keeps it from outliving the context it works on.
    ~OpenedLibrary() { model.reset(); }

    [[nodiscard]] Context *context() const { return m_store.viewContext(); }
    [[nodiscard]] Store &store() { return m_store; }

    std::unique_ptr<ClientsModel> model;

private:
    Store m_store;
    Business *m_business = nullptr;
};

// Turns the event loop until `done`, or a minute went.
void turnUntil(const std::function<bool()> &done)
{
    // Running out of time isn't reported here, so a caller has to check its condition again
    // afterwards.
    const QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct CutRow
{
    const char *name;
    int steps; // saved before the cut
    bool takenBack; // Cancel was clicked after them, and the first share of its take-back saved
};

class ImportCutShort : public ::testing::TestWithParam<CutRow>
{
protected:
    // Declared before `m_data`, whose path is made from it: members are initialised in the order
    // of declaration.
    QTemporaryDir m_folder;
    const QString m_data = m_folder.filePath(QStringLiteral("data"));
};

} // namespace

// An import cut short by a crash, a kill or a power cut keeps the steps it saved; the next start
// says how many clients of which file were kept, and the one after says nothing. The import
// runs in a child process that a SIGKILL ends.
TEST_P(ImportCutShort, is_told_at_the_next_start_with_what_it_kept)
{
    // The file lies beside the data folder, not in it, and gets the default name "file.csv", which
    // the message at the next start has to repeat.
    const QString path = written(m_folder, manyRows(int(ClientsModel::rowsAtOnce) * 20));
    // Exit codes of a child that never reached the kill.
    enum Unkilled { stepsMissed = 2, nothingTakenBack, takenBackAtOnce, unsaved };
    const int status = ChildProcess::runInChild(
        [&] {
            // The pool the app's files are read on has no threads in a forked child.
            QThreadPool readers;
            OpenedLibrary first(m_data, &readers);
            ClientsModel &model = *first.model;
            model.beginImport(path);
            awaitPreview(model);
            // Killed right after the step's save, or once it is taken back from there.
            int saved = 0;
            QObject::connect(&model, &ClientsModel::importProgressChanged, &model, [&] {
                // Only a progress above 0 counts as a saved step, so the report at the start
                // doesn't. Where Cancel is to follow, this only counts and the code after
                // finishImport goes on. Leaving through _exit skips destructors, so the child
                // can't tidy up or save anything on its way out.
                if (model.importProgress().value_or(0) > 0 && ++saved == GetParam().steps
                    && !GetParam().takenBack) {
                    if (model.importProgress().value_or(1) >= 1 || first.context()->hasChanges())
                        ::_exit(unsaved);
                    ChildProcess::crash();
                }
            });
            model.finishImport();
            // Where the kill comes right after a step, the child dies inside this wait. What
            // follows is reached when Cancel is to be clicked, or when the steps never came.
            turnUntil([&] { return saved >= GetParam().steps; });
            if (saved < GetParam().steps || model.importProgress().value_or(1) >= 1)
                ::_exit(stepsMissed);
            // Cancel takes its first share back on a turn after the click's.
            const qint64 before = storedClientCount(first.context());
            model.cancelImport();
            // A falling number of stored clients shows that a share of the undo has been saved. It
            // must not have been the whole of it, which holdsRows tells: the kill has to come with
            // some clients gone and some still there.
            for (int turn = 0; turn < 100 && storedClientCount(first.context()) >= before; ++turn)
                QCoreApplication::processEvents();
            if (storedClientCount(first.context()) >= before)
                ::_exit(nothingTakenBack);
            if (!model.holdsRows())
                ::_exit(takenBackAtOnce);
            if (first.context()->hasChanges())
                ::_exit(unsaved);
            ChildProcess::crash();
        },
        60'000);
    ASSERT_TRUE(ChildProcess::killedByCrash(status))
        << "the import never reached the kill: " << status;

    qint64 kept = 0;
    {
        // The braces close this library before the third one opens the same folder, as if the app
        // had been quit in between.
        OpenedLibrary second(m_data);
        // Counted before the model speaks up, since the message has to name this number and
        // telling must not change it.
        kept = storedClientCount(second.context());
        ASSERT_GT(kept, 0);

        second.model->tellOfCutShortImport();

        const QString file = PlainText::isolated(u"file.csv");
        const QString expected = GetParam().takenBack
            ? QStringLiteral("Quillmoor stopped before it finished taking back the import of "
                             "“%1”. %2 of its clients were still there and were kept.")
                  .arg(file, QString::number(kept))
            : QStringLiteral("Quillmoor stopped before it finished importing clients from “%1”. "
                             "The %2 clients imported up to then were kept; the rest of the file "
                             "wasn't imported.")
                  .arg(file, QString::number(kept));
        // The wording depends on what was cut short, so the mark has to tell an import from its
        // undo. No changes may be left unsaved afterwards: the mark's removal has to be in the
        // store already, or the third start would find it again.
        EXPECT_EQ(second.model->cutShortImport(), expected);
        EXPECT_EQ(storedClientCount(second.context()), kept) << "the clients kept went";
        EXPECT_FALSE(second.context()->hasChanges());
    }
    OpenedLibrary third(m_data);
    // Looked up before the third model is asked, so it must have been the second start that
    // removed the mark.
    EXPECT_FALSE(ClientImportMark::saved(third.store())) << "the mark stayed";
    third.model->tellOfCutShortImport();
    EXPECT_FALSE(third.model->cutShortImport()) << "told again";
    EXPECT_EQ(storedClientCount(third.context()), kept);
}

INSTANTIATE_TEST_SUITE_P(Table, ImportCutShort,
    ::testing::Values(CutRow {"after_its_first_step", 1, false},
        CutRow {"in_the_middle", 4, false}, CutRow {"while_it_is_taken_back", 4, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A library from before the mark, or one no import was cut short in, opens without a word and
// without a save; a mark this version can't read still says that clients were kept.
TEST(ImportCutShortMark, a_library_without_a_mark_says_nothing_and_an_unreadable_one_says_little)
{
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("data"));
    {
        OpenedLibrary plain(data);
        // The number of the last commit moves when something is saved, so an equal number
        // afterwards shows that asking wrote nothing.
        const quint64 commits = plain.store().lastCommit();

        plain.model->tellOfCutShortImport();

        EXPECT_FALSE(plain.model->cutShortImport());
        EXPECT_EQ(plain.store().lastCommit(), commits) << "a library without a mark was written";
        // JSON cut off in the middle of a key: the mark is there but can't be read. The message
        // then gives neither file nor number, where a library without a mark gives none at all.
        plain.context()->setMetaValue(ClientImportMark::key.toString(), QStringLiteral("{\"fi"));
        plain.context()->save();
    }
    OpenedLibrary marked(data);

    marked.model->tellOfCutShortImport();

    EXPECT_EQ(marked.model->cutShortImport(),
        QStringLiteral("Quillmoor stopped before an import of clients was finished. The clients "
                       "imported up to then were kept."));
    EXPECT_FALSE(ClientImportMark::saved(marked.store()));
}
