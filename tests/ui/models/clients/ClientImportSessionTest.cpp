/*
 * Checks how an import session turns a file's bytes into rows, counts and a one-line summary, and
 * how it works them out again when a choice changes. The tests change the header switch, the
 * skipping of duplicates or the field of a column, then read the results back from the same
 * session. A signal spy shows that one change gives one announcement.
 */
#include "ui/models/clients/ClientImportSession.h"

#include "core/model/Client.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringEncoder>

namespace {

using ::PrintTo;

// Built in the return statement, since a QObject can't be copied or moved: the session comes to
// life directly in the caller's variable.
ClientImportSession session(const QByteArray &bytes, const QList<Client *> &existing = {})
{
    return ClientImportSession(QStringLiteral("clients.csv"), CSV(bytes),
        ClientImport::known(existing), QStringLiteral("DE"));
}

QByteArray utf16(const QString &text)
{
    // The encoder puts the byte order mark, FF FE, before the text.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

struct SummaryRow
{
    // Also the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from row to row.
    const char *name;
    QByteArray bytes;
    const char *summary;
};

class FileSummary : public ::testing::TestWithParam<SummaryRow>
{ };

TEST_P(FileSummary, names_rows_delimiter_and_encoding)
{
    EXPECT_EQ(session(GetParam().bytes).fileSummary(), QString::fromUtf8(GetParam().summary));
}

// In the Latin 1 row the bytes FC and F6 can't occur in UTF-8. Both escapes end where they should
// because the l after them isn't a hex digit. The UTF-16 bytes come from the helper, as a
// QByteArray made from a plain literal would stop at the first zero byte.
const SummaryRow kSummaryRows[] = {
    {"header_only", "Name,Email\n", "0 rows \u00B7 commas \u00B7 UTF-8"},
    {"one_row", "Name,Email\nAcme,a@acme.test\n", "1 row \u00B7 commas \u00B7 UTF-8"},
    {"semicolons_windows_latin_1", "Name;City\nM\xfcller;K\xf6ln\nAcme;Bonn\n",
        "2 rows \u00B7 semicolons \u00B7 Windows Latin 1"},
    {"tabs_utf16", utf16(QStringLiteral("Name\tCity\nAcme\tBonn\n")),
        "1 row \u00B7 tabs \u00B7 UTF-16"},
    {"pipes", "Name|City\nAcme|Bonn\n", "1 row \u00B7 pipes \u00B7 UTF-8"},
};
INSTANTIATE_TEST_SUITE_P(Table, FileSummary, ::testing::ValuesIn(kSummaryRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClientImportSession, header_switch_recomputes_rows_and_summary)
{
    // The only line is a heading at first, which leaves 0 rows; with the switch off the same line
    // is data and gives 1.
    ClientImportSession import = session("Name,Email\n");
    ASSERT_TRUE(import.hasHeaderRow());
    EXPECT_TRUE(import.rows().isEmpty());
    EXPECT_EQ(import.importCount(), 0);
    QSignalSpy rows(&import, &ClientImportSession::rowsChanged);

    import.setHasHeaderRow(false);

    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(import.rows().size(), 1);
    EXPECT_TRUE(import.fileSummary().startsWith("1 row "));
    import.setHasHeaderRow(false);
    // Setting the value it already has announces nothing.
    EXPECT_EQ(rows.count(), 1);
}

TEST(ClientImportSession, counts_new_duplicate_empty_and_warned_rows)
{
    InMemoryStore store;
    Client *acme = store.insert<Client>();
    acme->setName(QStringLiteral("Acme"));
    Client *beta = store.insert<Client>();
    beta->setName(QStringLiteral("Beta"));
    // Acme and Beta are stored already, Gamma, Delta and Epsilon are new, and the last line has a
    // country but no name: 3 + 2 + 1 rows. Delta's blank country gives no warning. With skipping
    // off, the two duplicates join the three new ones, which makes 5.
    ClientImportSession import = session("Name,Country\n"
                                         "Acme,Narnia\n"
                                         "Beta,DE\n"
                                         "Gamma,DE\n"
                                         "Delta,\n"
                                         "Epsilon,DE\n"
                                         ",Narnia\n",
        {acme, beta});

    EXPECT_EQ(import.newCount(), 3);
    EXPECT_EQ(import.duplicateCount(), 2);
    EXPECT_EQ(import.emptyCount(), 1);
    // The duplicate with an unknown country counts; the empty row with one does not.
    EXPECT_EQ(import.warningCount(), 1);
    EXPECT_EQ(import.importCount(), 3);

    import.setSkipDuplicates(false);

    EXPECT_EQ(import.importCount(), 5);
    EXPECT_EQ(import.emptyCount(), 1);
}

TEST(ClientImportSession, mapping_a_taken_field_releases_the_other_column)
{
    ClientImportSession import = session("Name,Company\nJane,Acme\n");
    QSignalSpy rows(&import, &ClientImportSession::rowsChanged);
    const ClientField first = import.plan().mapping().at(0);
    ASSERT_NE(first, ClientField::ignore);

    import.setField(first, 1);

    // A field feeds from one column at a time, so column 0 falls back to ignore. Both columns
    // change, yet the rows are announced once.
    EXPECT_EQ(import.plan().mapping().at(0), ClientField::ignore);
    EXPECT_EQ(import.plan().mapping().at(1), first);
    EXPECT_EQ(rows.count(), 1);
    ASSERT_EQ(import.rows().size(), 1);
    EXPECT_EQ(import.rows().at(0).displayName(), "Acme");
}

TEST(ClientImportSession, columns_past_the_shown_ones_feed_no_field)
{
    const qsizetype shown = ClientImportSession::maximumColumns;
    // Name and Email land at positions `shown` and `shown + 1`, just past the limit. Neither their
    // headings nor an explicit setField maps them, so the row has no name and isn't new.
    QByteArray headings = QByteArray("x,").repeated(shown) + "Name,Email";
    QByteArray cells = QByteArray("1,").repeated(shown) + "Acme,a@acme.test";
    ClientImportSession import = session(headings + '\n' + cells + '\n');

    import.setField(ClientField::email, shown + 1);

    EXPECT_EQ(import.plan().columnCount(), shown + 2);
    EXPECT_EQ(import.shownColumnCount(), shown);
    EXPECT_EQ(import.plan().mapping().count(ClientField::ignore), shown + 2);
    EXPECT_EQ(import.newCount(), 0);
}
