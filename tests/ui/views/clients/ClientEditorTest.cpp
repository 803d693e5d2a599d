/*
 * Drives the client form through its widgets and checks what it stores, what it shows or hides for
 * the record, and that focus and typing survive changes made meanwhile. A test prepares the client
 * first, builds the form with editor(), acts on it, and lets processPendingChanges() deliver
 * record changes to the form. Moving the focus to the number field serves to end the editing of
 * the field under test. Two table-driven suites at the end send text in by other ways than the
 * keyboard, through accessibility and the clipboard, and check what is stored and what one undo
 * takes back.
 */
#include "ui/views/clients/ClientEditor.h"

#include "ui/views/clients/ContactPersonRow.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/widgets/CheckedField.h"
#include "ui/views/widgets/CountryPicker.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Hint.h"

#include "core/model/ContactPerson.h"
#include "core/store/Context.h"
#include "core/store/UndoManager.h"
#include "tests/support/AccessibleText.h"
#include "tests/ui/views/clients/ClientViewTesting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

class ClientEditorTest : public ::testing::Test
{
protected:
    // The caller owns the form and, as a local of the test, it goes before the store it points to.
    // It is shown at once because isVisible() and the focus checks mean little on a hidden window.
    std::unique_ptr<ClientEditor> editor(Client *client)
    {
        auto made = std::make_unique<ClientEditor>(client, clients.model.get());
        made->resize(380, 1400);
        made->show();
        return made;
    }

    static void choose(QComboBox *picker, const QString &text)
    {
        const int index = picker->findText(text);
        // The assertion leaves this helper and not the test, so a missing entry is followed by
        // failures further down; this first message names the entry.
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        // Changing the index from code does not emit activated(), so the signal that marks a
        // user's choice is sent by hand.
        emit picker->activated(index);
    }

    // Reads the names from the rows on screen and in their order, not from the record, so a test
    // can compare what is shown with what is stored.
    static QStringList contactNames(const ClientEditor &form)
    {
        QStringList names;
        for (const ContactPersonRow *row : form.contactRows())
            names.append(row->nameField()->text());
        return names;
    }

    ClientStore clients;
};

} // namespace

TEST_F(ClientEditorTest, a_new_client_takes_the_name_focus_and_an_existing_one_does_not)
{
    Client *existing = clients.client(QStringLiteral("Acme"));
    Client *fresh = clients.model->newClient();

    const auto forNew = editor(fresh);
    EXPECT_EQ(forNew->focusWidget(), forNew->nameField());
    EXPECT_EQ(forNew->nameField()->placeholderText(), u"Company name");

    const auto forExisting = editor(existing);
    EXPECT_NE(forExisting->focusWidget(), forExisting->nameField());

    // A later request focuses the name of whatever client shows: a person's first name.
    existing->setKind(ClientKind::person);
    // Both the record and the switch now say person. The company name is hidden for a person, so
    // the next focus request has to go to the first name instead.
    forExisting->kindSwitch()->button(int(ClientKind::person))->click();
    clients.model->newClient();
    EXPECT_EQ(forExisting->focusWidget(), forExisting->firstNameField());
}

TEST_F(ClientEditorTest, typing_writes_as_typed_and_keeps_focus_while_the_record_changes)
{
    Client *client = clients.client(QStringLiteral("Ac"));
    const auto form = editor(client);
    // Focus events reach a field when its window is the active one, and a test run cannot count on
    // the platform to activate it.
    QApplication::setActiveWindow(form.get());
    form->nameField()->setFocus();
    // Puts the cursor behind "Ac" without selecting anything, so the keys add to the text instead
    // of replacing it.
    form->nameField()->end(false);

    // The trailing space is the point: a form that trimmed the name, or set the field again from
    // the record, would lose the space or move the cursor while someone is still typing.
    QTest::keyClicks(form->nameField(), QStringLiteral("me "));
    clients.store.context()->processPendingChanges();
    // A change from elsewhere (sync) shows at once and leaves the typing alone.
    client->setCity(QStringLiteral("Bonn"));
    clients.store.context()->processPendingChanges();

    EXPECT_EQ(client->name(), u"Acme ");
    EXPECT_EQ(form->focusWidget(), form->nameField());
    // "Acme " has five characters, so 5 is the position right behind the typed space.
    EXPECT_EQ(form->nameField()->cursorPosition(), 5);
    EXPECT_EQ(form->addressPreview()->text(), u"Bonn");
}

TEST_F(ClientEditorTest, a_person_hides_the_contact_persons_and_they_return_in_order)
{
    Client *client = clients.client(QStringLiteral("Acme"));
    for (const char *name : {"Ann", "Bob"})
        client->addContact()->setName(QString::fromLatin1(name));
    const auto form = editor(client);
    ASSERT_EQ(contactNames(*form), QStringList({"Ann", "Bob"}));

    form->kindSwitch()->button(int(ClientKind::person))->click();

    EXPECT_FALSE(form->contactsSection()->isVisible());
    EXPECT_EQ(client->firstName(), u"");
    // On the switch to a person the company name is carried over: a single word becomes the last
    // name, and the first name stays empty.
    EXPECT_EQ(client->lastName(), u"Acme");
    EXPECT_TRUE(form->firstNameField()->isVisible());
    EXPECT_FALSE(form->nameField()->isVisible());

    form->kindSwitch()->button(int(ClientKind::organization))->click();

    EXPECT_TRUE(form->contactsSection()->isVisible());
    EXPECT_EQ(contactNames(*form), QStringList({"Ann", "Bob"}));
    // The contact persons were hidden and not deleted: both records are still there, which is how
    // the rows can come back in their old order.
    EXPECT_EQ(client->contacts().size(), 2);
}

TEST_F(ClientEditorTest, contact_persons_are_added_after_the_last_and_removed_at_once)
{
    Client *client = clients.client(QStringLiteral("Acme"));
    client->addContact()->setName(QStringLiteral("Ann"));
    ContactPerson *later = client->addContact();
    later->setName(QStringLiteral("Bob"));
    // Leaves a gap after Ann, so the next index has to come from the last contact and not from the
    // number of contacts.
    later->setSortIndex(3);
    const auto form = editor(client);

    form->addContactButton()->click();

    const QList<ContactPerson *> sorted = client->sortedContacts();
    ASSERT_EQ(sorted.size(), 3);
    // The highest index is 3, so the new contact gets 4. Counting the two contacts would have
    // given 2 and put it before Bob.
    EXPECT_EQ(sorted.last()->sortIndex(), 4);
    EXPECT_EQ(contactNames(*form), QStringList({"Ann", "Bob", ""}));
    const ContactPersonRow *first = form->contactRows().first();
    // Each row by its contact's name, a nameless one by its place; the name field by its place.
    EXPECT_EQ(first->removeButton()->accessibleName(), u"Remove Ann");
    EXPECT_EQ(first->nameField()->accessibleName(), u"Name, contact person 1");
    EXPECT_EQ(form->contactRows().at(1)->emailField()->accessibleName(), u"Email, Bob");
    EXPECT_EQ(
        form->contactRows().at(2)->removeButton()->accessibleName(), u"Remove contact person 3");
    EXPECT_EQ(first->removeButton()->toolTip(), u"Remove this contact person");
    EXPECT_LE(first->roleField()->maximumWidth(), 110);

    form->contactRows().first()->removeButton()->click();

    // The click removes the contact without asking, which leaves two of the three. The nameless
    // one keeps its place behind Bob.
    EXPECT_EQ(client->contacts().size(), 2);
    EXPECT_EQ(contactNames(*form), QStringList({"Bob", ""}));
}

TEST_F(ClientEditorTest, the_default_currency_stores_empty_text_and_restyles_the_rate)
{
    Client *client = clients.client(QStringLiteral("Acme"));
    client->setCurrencyCode(QStringLiteral("JPY"));
    client->setHourlyRateMinorUnits(5000);
    const auto form = editor(client);
    // The yen has no decimals, so 5000 minor units read as 5,000.
    EXPECT_EQ(form->rateField()->text(), u"5,000");

    choose(form->currencyPicker(), QStringLiteral("Default (EUR)"));

    // The default is stored as empty text and not as "EUR". The rate is restyled, not converted:
    // the same 5000 now reads as 50.00, since the euro has two decimals.
    EXPECT_EQ(client->currencyCode(), u"");
    EXPECT_EQ(form->rateField()->text(), u"50.00");
    EXPECT_EQ(form->rateHint()->text(),
        u"Used for new invoices and quotes to this client, and their tracked time.");
}

TEST_F(ClientEditorTest, rows_and_lines_follow_the_record)
{
    Client *client = clients.client(QStringLiteral("Acme"));
    // No country and no creation date: the state row and the "added" line have nothing to show and
    // must be hidden, not left blank.
    client->setCountryCode(QString());
    client->setCreatedAt(std::nullopt);
    Client *other = clients.client(QStringLiteral("Other"));
    // Gives another client the number that is typed below, so the last key completes a duplicate.
    other->setNumber(QStringLiteral("C-7"));
    const auto form = editor(client);
    EXPECT_FALSE(form->stateField()->isVisible());
    EXPECT_FALSE(form->addedLabel()->isVisible());
    EXPECT_FALSE(form->duplicateLine()->isVisible());
    EXPECT_EQ(form->vatLabel()->text(), clients.business->taxLabelText() + QStringLiteral(" ID"));

    // The picker writes the new code into the record, and the state row appears because addresses
    // in this country have one.
    form->countryPicker()->setCode(QStringLiteral("US"));
    QTest::keyClicks(form->numberField(), QStringLiteral("C-7"));

    EXPECT_EQ(client->countryCode(), u"US");
    EXPECT_TRUE(form->stateField()->isVisible());
    EXPECT_EQ(form->stateField()->placeholderText(), u"State, province or region");
    EXPECT_TRUE(form->duplicateLine()->isVisible());
    EXPECT_EQ(form->duplicateLine()->text(), u"\u201COther\u201D has this number too.");
    // The line contains a name that someone typed. As plain text, a name such as "<b>Other</b>"
    // shows its tags instead of being formatted.
    EXPECT_EQ(form->duplicateLine()->textFormat(), Qt::PlainText);
}

// A note of a megabyte in one paragraph, as an import may bring: the field shows its
// beginning, and neither showing it, nor focus passing through, nor another edit of the client
// writes that beginning over the note. A shorter note set later is edited in the field again.
TEST_F(ClientEditorTest, a_note_too_long_to_edit_is_shown_in_part_and_kept_whole)
{
    Client *client = clients.client(QStringLiteral("Acme"));
    // The sentence has 22 characters with its closing space, so 50,000 copies make 1,100,000
    // characters without a line break.
    const QString note = QStringLiteral("Ordered twice a year. ").repeated(50'000);
    client->setNotes(note);
    const auto form = editor(client);
    QApplication::setActiveWindow(form.get());
    auto *notes = form->findChild<GrowingTextEdit *>(QStringLiteral("notes"));
    ASSERT_TRUE(notes);

    notes->setFocus();
    // The field is read-only while it shows a part, so these keys must change neither the field
    // nor the note.
    QTest::keyClicks(notes, QStringLiteral("typed"));
    // Leaving the field is when a form would store its text, which here would cut the note down to
    // the part on screen.
    form->numberField()->setFocus();
    QTest::keyClicks(form->numberField(), QStringLiteral("C-1"));
    clients.store.context()->processPendingChanges();

    EXPECT_TRUE(notes->showsBeginningOnly());
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of over a million
    // characters.
    EXPECT_TRUE(client->notes() == note) << "kept whole";
    EXPECT_EQ(client->number(), u"C-1");

    // A note that fits lifts the limit: the field shows all of it and takes typing again.
    client->setNotes(QStringLiteral("Short"));
    clients.store.context()->processPendingChanges();
    EXPECT_FALSE(notes->showsBeginningOnly());
    EXPECT_FALSE(notes->isReadOnly());
    EXPECT_EQ(notes->text(), u"Short");
}

TEST_F(ClientEditorTest, actions_call_the_model)
{
    Client *client = clients.client(QStringLiteral("Acme"));
    const auto form = editor(client);
    form->newInvoiceButton()->click(); // no handler installed: nothing happens

    QList<DocumentKind> started;
    // The handler keeps references to locals of this test, so it must not be called once the test
    // body has ended.
    clients.model->setStartDocument([&](DocumentKind kind, Client *for_) {
        EXPECT_EQ(for_, client);
        started.append(kind);
    });
    form->newInvoiceButton()->click();
    form->newQuoteButton()->click();
    form->deleteButton()->click();

    EXPECT_EQ(started, QList<DocumentKind>({DocumentKind::invoice, DocumentKind::quote}));
    // Deleting puts the client into the model's pending deletion; nothing in this test confirms
    // it.
    EXPECT_EQ(clients.model->pendingDeletion(), QList<Client *>({client}));
}

namespace {

// A field of the client editor, found in the form, and the value it writes.
struct ClientDictationRow
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    // A function and not a pointer, because the table is built before any form exists; the test
    // calls it with its own form.
    std::function<QWidget *(const ClientEditor &)> field;
    std::function<QString(Client &)> stored;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay next to
// the struct. Failures then name the row instead of printing its bytes.
void PrintTo(const ClientDictationRow &row, std::ostream *out)
{
    *out << row.name;
}

// Makes a lookup by type and object name. The returned function keeps the pointer it was given,
// which is fine for string literals as they last for the whole program. An unknown name gives
// null, which the test's assertion catches.
template<class Field>
std::function<QWidget *(const ClientEditor &)> named(const char *objectName)
{
    return [objectName](const ClientEditor &form) {
        return form.findChild<Field *>(QLatin1String(objectName));
    };
}

// The contact_email row uses the first contact without looking whether there is one, so the test
// has to add a contact before it calls these functions.
const ClientDictationRow kClientDictations[] = {
    {"name", [](const ClientEditor &form) { return form.nameField(); },
        [](Client &c) { return c.name(); }},
    {"city", named<QLineEdit>("city"), [](Client &c) { return c.city(); }},
    {"phone", named<QLineEdit>("phone"), [](Client &c) { return c.phone(); }},
    {"street", named<GrowingTextEdit>("street"), [](Client &c) { return c.addressLine(); }},
    {"contact_email",
        [](const ClientEditor &form) { return form.contactRows().constFirst()->emailField(); },
        [](Client &c) { return c.sortedContacts().constFirst()->email(); }},
};

class ClientEditorDictation : public ClientEditorTest,
                              public ::testing::WithParamInterface<ClientDictationRow>
{
};

} // namespace

// Dictated text, set through the accessibility interface, is kept once the focus moves on and
// is one step for Undo.
TEST_P(ClientEditorDictation, text_set_through_the_accessibility_interface_is_kept_and_undoes)
{
    const ClientDictationRow &row = GetParam();
    Client *client = clients.client(QStringLiteral("Acme"));
    client->addContact()->setName(QStringLiteral("Jane"));
    UndoManager undo;
    undo.setGroupsByEvent(false);
    // The undo manager is attached after the client and its contact are made, so the setup is not
    // among the steps it can undo.
    clients.store.context()->setUndoManager(&undo);
    const auto form = editor(client);
    QApplication::setActiveWindow(form.get());
    QWidget *const field = row.field(*form);
    ASSERT_TRUE(field);
    // Not always empty: the name row starts from "Acme", so undoing has to restore a value and not
    // just clear the field.
    const QString before = row.stored(*client);

    field->setFocus();
    AccessibleText::setTextContents(*field, QStringLiteral("Spoken words"));
    form->numberField()->setFocus();
    clients.store.context()->processPendingChanges();

    EXPECT_EQ(row.stored(*client), u"Spoken words");
    ASSERT_TRUE(undo.canUndo());
    // A single undo has to bring the old value back; text that was stored in several steps would
    // come back in part.
    undo.undo();
    EXPECT_EQ(row.stored(*client), before);
    // The manager is a local and ends with this test, while the store lives on in the fixture, so
    // the store must let go of it first.
    clients.store.context()->setUndoManager(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ClientEditorDictation, ::testing::ValuesIn(kClientDictations),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A one-line and a multi-line field, each given text by the Edit menu's Paste and by an
// assistive tool's SetTextContents.
struct ClientOutsideTextRow
{
    const char *name;
    // The object name by which the test finds the field in the form.
    const char *field;
    // Decides which value is read back, the address line or the city, and which form of the
    // cleaned text is expected.
    bool multiLine;
    bool fromMenu;
};

void PrintTo(const ClientOutsideTextRow &row, std::ostream *out)
{
    *out << row.name;
}

// The two fields crossed with the two ways in, one row for each pair.
const ClientOutsideTextRow kClientOutsideTexts[] = {
    {"city_by_the_edit_menu", "city", false, true},
    {"street_by_the_edit_menu", "street", true, true},
    {"city_by_an_assistive_tool", "city", false, false},
    {"street_by_an_assistive_tool", "street", true, false},
};

class ClientEditorOutsideText : public ClientEditorTest,
                                public ::testing::WithParamInterface<ClientOutsideTextRow>
{
};

} // namespace

// Whatever way it comes, outside text is stored clean, and one Ctrl+Z in the field takes the
// whole change back, which is what is then stored.
TEST_P(ClientEditorOutsideText, is_stored_clean_and_one_undo_takes_it_back)
{
    const ClientOutsideTextRow &row = GetParam();
    Client *client = clients.client(QStringLiteral("Acme"));
    client->setCity(QStringLiteral("Bonn"));
    client->setAddressLine(QStringLiteral("Ring 1"));
    // Reads the record anew on each call, so the same function gives the value before, after the
    // change and after the undo.
    const auto stored = [&row, client] {
        return row.multiLine ? client->addressLine() : client->city();
    };
    const QString before = stored();
    const auto form = editor(client);
    QApplication::setActiveWindow(form.get());
    QWidget *const field = form->findChild<QWidget *>(QLatin1String(row.field));
    ASSERT_TRUE(field);
    QMenu edit;
    // The paste action serves whichever field has the focus, which is why the field is focused
    // before it is triggered.
    EditCommands commands(&edit, nullptr);
    const QString outside = QStringLiteral("A\u0000B\u0007C\u001bD\u007fE\u0085F\r\nG");

    field->setFocus();
    // Puts the cursor behind the old text, so a paste adds to it at a known place.
    QTest::keyClick(field, Qt::Key_End);
    if (row.fromMenu) {
        QGuiApplication::clipboard()->setText(outside);
        commands.pasteAction()->trigger();
    } else {
        AccessibleText::setTextContents(*field, outside);
    }
    form->numberField()->setFocus();
    clients.store.context()->processPendingChanges();

    // The four control characters are dropped. U+0085 and CR LF each count as one line end, which
    // stays a line break in the multi-line field and becomes a space in the one-line field.
    const QString kept = row.multiLine ? QStringLiteral("ABCDE\nF\nG") : QStringLiteral("ABCDE F G");
    // A paste goes in at the cursor, so the city becomes "BonnABCDE F G". SetTextContents replaces
    // the whole text, so only the cleaned part is left.
    EXPECT_EQ(stored(), row.fromMenu ? before + kept : kept);

    field->setFocus();
    // The key goes to the field itself, so this is the field's own undo. Cleaning the text must
    // not add a step of its own, or one key press would not be enough.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // Leaving the field a second time ends the editing again, so the record is compared with the
    // text after the undo.
    form->numberField()->setFocus();
    clients.store.context()->processPendingChanges();

    EXPECT_EQ(stored(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, ClientEditorOutsideText, ::testing::ValuesIn(kClientOutsideTexts),
    [](const auto &info) { return std::string(info.param.name); });
