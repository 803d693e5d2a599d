/*
 * Checks the texts, marks and cell data given for the rows of a client import. The first tests
 * call static functions on rows built by hand, with no session behind them; the later ones parse a
 * few lines of CSV into a session, put the model over it and read cells by index and role. There
 * data runs from the bytes to the session's rows to the model's answers, and a change made to the
 * session has to show through the same model. In two tests a QAbstractItemModelTester watches the
 * model's signals while that happens.
 */
#include "ui/models/clients/ClientImportRowsModel.h"

#include "ui/models/clients/ClientImportSession.h"

#include "core/model/Client.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace {

using ::PrintTo;

// Fills in the status and the warnings alone; other fields keep their defaults, so note and mark
// have nothing else to go by.
ClientImportRow row(ClientImportRow::Status status, QStringList warnings = {})
{
    ClientImportRow made;
    made.status = std::move(status);
    made.warnings = std::move(warnings);
    return made;
}

} // namespace

TEST(ClientImportRowsModel, notes_and_marks_by_status)
{
    using Status = ClientImportRow::Status;
    using Mark = ClientImportRowsModel::Mark;
    const ClientImportRow plain = row(Status::newClient());
    const ClientImportRow warned
        = row(Status::newClient(), {QStringLiteral("Unknown country"), QStringLiteral("Bad email")});
    const ClientImportRow duplicate = row(Status::duplicate(QStringLiteral("Acme")));
    const ClientImportRow empty = row(Status::empty());

    EXPECT_EQ(ClientImportRowsModel::note(plain, true), u"");
    EXPECT_EQ(ClientImportRowsModel::note(warned, true), u"Unknown country \u00B7 Bad email");
    // The flag is the choice to skip duplicates, and it decides whether "Skipped:" comes first. An
    // empty row says it even with false, as such a row isn't imported either way.
    EXPECT_EQ(ClientImportRowsModel::note(duplicate, true), u"Skipped: Acme is already there");
    EXPECT_EQ(ClientImportRowsModel::note(duplicate, false), u"Acme is already there");
    EXPECT_EQ(ClientImportRowsModel::note(empty, false), u"Skipped: no name or email");

    EXPECT_EQ(ClientImportRowsModel::mark(plain), Mark::newClient);
    // `plain` and `warned` have the same status: having warnings is what turns the mark.
    EXPECT_EQ(ClientImportRowsModel::mark(warned), Mark::warning);
    EXPECT_EQ(ClientImportRowsModel::help(Mark::warning), u"New client, check the notes");
    EXPECT_EQ(ClientImportRowsModel::help(Mark::empty), u"No name or email: skipped");
}

TEST(ClientImportRowsModel, place_leaves_out_what_is_empty_or_unknown)
{
    const QLocale english(QLocale::English);
    ClientImportRow place;
    place.city = QStringLiteral("Bonn");
    place.countryCode = QStringLiteral("DE");
    EXPECT_EQ(ClientImportRowsModel::placeText(place, english), u"Bonn, Germany");
    // No country goes by QQ, so the code is dropped instead of being shown raw, and the comma goes
    // with it.
    place.countryCode = QStringLiteral("QQ");
    EXPECT_EQ(ClientImportRowsModel::placeText(place, english), u"Bonn");
    place.city.clear();
    EXPECT_EQ(ClientImportRowsModel::placeText(place, english), u"");
    place.countryCode = QStringLiteral("DK");
    EXPECT_EQ(ClientImportRowsModel::placeText(place, english), u"Denmark");
}

TEST(ClientImportRowsModel, follows_the_session_and_its_skip_switch)
{
    InMemoryStore store;
    auto *acme = store.insert<Client>();
    acme->setName(QStringLiteral("Acme"));
    // Acme is a duplicate by its name, Bolt is new, and the third line has only a city, so it
    // stays in the list as an empty row shown as "No name".
    ClientImportSession session(QStringLiteral("c.csv"),
        CSV("Name,Email,City\nAcme,,\nBolt,b@bolt.test,\n,,Bonn\n"), ClientImport::known({acme}),
        QStringLiteral("DE"));
    ClientImportRowsModel rows(&session, QLocale(QLocale::English));
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);

    ASSERT_EQ(rows.rowCount(), 3);
    const QModelIndex name = rows.index(0, ClientImportRowsModel::name);
    EXPECT_EQ(name.data(ClientImportRowsModel::noteRole).toString(), u"Skipped: Acme is already there");
    EXPECT_FALSE(name.data(ClientImportRowsModel::isNewRole).toBool());
    EXPECT_EQ(rows.index(2, ClientImportRowsModel::name).data().toString(), u"No name");

    session.setSkipDuplicates(false);
    // The cell is looked up again, since a QModelIndex isn't meant to be kept across changes of
    // its model.
    EXPECT_EQ(rows.index(0, ClientImportRowsModel::name).data(ClientImportRowsModel::noteRole).toString(),
        u"Acme is already there");
}

TEST(ClientImportRowsModel, a_plan_change_writes_the_preview_over_the_rows_it_replaces)
{
    // Neither the session nor the model may hold the old rows while the new ones are worked
    // out, or each change takes the rows' size in fresh memory again.
    ClientImportSession session(QStringLiteral("c.csv"),
        CSV("Name,Email\nAcme,a@acme.test\nBolt,\n"), {}, QStringLiteral("DE"));
    ClientImportRowsModel rows(&session, QLocale(QLocale::English));
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    // constData doesn't detach, so taking the address leaves the list as it is. Had anyone held a
    // copy during the change, the write would have gone to a new buffer and the address below
    // would differ.
    const void *storage = session.rows().constData();

    // Column 1 is Email: ignoring it keeps both rows and leaves their email cells blank.
    session.setField(ClientField::ignore, 1);

    EXPECT_EQ(session.rows().constData(), storage);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.index(0, ClientImportRowsModel::email).data().toString(), u"");
}

TEST(ClientImportRowsModel, a_screen_reader_hears_the_contact_and_note_drawn_under_the_name)
{
    ClientImportSession session(QStringLiteral("c.csv"),
        CSV("Company,Name,Email,Country\nAcme,Jane Doe,a@acme.test,Narnia\nBolt,,,\n"), {},
        QStringLiteral("DE"));
    ClientImportRowsModel rows(&session, QLocale(QLocale::English));

    EXPECT_EQ(rows.index(0, ClientImportRowsModel::name).data(Qt::AccessibleTextRole).toString(),
        u"Acme, Jane Doe, Unknown country “Narnia”");
    // With no contact and no warning there is no trailing comma either.
    EXPECT_EQ(rows.index(1, ClientImportRowsModel::name).data(Qt::AccessibleTextRole).toString(),
        u"Bolt");
    EXPECT_EQ(rows.index(0, ClientImportRowsModel::email).data(Qt::AccessibleTextRole).toString(),
        u"a@acme.test");
}

// A company, a contact and a city of right-to-left letters from the file keep their order where
// they are heard or shown beside other text: each is isolated.
TEST(ClientImportRowsModel, names_from_the_file_beside_other_text_are_isolated)
{
    ClientImportRow place;
    place.city = u"ירושלים"_qs;
    place.countryCode = QStringLiteral("IL");
    ClientImportSession session(QStringLiteral("c.csv"),
        CSV(u"Company,Name\nסטודיו עיצוב ירושלים,דוד כהן\n"_qs.toUtf8()), {},
        QStringLiteral("DE"));
    ClientImportRowsModel rows(&session, QLocale(QLocale::English));

    // U+2068 and U+2069 open and close an isolate around each name, with the comma outside. "Bonn,
    // Germany" above has none.
    EXPECT_EQ(rows.index(0, ClientImportRowsModel::name).data(Qt::AccessibleTextRole).toString(),
        u"\u2068סטודיו עיצוב ירושלים\u2069, \u2068דוד כהן\u2069"_qs);
    EXPECT_EQ(ClientImportRowsModel::placeText(place, QLocale(QLocale::English)),
        u"\u2068ירושלים\u2069, Israel"_qs);
}
