#include "ui/views/search/QuickOpenPanel.h"

#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/search/SearchIndex.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/AnnouncedRows.h"
#include "tests/support/FocusEvents.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/search/QuickOpenResultsModel.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The palette over a page-sized host, with the real model over a small in-memory library.
class QuickOpenPanelTest : public ::testing::Test
{
protected:
    void open()
    {
        m_panel = new QuickOpenPanel(&m_open, &m_host);
        m_host.resize(900, 700);
        m_panel->setGeometry(m_host.rect());
        m_host.show();
        QObject::connect(&m_open, &QuickOpen::isPresentedChanged, m_panel,
            [this](bool shown) { m_panel->setVisible(shown); });
        m_panel->setVisible(false);
        m_open.setPresented(true);
        QCoreApplication::processEvents();
    }

    Client *addClient(const QString &name)
    {
        auto *client = context()->insertNew<Client>();
        client->setName(name);
        context()->save();
        return client;
    }

    void addInvoices(int count, Client *client)
    {
        for (int i = 1; i <= count; ++i) {
            auto *invoice = context()->insertNew<Document>();
            invoice->setKind(DocumentKind::invoice);
            invoice->setNumber(QStringLiteral("INV-%1").arg(i, 3, 10, QLatin1Char('0')));
            invoice->setClient(client);
        }
        context()->save();
    }

    void addRecords()
    {
        addInvoices(2, addClient(QStringLiteral("Newton Ltd")));
        context()->insertNew<CatalogItem>()->setName(QStringLiteral("Hosting"));
        context()->save();
        m_open.addAction(QStringLiteral("New Invoice"), QStringLiteral("doc.text"),
            QStringLiteral("create add"), [this] { ++m_ran; });
        m_open.addAction(QStringLiteral("New Client"), QStringLiteral("person.badge.plus"),
            QStringLiteral("create add customer"), [this] { ++m_ran; });
    }

    // Opened over the records in an active window: the field has the keyboard.
    void openOverRecords()
    {
        addRecords();
        m_host.show();
        QApplication::setActiveWindow(&m_host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
        open();
    }

    void type(const QString &text)
    {
        QTest::keyClicks(m_panel->searchField(), text);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QStringList headers() const
    {
        QStringList result;
        const QAbstractItemModel *model = m_panel->resultList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(QuickOpenResultsModel::IsHeaderRole).toBool())
                result.append(index.data().toString());
        }
        return result;
    }

    [[nodiscard]] QModelIndex rowOf(int result) const
    {
        auto *model = static_cast<QuickOpenResultsModel *>(m_panel->resultList()->model());
        return model->index(model->rowOfResult(result));
    }

    Context *context() const { return m_store.context(); }

    DocumentStore m_store;
    SearchIndex m_index {context(), [] { return QDateTime::currentDateTimeUtc(); },
        DocumentTesting::berlinCalendar(), kEnglish};
    QuickOpen m_open {&m_index};
    QWidget m_host;
    QuickOpenPanel *m_panel = nullptr;
    int m_ran = 0;
};

TEST_F(QuickOpenPanelTest, says_what_an_empty_list_means_in_plain_text)
{
    open();
    EXPECT_TRUE(m_panel->emptyLabel()->isVisible());
    EXPECT_FALSE(m_panel->resultList()->isVisible());
    EXPECT_EQ(m_panel->emptyLabel()->text(), QStringLiteral("Nothing here yet."));
    EXPECT_TRUE(headers().isEmpty());

    type(QStringLiteral("zzqx nothing"));
    EXPECT_EQ(m_panel->emptyLabel()->text(), u"No matches for “zzqx nothing”."_qs);

    m_panel->searchField()->clear();
    type(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(m_panel->emptyLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_panel->emptyLabel()->text(), u"No matches for “<b>x</b>”."_qs);
}

TEST_F(QuickOpenPanelTest, groups_results_under_one_header_per_kind)
{
    addRecords();
    open();
    ASSERT_TRUE(m_panel->searchField()->hasFocus());

    type(QStringLiteral("new"));

    // Groups come in the order of their best match.
    EXPECT_EQ(headers(), (QStringList {"Clients", "Actions", "Invoices"}));
    QListView *list = m_panel->resultList();
    const QAbstractItemModel *model = list->model();
    QList<int> heights;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(QuickOpenResultsModel::IsHeaderRole).toBool())
            heights.append(list->visualRect(model->index(row, 0)).height());
    }
    ASSERT_EQ(heights.size(), 3);
    // 8 above the first header and 12 above the later ones.
    EXPECT_EQ(heights[1] - heights[0], 4);
    EXPECT_EQ(heights[2], heights[1]);
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsSelectable));

    // The client has no subtitle in this library; its label is the title alone.
    const QModelIndex client = rowOf(int(m_open.results().indexOf(*std::find_if(
        m_open.results().cbegin(), m_open.results().cend(),
        [](const SearchItem &item) { return item.kind() == SearchKind::client; }))));
    EXPECT_EQ(client.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Newton Ltd"));
    EXPECT_TRUE(list->selectionModel()->isSelected(rowOf(0)));

    ScreenGrab::grab(m_host, QStringLiteral("quick-open.png"));
}

TEST_F(QuickOpenPanelTest, the_keys_move_open_and_close)
{
    // Six clients and six of their invoices: more than the list shows at once.
    Client *client = addClient(QStringLiteral("Newton"));
    for (int i = 1; i < 6; ++i)
        addClient(QStringLiteral("Newton %1").arg(i));
    addInvoices(6, client);
    open();
    type(QStringLiteral("newton"));
    const int count = int(m_open.results().size());
    ASSERT_GT(count, 3);
    QListView *list = m_panel->resultList();
    EXPECT_LE(list->height(), QuickOpenPanel::listMaxHeight);

    QTest::keyClick(m_panel->searchField(), Qt::Key_Up);
    EXPECT_EQ(m_open.selected(), count - 1);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(rowOf(count - 1))));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    QTest::keyClick(m_panel->searchField(), Qt::Key_Down);
    EXPECT_EQ(m_open.selected(), 0);
    EXPECT_TRUE(list->selectionModel()->isSelected(rowOf(0)));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(rowOf(0))));

    m_panel->searchField()->clear();
    type(QStringLiteral("zzqx"));
    QTest::keyClick(m_panel->searchField(), Qt::Key_Return);
    EXPECT_TRUE(m_open.isPresented());

    QTest::keyClick(m_panel->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(m_open.isPresented());
    m_open.setPresented(true);
    EXPECT_TRUE(m_panel->searchField()->text().isEmpty());
}

TEST_F(QuickOpenPanelTest, a_click_runs_a_row_and_one_on_the_backdrop_closes)
{
    addRecords();
    open();
    type(QStringLiteral("new client"));
    ASSERT_FALSE(m_open.results().isEmpty());
    ASSERT_EQ(m_open.results().first().title(), QStringLiteral("New Client"));

    QListView *list = m_panel->resultList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rowOf(0)).center());
    EXPECT_EQ(m_ran, 1);
    EXPECT_FALSE(m_open.isPresented());

    m_open.setPresented(true);
    QTest::mouseClick(m_panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(m_open.isPresented());
    EXPECT_EQ(m_ran, 1);
}

TEST_F(QuickOpenPanelTest, the_highlighted_row_is_painted_on_the_highlight_colour)
{
    addRecords();
    open();
    type(QStringLiteral("new"));
    QListView *list = m_panel->resultList();
    const QRect row = list->visualRect(rowOf(1));
    m_open.setSelected(1);

    const QImage image = ScreenGrab::grab(*m_panel, QStringLiteral("quick-open-selected.png"));
    const QPoint inside = list->viewport()->mapTo(m_panel, QPoint(row.left() + 9, row.center().y()));
    const QPoint outside = list->viewport()->mapTo(m_panel, QPoint(row.left() + 9, list->visualRect(rowOf(0)).center().y()));

    EXPECT_EQ(QColor(image.pixel(inside)), list->palette().color(QPalette::Highlight));
    EXPECT_NE(QColor(image.pixel(outside)), list->palette().color(QPalette::Highlight));
}

// A reader hears the palette by its name, stays in the search field while typing and choosing,
// hearing the chosen result, and finds the focus back where it was once Escape closed it.
TEST_F(QuickOpenPanelTest, a_reader_stays_in_the_field_and_gets_the_focus_back)
{
    addRecords();
    auto *opener = new QPushButton(QStringLiteral("Where the focus was"), &m_host);
    m_host.show();
    QApplication::setActiveWindow(&m_host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    opener->setFocus();
    FocusEvents focus;
    open();
    focus.watch(*m_panel->resultList());
    ASSERT_EQ(QApplication::focusWidget(), m_panel->searchField());
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m_panel);
    EXPECT_EQ(panel->role(), QAccessible::Dialog);
    EXPECT_EQ(panel->text(QAccessible::Name), u"Quick Open");

    QListView *list = m_panel->resultList();
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
    const auto chosen = [&] {
        const QModelIndex index = rowOf(m_open.selected());
        return index.data().toString();
    };
    const auto rowsClaimingTheFocus = [&] {
        QStringList claiming;
        for (int i = 0; i < rows->childCount(); ++i) {
            if (rows->child(i)->state().focused)
                claiming << rows->child(i)->text(QAccessible::Name);
        }
        return claiming;
    };
    for (const auto &[keys, step] :
        {std::pair {QStringLiteral("new"), "typed"}, std::pair {QString(), "Down"}}) {
        if (keys.isEmpty())
            QTest::keyClick(m_panel->searchField(), Qt::Key_Down);
        else
            type(keys);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), m_panel->searchField()) << step;
        EXPECT_EQ(rowsClaimingTheFocus(), QStringList()) << step;
        ASSERT_FALSE(chosen().isEmpty()) << step;
        EXPECT_TRUE(m_panel->searchField()->accessibleDescription().startsWith(chosen()))
            << step << ": " << m_panel->searchField()->accessibleDescription().toStdString();
    }
    EXPECT_EQ(focus.astray, QStringList());

    QTest::keyClick(m_panel->searchField(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), opener);
    EXPECT_EQ(focus.astray, QStringList());
}

// A reader hears each result the user's keys choose as the focus's new place, while the
// keyboard stays in the field: the first result as each letter typed brings it (a row of the
// list made anew, the one heard before gone), then each row Down and Up move to; the row heard
// last is the chosen one and still shows. Choosing was silent: only the selection and the
// field's description changed, and a reader speaks neither.
TEST_F(QuickOpenPanelTest, a_reader_hears_each_result_the_keys_choose)
{
    openOverRecords();
    ASSERT_EQ(QApplication::focusWidget(), m_panel->searchField());
    AnnouncedRows reader;
    const auto chosen = [&] {
        return rowOf(m_open.selected()).data(Qt::AccessibleTextRole).toString();
    };

    QStringList choices;
    const auto heardLast = [&](const char *step) {
        ASSERT_FALSE(reader.rows.isEmpty()) << step;
        EXPECT_EQ(reader.rows.last(), rowOf(m_open.selected())) << step << ": the row heard last";
    };
    for (const char *letter : {"n", "e", "w"}) {
        type(QString::fromLatin1(letter));
        choices << chosen();
        heardLast(letter);
    }
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(m_panel->searchField(), key);
        if (choices.last() != chosen())
            choices << chosen();
        heardLast(key == Qt::Key_Up ? "Up" : "Down");
    }

    ASSERT_GE(choices.size(), qsizetype(5)) << choices.join(u" | ").toStdString();
    EXPECT_EQ(reader.names, choices);
    EXPECT_TRUE(choices.first().startsWith(m_open.results().first().title()));
    EXPECT_EQ(QApplication::focusWidget(), m_panel->searchField());
}

// A result named in right-to-left letters keeps its subtitle after it where a reader hears both:
// the row's accessible text and the field's description isolate the title.
TEST_F(QuickOpenPanelTest, a_right_to_left_title_is_isolated_where_it_is_heard_with_its_subtitle)
{
    const QString studio = u"סטודיו עיצוב ירושלים"_qs;
    addClient(studio)->setCity(QStringLiteral("Jerusalem"));
    context()->save();
    open();

    m_open.setQuery(studio);
    QCoreApplication::processEvents();

    const QModelIndex chosen = rowOf(m_open.selected());
    ASSERT_EQ(chosen.data().toString(), studio);
    const QString heard = u"\u2068"_qs + studio + u"\u2069, Jerusalem"_qs;
    EXPECT_EQ(chosen.data(Qt::AccessibleTextRole).toString(), heard);
    EXPECT_EQ(m_panel->searchField()->accessibleDescription(), heard);
}

// A reader hears "No matches …" as the focus's new place once the letters typed leave the list
// empty, not again at each further letter that finds nothing, and the first result again once
// a letter taken back brings it; the keyboard stays in the field. The empty list was silent:
// only the field's description changed, and a reader doesn't speak it.
TEST_F(QuickOpenPanelTest, a_reader_hears_that_nothing_matches)
{
    openOverRecords();
    ASSERT_EQ(QApplication::focusWidget(), m_panel->searchField());
    AnnouncedRows reader;
    type(QStringLiteral("new"));
    const QStringList results = reader.names;

    type(QStringLiteral("q"));
    const QString note = m_panel->emptyLabel()->text();
    type(QStringLiteral("z"));
    QTest::keyClick(m_panel->searchField(), Qt::Key_Backspace);
    QTest::keyClick(m_panel->searchField(), Qt::Key_Backspace);

    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(note, u"No matches for “newq”."_qs);
    EXPECT_EQ(reader.names.mid(results.size()),
        (QStringList {note, rowOf(m_open.selected()).data(Qt::AccessibleTextRole).toString()}));
    EXPECT_EQ(QApplication::focusWidget(), m_panel->searchField());
}

} // namespace
