/*
 * Tests for the client import fixture and for the small helpers that the self-check families
 * share. The fixture is taken apart twice: first as raw bytes and decoded text, then by running it
 * through the real import against a stored client with the same e-mail address. The helpers are
 * called directly, and the tests compare both what they return and what they add to the shared
 * list of checks, which the SharedChecks fixture empties around each test.
 */
#include "app/selfcheck/SelfCheckClients.h"
#include "app/selfcheck/SelfCheckShared.h"

#include "core/clientimport/ClientImport.h"
#include "core/csv/CSV.h"
#include "core/model/Client.h"
#include "tests/core/model/RecordTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Goes into the fixture's bytes and onto the stored client alike; that match is what turns one row
// into a duplicate.
const QString storedPersonEmail = QStringLiteral("ada.lovelace@example.com");

TEST(ClientImportFixture, six_windows_latin_1_lines_with_cr_lf_between_and_none_after_the_last)
{
    const std::optional<QByteArray> bytes = SelfCheck::clientImportFixture(storedPersonEmail);

    ASSERT_TRUE(bytes);
    // Six lines have five breaks between them. The next count looks for line feeds alone and must
    // give five too, so each line feed belongs to a CR LF pair.
    EXPECT_EQ(bytes->count("\r\n"), 5);
    EXPECT_EQ(bytes->count('\n'), 5);
    EXPECT_FALSE(bytes->endsWith('\n'));
    EXPECT_TRUE(bytes->contains("\xDF")); // ß
    EXPECT_TRUE(bytes->contains(";\x80\r\n")); // the euro sign as the currency
    EXPECT_TRUE(bytes->contains("M\xFCller GmbH"));
    EXPECT_FALSE(bytes->contains("\xC3")); // no UTF-8 lead byte

    const std::optional<CSV::Decoded> decoded = CSV::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->encoding, CSV::Encoding::windowsLatin1);
    EXPECT_EQ(CSV::detectDelimiter(decoded->text), u';');
    const QStringList lines = decoded->text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    // Ten semicolons make eleven fields, the column count the import finds further down. The row
    // of empty fields has to carry its separators as well.
    for (const QString &line : lines)
        EXPECT_EQ(line.count(u';'), 10) << line.toStdString();
    // The fourth line with the header counted, so the third row of data: `rows[2]` in the import
    // test.
    EXPECT_TRUE(lines[3].contains(storedPersonEmail));
}

TEST(ClientImportFixture, an_address_without_a_windows_latin_1_byte_is_refused_not_replaced)
{
    // Windows Latin-1 has a byte for "ë" but none for "ł", so the first address gives a fixture
    // and the second gives an empty optional.
    EXPECT_TRUE(SelfCheck::clientImportFixture(QStringLiteral("zoë@example.com")));
    EXPECT_FALSE(SelfCheck::clientImportFixture(QStringLiteral("łukasz@example.com")));
}

TEST(ClientImportFixture, plans_three_new_one_already_there_and_a_warning)
{
    InMemoryStore store;
    auto *person = store.insert<Client>();
    person->setKind(ClientKind::person);
    person->setFirstName(QStringLiteral("Ada"));
    person->setLastName(QStringLiteral("Lovelace"));
    person->setEmail(storedPersonEmail);

    // The optional can be dereferenced here because the address is plain ASCII, which the encoding
    // can hold.
    const ClientImport import(CSV(*SelfCheck::clientImportFixture(storedPersonEmail)));
    const QList<ClientImportRow> rows = import.preview({person}, QStringLiteral("GB"));

    ASSERT_TRUE(import.hasHeaderRow());
    EXPECT_EQ(import.columnCount(), 11);
    // The row of empty fields is dropped as the file is read.
    ASSERT_EQ(rows.size(), 4);
    using Kind = ClientImportRow::Status::Kind;
    EXPECT_EQ(rows[0].status.kind, Kind::newClient);
    EXPECT_EQ(rows[1].status.kind, Kind::newClient);
    // The status carries the address that matched, not just the kind.
    EXPECT_EQ(rows[2].status, ClientImportRow::Status::duplicate(storedPersonEmail));
    EXPECT_EQ(rows[3].status.kind, Kind::newClient);
    EXPECT_EQ(rows[0].name, QStringLiteral("Müller GmbH"));
    EXPECT_EQ(rows[0].contactName, QStringLiteral("Jonas Becker"));
    EXPECT_EQ(rows[0].countryCode, QStringLiteral("DE"));
    EXPECT_EQ(rows[0].currencyCode, QStringLiteral("EUR"));
    EXPECT_EQ(rows[1].kind, ClientKind::person);
    EXPECT_EQ(rows[1].lastName, QStringLiteral("Strauß"));
    EXPECT_EQ(rows[3].name, QStringLiteral("Café Zürich AG"));
    // An unknown country is only a warning: the row still counts as a new client.
    EXPECT_EQ(rows[3].warnings, QStringList {QStringLiteral("Unknown country “Narnia”")});
}

class SharedChecks : public ::testing::Test
{
protected:
    SharedChecks() { SelfCheck::clearChecks(); }
    ~SharedChecks() override { SelfCheck::clearChecks(); }
};

// The shortcut an action has, whether it should pass, and how the check's detail should spell it.
struct ShortcutCase
{
    QKeySequence has;
    bool passes;
    const char *detail;
};

TEST_F(SharedChecks, a_shortcut_passes_only_with_exactly_its_modifiers)
{
    const QKeySequence expected(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    // One case lacks a modifier and one has a modifier too many, so a comparison that only looks
    // for the expected keys within the shortcut would be caught.
    const QList<ShortcutCase> cases {
        {expected, true, "Ctrl+Shift+N"},
        {QKeySequence(Qt::CTRL | Qt::Key_N), false, "Ctrl+N"},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_N), false, "Ctrl+Alt+Shift+N"},
        {QKeySequence(), false, "none"},
    };
    for (const ShortcutCase &one : cases) {
        // The loop makes several checks within one test, and the fixture only clears the list
        // around the whole test.
        SelfCheck::clearChecks();
        QAction action(QStringLiteral("New Client"));
        action.setShortcut(one.has);

        EXPECT_EQ(SelfCheck::shortcutCheck(
                      QStringLiteral("File › New Client is Ctrl+Shift+N"), &action, expected),
            one.passes);

        ASSERT_EQ(SelfCheck::checks().size(), 1);
        EXPECT_EQ(SelfCheck::checks().first(),
            (SelfCheck::Check {QStringLiteral("File › New Client is Ctrl+Shift+N"), one.passes,
                QString::fromUtf8(one.detail)}));
    }
}

TEST_F(SharedChecks, the_cursor_is_in_a_name_only_in_an_editable_text_input_of_the_window)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *name = new QLineEdit;
    name->setAccessibleName(QStringLiteral("Name"));
    auto *locked = new QLineEdit;
    locked->setReadOnly(true);
    auto *button = new QPushButton(QStringLiteral("Save"));
    for (QWidget *widget : {static_cast<QWidget *>(name), static_cast<QWidget *>(locked),
             static_cast<QWidget *>(button)})
        layout->addWidget(widget);
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus only within the active window, so setFocus() has no effect to look
    // at until then.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Doesn't contain the focused field, so the same focus must fail when this window is asked
    // about.
    QWidget other;

    name->setFocus();
    EXPECT_EQ(SelfCheck::cursorInNameCheck(&window), name);
    EXPECT_EQ(SelfCheck::cursorInNameCheck(&other), nullptr);
    locked->setFocus();
    EXPECT_EQ(SelfCheck::cursorInNameCheck(&window), nullptr);
    button->setFocus();
    EXPECT_EQ(SelfCheck::cursorInNameCheck(&window), nullptr);

    const QList<SelfCheck::Check> &checks = SelfCheck::checks();
    // Each of the four calls above recorded one check, passed or not, in the order of the calls.
    ASSERT_EQ(checks.size(), 4);
    EXPECT_EQ(checks[0],
        (SelfCheck::Check {QStringLiteral("the cursor is in its name"), true,
            QStringLiteral("QLineEdit \"Name\"")}));
    EXPECT_FALSE(checks[1].passed);
    EXPECT_EQ(checks[2].detail, QStringLiteral("QLineEdit \"\""));
    // The detail gives the accessible name that was set, and the button has none: its text "Save"
    // doesn't appear.
    EXPECT_EQ(checks[3].detail, QStringLiteral("QPushButton \"\""));
}

TEST(ListText, quotes_each_text_and_escapes_quotes_and_backslashes)
{
    EXPECT_EQ(SelfCheck::listText({}), QStringLiteral("[]"));
    EXPECT_EQ(SelfCheck::listText({QStringLiteral("Client"), QStringLiteral("?")}),
        QStringLiteral("[\"Client\", \"?\"]"));
    // A quote gets a backslash before it and a backslash is doubled, so a\b is listed as "a\\b"
    // and the end of each text stays clear.
    EXPECT_EQ(SelfCheck::listText({QStringLiteral("say \"hi\""), QStringLiteral("a\\b")}),
        QStringLiteral("[\"say \\\"hi\\\"\", \"a\\\\b\"]"));
}

} // namespace
