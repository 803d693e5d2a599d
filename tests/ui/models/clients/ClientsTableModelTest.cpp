#include "ui/models/clients/ClientsTableModel.h"

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

using ::PrintTo;

class ClientsTableModelTest : public ::testing::Test
{
protected:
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

    InMemoryStore m_store;
    Business *const m_business = m_store.insert<Business>();
    ClientsModel m_model {m_store.context(), m_business, QLocale(QLocale::English)};
    ClientsTableModel m_table {&m_model, QLocale(QLocale::English)};
    QAbstractItemModelTester m_tester {
        &m_table, QAbstractItemModelTester::FailureReportingMode::Warning};
};

} // namespace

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

TEST_F(ClientsTableModelTest, country_sorts_by_code_and_number_by_digit_value)
{
    client(QStringLiteral("Dansk"), QStringLiteral("C-10"), QStringLiteral("DK"));
    client(QStringLiteral("Deutsch"), QStringLiteral("C-9"), QStringLiteral("DE"));
    settle();

    m_table.sortByColumn(ClientsTableModel::country);
    EXPECT_EQ(column(ClientsTableModel::country), QStringList({"Germany", "Denmark"}));

    m_table.sortByColumn(ClientsTableModel::country);
    EXPECT_EQ(column(ClientsTableModel::country), QStringList({"Denmark", "Germany"}));

    m_table.sortByColumn(ClientsTableModel::number);
    EXPECT_EQ(column(ClientsTableModel::number), QStringList({"C-9", "C-10"}));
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

    acme->setEmail(QStringLiteral("hi@acme.test"));
    settle();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_table.index(0, ClientsTableModel::email).data().toString(), u"hi@acme.test");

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
