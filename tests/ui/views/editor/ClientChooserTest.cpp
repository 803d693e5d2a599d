/*
 * Checks the client list both as plain data and as a window. The first tests call the static
 * functions on an in-memory store and compare filtering, sorting, detail text and the empty note.
 * The later ones open a real chooser with a callback, drive it by keys and clicks, and look at
 * what the callback got, what is visible and what a screen reader is told. Clients go into the
 * store before a list or chooser is made from it. Where closing matters, posted deletions are
 * delivered by hand before the chooser is expected to be gone.
 */
#include "ui/views/editor/ClientChooser.h"

#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/AnnouncedRows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixed, so that sorting and matching do not change with the locale of the machine that runs the
// tests.
const QLocale kClientChooserUS(QLocale::English, QLocale::UnitedStates);

class ClientChooserTest : public ::testing::Test
{
protected:
    // The insertion order matters to callers: equal names are expected back in the order in which
    // they were made here.
    Client *client(
        const QString &name, const QString &number = QString(), const QString &city = QString())
    {
        auto *made = store.insert<Client>();
        made->setName(name);
        made->setNumber(number);
        made->setCity(city);
        return made;
    }

    // Runs the same static call as the chooser tests rely on, without a window, and keeps the
    // order of the entries.
    [[nodiscard]] QStringList names(const QString &search) const
    {
        QStringList result;
        for (const ClientChooser::Entry &entry :
            ClientChooser::entries(store.context(), search, kClientChooserUS))
            result.append(entry.name);
        return result;
    }

    // GoogleTest builds the fixture anew for each test, so no client carries over from one to the
    // next.
    InMemoryStore store;
};

TEST_F(ClientChooserTest, says_why_the_list_is_empty_from_the_search_as_typed)
{
    const struct
    {
        // Printed with a failed check, to tell which row of the table it came from.
        const char *name;
        bool withClient;
        QString search;
        QString expected;
    } rows[] = {
        {"no_clients", false, QString(), QStringLiteral("No clients yet. Add them in Clients.")},
        {"spaces_over_no_clients", false, QStringLiteral("  "),
            QStringLiteral("No matching clients.")},
        {"no_match", true, QStringLiteral("zzz"), QStringLiteral("No matching clients.")},
    };

    for (const auto &row : rows) {
        // A store for each row, so that the client of one row cannot fill the list of another.
        InMemoryStore own;
        if (row.withClient)
            own.insert<Client>()->setName(QStringLiteral("Acme"));

        EXPECT_TRUE(ClientChooser::entries(own.context(), row.search, kClientChooserUS).isEmpty()) << row.name;
        // The note is worked out from the search text alone, with no look at the store. Two spaces
        // therefore count as a search here, although they filter nothing out of a list.
        EXPECT_EQ(ClientChooser::emptyText(row.search), row.expected) << row.name;
    }
}

TEST_F(ClientChooserTest, keeps_clients_that_every_word_finds)
{
    client(QStringLiteral("Anna Schmidt"), QString(), QStringLiteral("Berlin"));
    client(QStringLiteral("Anna Weber"), QString(), QStringLiteral("Munich"));
    client(QString::fromUtf16(u"Müller GmbH"));
    Client *acme = client(QStringLiteral("Acme"));
    acme->addContact()->setEmail(QStringLiteral("billing@acme-corp.example"));
    client(QString()); // listed as "Untitled Client"

    // A search of blanks holds no words, so all five clients stay, the unnamed one included.
    EXPECT_EQ(names(QStringLiteral("  ")).size(), 5);
    // The words may come in any order and from different fields: "berlin" is found in the city,
    // "anna" in the name. Anna Weber has the second word but not the first, so she drops out.
    EXPECT_EQ(names(QStringLiteral("berlin anna")), QStringList {QStringLiteral("Anna Schmidt")});
    // The plain letter u finds ü, and case does not count.
    EXPECT_EQ(names(QStringLiteral("muller")), QStringList {QString::fromUtf16(u"Müller GmbH")});
    // Part of a contact's email address is enough to find the client it belongs to.
    EXPECT_EQ(names(QStringLiteral("billing@acme")), QStringList {QStringLiteral("Acme")});
    // The name is the stored one: the stand-in is only shown.
    EXPECT_EQ(names(QStringLiteral("Untitled")), QStringList());
    EXPECT_TRUE(names(QString()).contains(QStringLiteral("Untitled Client")));
}

TEST_F(ClientChooserTest, sorts_by_name_as_people_read_it_and_keeps_ties_in_fetch_order)
{
    client(QStringLiteral("Studio 10"), QStringLiteral("C-1"));
    client(QStringLiteral("studio 9"), QStringLiteral("C-2"));
    client(QStringLiteral("Beta"), QStringLiteral("C-3"));
    client(QStringLiteral("Studio 9"), QStringLiteral("C-4"));

    const QList<ClientChooser::Entry> entries = ClientChooser::entries(store.context(), {}, kClientChooserUS);

    QStringList numbers;
    for (const ClientChooser::Entry &entry : entries)
        numbers.append(entry.client->number());
    // Digits compare as numbers, so 9 comes before 10, and case is ignored. "studio 9" and "Studio
    // 9" are then equal and keep their order of insertion: Beta, studio 9, Studio 9, Studio 10
    // gives C-3, C-2, C-4, C-1.
    EXPECT_EQ(numbers,
        (QStringList {QStringLiteral("C-3"), QStringLiteral("C-2"), QStringLiteral("C-4"),
            QStringLiteral("C-1")}));
}

TEST_F(ClientChooserTest, shows_number_and_city_when_present)
{
    const struct
    {
        const char *name;
        QString number;
        QString city;
        // The dot joins the parts when both are there, so a lone part has no dot beside it.
        // Left-to-right parts stay bare, while each right-to-left part gets its own pair of
        // isolating marks.
        QString expected;
    } rows[] = {
        {"both", QStringLiteral("C-7"), QStringLiteral("Berlin"),
            QStringLiteral("C-7 \u00B7 Berlin")},
        {"number_only", QStringLiteral("C-7"), QString(), QStringLiteral("C-7")},
        {"city_only", QString(), QStringLiteral("Berlin"), QStringLiteral("Berlin")},
        {"neither", QString(), QString(), QString()},
        // A right-to-left city would take the number after it to its far side.
        {"right_to_left_parts_isolated", u"ל-7"_qs, u"ירושלים"_qs,
            u"\u2068ל-7\u2069 \u00B7 \u2068ירושלים\u2069"_qs},
    };

    for (const auto &row : rows) {
        InMemoryStore own;
        Client *made = own.insert<Client>();
        made->setNumber(row.number);
        made->setCity(row.city);

        const QList<ClientChooser::Entry> entries = ClientChooser::entries(own.context(), {}, kClientChooserUS);

        ASSERT_EQ(entries.size(), 1) << row.name;
        EXPECT_EQ(entries.first().detail, row.expected) << row.name;
    }
}

// A client named in right-to-left letters keeps its number and city after it where the field
// says the chosen client: the name is isolated.
TEST_F(ClientChooserTest, the_chosen_client_is_said_with_its_name_isolated)
{
    const QString studio = u"סטודיו עיצוב ירושלים"_qs;
    client(studio, QStringLiteral("C-7"), QStringLiteral("Jerusalem"));
    // The chooser has no parent and goes away by itself after closing. QPointer turns null at that
    // moment, where a plain pointer would dangle.
    QPointer<ClientChooser> chooser = new ClientChooser(store.context(), [](Client *) {});
    chooser->show();

    // No key was pressed: the first client of the list counts as chosen as soon as the chooser
    // shows. The marks close right after the name, before the comma.
    EXPECT_EQ(chooser->searchField()->accessibleDescription(),
        u"\u2068"_qs + studio + u"\u2069, C-7 \u00B7 Jerusalem"_qs);
    chooser->close();
}

TEST_F(ClientChooserTest, a_click_anywhere_in_a_row_chooses_once_and_closes)
{
    client(QStringLiteral("Acme"));
    Client *beta = client(QStringLiteral("Beta"));
    QList<Client *> chosen;
    QPointer<ClientChooser> chooser
        = new ClientChooser(store.context(), [&chosen](Client *client) { chosen.append(client); });
    chooser->show();
    QListView *list = chooser->list();
    // Row 1 is Beta, as sorting puts Acme at row 0.
    const QRect row = list->visualRect(list->model()->index(1, 0));

    // Far right of the name, in the row's empty space.
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 4, row.center().y()));
    // processEvents() may leave a deferred deletion waiting until control is back in an outer
    // event loop, and a test has none. Asking for this event type by name carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Comparing the whole list also catches a click that reports its client twice, once for the
    // press and once for the release, say.
    EXPECT_EQ(chosen, QList<Client *> {beta});
    EXPECT_TRUE(chooser.isNull());
}

TEST_F(ClientChooserTest, narrows_as_the_user_types_and_closes_without_a_choice_outside)
{
    client(QStringLiteral("Acme"), QStringLiteral("C-1"), QStringLiteral("Berlin"));
    client(QStringLiteral("Beta"), QStringLiteral("C-2"));
    bool chose = false;
    QPointer<ClientChooser> chooser
        = new ClientChooser(store.context(), [&chose](Client *) { chose = true; });
    chooser->show();
    // The picture is written when the variable names a folder, and it is taken before any typing
    // so that both clients are on it.
    if (const QByteArray folder = qgetenv("QUILLMOOR_GRAB_DIR"); !folder.isEmpty())
        chooser->grab().save(
            QString::fromLocal8Bit(folder) + QStringLiteral("/client-chooser.png"));

    QTest::keyClicks(chooser->searchField(), QStringLiteral("zz"));
    EXPECT_EQ(chooser->emptyLabel()->text(), QStringLiteral("No matching clients."));
    EXPECT_TRUE(chooser->emptyLabel()->isVisible());
    // Emptying the field must bring back the full list and put it in the place of the note again.
    chooser->searchField()->clear();
    EXPECT_EQ(chooser->shown().size(), 2);
    EXPECT_TRUE(chooser->list()->isVisible());

    // The point is in the chooser's own coordinates, so it lies above and to the left of the
    // window.
    QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(-20, -20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(chose);
    EXPECT_TRUE(chooser.isNull());
}

// A reader hears each client the keys choose as the focus's new place (the first one as typing
// brings it, once, and again when the list comes back after none), and the note in the list's
// place once typing leaves no client, while the keyboard stays in the search field; a key that
// changes nothing says nothing again.
TEST_F(ClientChooserTest, a_reader_hears_each_client_the_keys_choose)
{
    client(QStringLiteral("Acme"), QStringLiteral("C-1"));
    client(QStringLiteral("Acorn"));
    client(QStringLiteral("Beta"));
    QPointer<ClientChooser> chooser = new ClientChooser(store.context(), [](Client *) {});
    chooser->show();
    QLineEdit *field = chooser->searchField();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Made after the field has the focus, so that the move into the field is not among the names
    // compared below.
    AnnouncedRows reader;

    QTest::keyClicks(field, QStringLiteral("ac"));
    // "ac" leaves Acme and Acorn. The first Down goes to Acorn, the second has nowhere to go and
    // adds no name, and Up returns to Acme.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(field, key);
    // No client, then the same first one again: heard, as the list is back.
    QTest::keyClicks(field, QStringLiteral("zz"));
    // The first z brought the note and the second changed nothing. The first Backspace leaves
    // "acz", still without a match, and the second leaves "ac", which brings Acme back.
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Backspace})
        QTest::keyClick(field, key);

    // Each letter's list is made anew: its first row is heard again, the one before gone.
    EXPECT_EQ(reader.names,
        (QStringList {"Acme", "Acme", "Acorn", "Acme", "No matching clients.", "Acme"}));
    ASSERT_FALSE(reader.rows.isEmpty());
    EXPECT_TRUE(reader.rows.last().isValid()) << "the row heard last still shows";
    EXPECT_TRUE(field->hasFocus());
    chooser->close();
}

} // namespace
