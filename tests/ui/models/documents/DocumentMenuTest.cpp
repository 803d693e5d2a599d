/*
 * Compares whole menus as lists of text, so that the order of the items, the separators and the
 * destructive mark are checked together. The fixture's store makes the documents, items() builds
 * the menu for them and shown() flattens it. items() takes the number of chosen ids apart from the
 * documents found for them, and the tests let the two differ to stand for documents deleted
 * meanwhile. The delete confirmation's title and button are checked on their own.
 */
#include "ui/models/documents/DocumentMenu.h"

#include "core/documents/Payments.h"
#include "core/model/PaymentMethod.h"
#include "tests/core/documents/DocumentTesting.h"

#include <gtest/gtest.h>

namespace {

using DocumentMenu::Command;

// What a menu shows, one text per item: "—" for a separator, a status item by its title, a
// destructive item marked with "!".
QStringList shown(const QList<DocumentMenu::Item> &items)
{
    QStringList result;
    // A separator is told by its command and not by an empty title, so a real item without a title
    // shows as an empty text and fails the comparison.
    for (const DocumentMenu::Item &item : items)
        result << (item.command == Command::separator ? QStringLiteral("—")
                                                      : item.title + (item.destructive ? QStringLiteral("!") : QString()));
    return result;
}

class DocumentMenuTest : public ::testing::Test
{
protected:
    DocumentStore store;
};

TEST_F(DocumentMenuTest, one_document_offers_its_own_commands_by_kind_and_state)
{
    // A part payment of 4000 on a sent invoice of 10000 keeps Record Payment and Mark as Paid on
    // offer. The first reminder is already recorded, so the menu names the second one.
    Document *invoice = store.document(DocumentKind::invoice, DocumentStatus::sent, 10000);
    Payments::recordPayment(*invoice, 4000, DocumentTesting::at(2025, 3, 1), PaymentMethod::bankTransfer, {});
    Payments::addReminder(*invoice, ReminderLevel::first, 0, DocumentTesting::at(2025, 3, 2), std::nullopt);
    Document *quote = store.document(DocumentKind::quote, DocumentStatus::draft);
    Document *creditNote = store.document(DocumentKind::creditNote, DocumentStatus::draft, 500);
    Document *draftInvoice = store.document(DocumentKind::invoice, DocumentStatus::draft, 500);

    const struct {
        const Document *document;
        QStringList expected;
    } cases[] = {
        {invoice,
            {"Open", "Preview", "Email…", "Record Payment…", "Send Second Reminder…", "—",
                "Duplicate", "Create Credit Note", "—", "Mark as Paid", "—", "Export PDF…", "—",
                "Delete…!"}},
        {quote,
            {"Open", "Preview", "Email…", "—", "Duplicate", "Convert to Invoice", "—",
                "Mark as Sent", "Mark as Accepted", "Mark as Declined", "—", "Export PDF…", "—",
                "Delete…!"}},
        {creditNote,
            {"Open", "Preview", "Email…", "—", "Duplicate", "—", "Mark as Sent",
                "Mark as Refunded", "—", "Export PDF…", "—", "Delete…!"}},
        // A draft owes nothing yet, so no reminder.
        {draftInvoice,
            {"Open", "Preview", "Email…", "Record Payment…", "—", "Duplicate",
                "Create Credit Note", "—", "Mark as Sent", "Mark as Paid", "—", "Export PDF…",
                "—", "Delete…!"}},
    };
    // The rows have no names, so the expected list is printed on a failure to tell which one it
    // was.
    for (const auto &c : cases)
        EXPECT_EQ(shown(DocumentMenu::items(1, {c.document})), c.expected)
            << c.expected.join(u", ").toStdString();
}

TEST_F(DocumentMenuTest, several_documents_share_only_common_status_actions_and_count_every_id)
{
    // A draft, a sent and a paid invoice share no status action. The whole status group goes, and
    // its separator with it.
    const Document *draft = store.document(DocumentKind::invoice, DocumentStatus::draft, 100);
    const Document *sent = store.document(DocumentKind::invoice, DocumentStatus::sent, 100);
    const Document *paid = store.document(DocumentKind::invoice, DocumentStatus::paid, 100);

    EXPECT_EQ(shown(DocumentMenu::items(3, {draft, sent, paid})),
        (QStringList {"Export 3 PDFs…", "—", "Delete 3…!"}));
    const QList<DocumentMenu::Item> twoDrafts = DocumentMenu::items(2, {draft, draft});
    EXPECT_EQ(shown(twoDrafts),
        (QStringList {"Mark as Sent", "Mark as Paid", "—", "Export 2 PDFs…", "—", "Delete 2…!"}));
    // The title is only what the user reads; the action is what the item carries out, so it is
    // checked too.
    EXPECT_EQ(twoDrafts[1].action, StatusAction::markPaid);

    // Of three ids only one still exists: its own commands, but the counts keep all three.
    const QStringList oneFound = shown(DocumentMenu::items(3, {sent}));
    EXPECT_EQ(oneFound.first(), "Open");
    // Only both ends are compared: Open at the top shows that the single document's menu was
    // built, and the last three items show the count of ids.
    EXPECT_EQ(oneFound.mid(oneFound.size() - 3), (QStringList {"Export 3 PDFs…", "—", "Delete 3…!"}));

    // The count decides here: no ids give an empty menu, while two ids without documents still
    // give export and delete.
    EXPECT_TRUE(DocumentMenu::items(0, {}).isEmpty());
    // Ids of documents deleted meanwhile: only the commands that skip them.
    EXPECT_EQ(shown(DocumentMenu::items(2, {})), (QStringList {"Export 2 PDFs…", "—", "Delete 2…!"}));
}

TEST_F(DocumentMenuTest, the_delete_confirmation_names_one_document_and_counts_several)
{
    Document *creditNote = store.document(DocumentKind::creditNote, DocumentStatus::draft);
    creditNote->setNumber(QStringLiteral("CN-7"));
    Document *quote = store.document(DocumentKind::quote, DocumentStatus::draft);

    // One document is named by its own kind and number, so the credit note wins over the invoice
    // kind passed along. With several, the passed kind names them all, and three credit notes
    // become "3 invoices".
    EXPECT_EQ(DocumentMenu::deleteTitle({creditNote}, DocumentKind::invoice), "Delete Credit Note CN-7?");
    EXPECT_EQ(DocumentMenu::deleteTitle({quote, quote}, DocumentKind::quote), "Delete 2 quotes?");
    EXPECT_EQ(DocumentMenu::deleteTitle({creditNote, creditNote, creditNote}, DocumentKind::invoice),
        "Delete 3 invoices?");
    EXPECT_EQ(DocumentMenu::deleteButton(1), "Delete");
    EXPECT_EQ(DocumentMenu::deleteButton(2), "Delete 2");
}

} // namespace
