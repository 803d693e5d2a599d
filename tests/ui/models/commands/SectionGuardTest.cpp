/*
 * Checks what happens to the open document when the sidebar section changes or a new document is
 * started for a client. The guard works between a real Navigator and a RecordingTargets: a test
 * sets both up, moves the navigator or calls startDocument, then reads where the navigator ended
 * and which calls came. Leaving a document with unsaved changes puts the navigator back and leaves
 * a continuation in parked for the test to answer.
 */
#include "ui/models/commands/SectionGuard.h"

#include "tests/ui/models/commands/RecordingTargets.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using SectionGuardKind = DocumentKind;

class SectionGuardTest : public ::testing::Test
{
protected:
    // The section is set while a new fixture still has no open document, so the guard has nothing
    // to protect. Clearing calls last leaves the test's own move as the source of the entries.
    void start(SidebarSection section, std::optional<SectionGuardKind> open, bool hasChanges)
    {
        navigator.setSection(section);
        targets.openKind = open;
        targets.hasChanges = hasChanges;
        targets.calls.clear();
    }

    QTemporaryDir dir;
    // An ini file in the temporary directory keeps what is written here out of the user's real
    // settings.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    RecordingTargets targets;
    // Declared last, so it is destroyed before the navigator and targets it points to.
    SectionGuard guard {&navigator, &targets};
};

struct LeaveRow
{
    const char *name;
    std::optional<SectionGuardKind> open;
    bool hasChanges;
    SidebarSection from;
    SidebarSection to;
    // Where the navigator ends, and what the documents model was asked.
    SidebarSection section;
    QStringList calls;
    bool stillOpen;
};

// What counts is leaving the section the document belongs to. A changed invoice brings no call on
// a move from clients to quotes; left from invoices for time, it gives "requestClose" and the
// navigator ends back on invoices. Without changes it gives "closeDocument" and the move stands. A
// credit note belongs to invoices, so leaving quotes does not touch it.
const LeaveRow kLeaveRows[] = {
    {"no_document_moves_freely", {}, false, SidebarSection::invoices, SidebarSection::time,
        SidebarSection::time, {}, false},
    {"clean_invoice_closes_on_leaving", SectionGuardKind::invoice, false, SidebarSection::invoices,
        SidebarSection::clients, SidebarSection::clients, {"closeDocument"}, false},
    {"moving_between_other_sections_keeps_it_open", SectionGuardKind::invoice, true, SidebarSection::clients,
        SidebarSection::quotes, SidebarSection::quotes, {}, true},
    {"unsaved_invoice_returns_and_asks", SectionGuardKind::invoice, true, SidebarSection::invoices,
        SidebarSection::time, SidebarSection::invoices, {"requestClose"}, true},
    {"credit_note_belongs_to_invoices", SectionGuardKind::creditNote, true, SidebarSection::invoices,
        SidebarSection::reports, SidebarSection::invoices, {"requestClose"}, true},
    {"credit_note_is_not_guarded_from_quotes", SectionGuardKind::creditNote, true, SidebarSection::quotes,
        SidebarSection::time, SidebarSection::time, {}, true},
    {"unsaved_recurring_template_asks", SectionGuardKind::recurring, true, SidebarSection::recurring,
        SidebarSection::overview, SidebarSection::recurring, {"requestClose"}, true},
    {"clean_quote_closes", SectionGuardKind::quote, false, SidebarSection::quotes, SidebarSection::invoices,
        SidebarSection::invoices, {"closeDocument"}, false},
};

class SectionGuardLeave : public SectionGuardTest, public ::testing::WithParamInterface<LeaveRow>
{
};

TEST_P(SectionGuardLeave, protects_the_open_document)
{
    const LeaveRow &row = GetParam();
    start(row.from, row.open, row.hasChanges);

    // For an unsaved document the guard sets the section back within this call, so the navigator
    // can be read straight after.
    navigator.setSection(row.to);

    EXPECT_EQ(navigator.section(), row.section);
    EXPECT_EQ(targets.calls, row.calls);
    EXPECT_EQ(targets.hasOpenDocument(), row.stillOpen);
}

INSTANTIATE_TEST_SUITE_P(Table, SectionGuardLeave, ::testing::ValuesIn(kLeaveRows),
    [](const auto &info) { return info.param.name; });

TEST_F(SectionGuardTest, answered_question_moves_on_and_cancel_stays)
{
    start(SidebarSection::invoices, SectionGuardKind::invoice, true);
    navigator.setSection(SidebarSection::time);
    ASSERT_TRUE(targets.parked);

    // Cancel drops the continuation: the invoice stays open where it was.
    targets.parked = nullptr;
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);

    // A dropped question leaves nothing behind: the same move asks again, which is the second
    // "requestClose" expected below.
    navigator.setSection(SidebarSection::time);
    ASSERT_TRUE(targets.parked);
    // Don't Save: the model closes the document, then runs the continuation.
    targets.openKind.reset();
    // With openKind already empty, the guard finds nothing to protect when the continuation
    // changes the section, so no third request follows.
    targets.parked();

    EXPECT_EQ(navigator.section(), SidebarSection::time);
    EXPECT_EQ(targets.calls, (QStringList {"requestClose", "requestClose"}));
}

TEST_F(SectionGuardTest, text_still_being_typed_counts_as_a_change)
{
    start(SidebarSection::invoices, SectionGuardKind::invoice, false);
    // Flips the flag during the commit. A guard that asked about changes before committing would
    // see an unchanged invoice and close it.
    targets.onCommit = [this] {
        targets.hasChanges = true;
    };

    navigator.setSection(SidebarSection::time);

    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_EQ(targets.calls, QStringList {"requestClose"});
}

TEST_F(SectionGuardTest, starts_a_document_for_a_client)
{
    ASSERT_TRUE(targets.startDocument);

    // No document is open, so requestClose runs the continuation at once; the section moves to
    // quotes and the document is created.
    targets.startDocument(SectionGuardKind::quote, QStringLiteral("client-7"));

    EXPECT_EQ(navigator.section(), SidebarSection::quotes);
    EXPECT_EQ(targets.calls, (QStringList {"requestClose", "newDocument 1 client-7"}));
    // The new quote is open in its own section: the section change left it alone.
    EXPECT_EQ(targets.openKind, SectionGuardKind::quote);
}

TEST_F(SectionGuardTest, start_document_waits_for_unsaved_changes)
{
    start(SidebarSection::clients, SectionGuardKind::invoice, true);

    // The invoice is not in its own section here, yet a new document would take its place, so the
    // request is parked and nothing else happens.
    targets.startDocument(SectionGuardKind::invoice, QStringLiteral("client-7"));

    EXPECT_EQ(navigator.section(), SidebarSection::clients);
    EXPECT_EQ(targets.calls, QStringList {"requestClose"});
}

TEST_F(SectionGuardTest, does_nothing_behind_the_lock)
{
    start(SidebarSection::invoices, SectionGuardKind::invoice, true);
    settings.setValue(AppLock::Keys::enabled(), true);
    AppLock lock(&settings, false);
    AppLock::setShared(&lock);

    navigator.setSection(SidebarSection::time);
    targets.startDocument(SectionGuardKind::quote, QString());
    // Cleared while the local lock still exists, so no pointer to it outlasts this test.
    AppLock::setShared(nullptr);

    // The same move with the same unsaved invoice is sent back when no lock is shared; here it
    // goes through.
    EXPECT_EQ(navigator.section(), SidebarSection::time);
    EXPECT_TRUE(targets.calls.isEmpty());
}

} // namespace
