/*
 * Exercises the editor for number patterns and their counters, for invoices, quotes and clients.
 * Text set on an editor is stored on the business if it is valid, and otherwise yields a complaint
 * and leaves the stored pattern alone. Counters are kept apart from the pattern, as NumberSequence
 * records in the same store. Several tests therefore look past the editor, at the business, the
 * record count or Numbering itself, to see what was really stored.
 */
#include "ui/models/settings/NumberFormatEditing.h"

#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/NumberSequence.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Shared by the editor's clock and the direct Numbering calls, so both work in the same year,
// month and day.
const QDateTime kNow = DocumentTesting::at(2026, 3, 7);

QDateTime fixedNow()
{
    return kNow;
}

// Tells whether a counter was written: zero records means the editor has only shown a value.
qint64 sequenceCount(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(NumberSequence::entityName);
    return context->count(request);
}

class NumberFormatEditingTest : public ::testing::Test
{
protected:
    // An editor that has appeared, as the pane shows it.
    std::unique_ptr<NumberFormatEditing> editing(NumberedKind kind = NumberedKind::invoice)
    {
        // The editor is given a plain pointer to the business. Tests hold the editor in a local,
        // so it goes away before the fixture's store.
        auto result = std::make_unique<NumberFormatEditing>(kind, business, &fixedNow);
        result->appear();
        return result;
    }

    DocumentStore store;
    Business *business = store.context()->insertNew<Business>();
};

TEST_F(NumberFormatEditingTest, appearing_shows_the_stored_pattern_counter_and_next_number)
{
    const auto invoice = editing();

    EXPECT_EQ(invoice->text(), u"INV-{yyyy}-{###,y}");
    EXPECT_EQ(invoice->rows(), NumberFormatEditing::Rows::counter);
    EXPECT_EQ(invoice->nextCounter(), 1);
    // {yyyy} becomes 2026 and {###,y} becomes the counter 1 padded to three digits.
    EXPECT_EQ(invoice->example(), u"INV-2026-001");
    EXPECT_TRUE(invoice->counterFailure().isEmpty());
}

TEST_F(NumberFormatEditingTest, counter_label_names_when_the_counter_restarts)
{
    const struct
    {
        const char *name;
        QString pattern;
        QString label;
    } rows[] = {
        {"year", u"INV-{yyyy}-{###,y}"_qs, u"Next counter this year"_qs},
        {"never", u"INV-{####}"_qs, u"Next counter"_qs},
        {"quarter", u"{yyyy}-{q}-{##,q}"_qs, u"Next counter this quarter"_qs},
        {"month", u"{yyyy}-{mm}-{##,m}"_qs, u"Next counter this month"_qs},
        {"day", u"{yyyy}{mm}{dd}-{##,d}"_qs, u"Next counter today"_qs},
    };
    // One editor serves all rows, so the label has to follow each change of pattern. The letter
    // after the comma picks the period: y, q, m or d, and none for a counter that doesn't restart.
    const auto invoice = editing();
    for (const auto &row : rows) {
        invoice->setText(row.pattern);

        EXPECT_EQ(invoice->rows(), NumberFormatEditing::Rows::counter) << row.name;
        EXPECT_EQ(invoice->counterLabel(), row.label) << row.name;
    }
}

TEST_F(NumberFormatEditingTest, counters_outside_the_range_are_refused_and_store_nothing)
{
    const struct
    {
        const char *name;
        int64_t value;
        int64_t shown;
        bool stored;
    } rows[] = {
        {"zero", 0, 1, false},
        {"negative", -5, 1, false},
        {"one_billion", 1'000'000'000, 1, false},
        {"largest", 999'999'999, 999'999'999, true},
    };
    for (const auto &row : rows) {
        // A store for each row keeps the record count and the counter free of what an earlier row
        // wrote.
        DocumentStore fresh;
        Business *own = fresh.context()->insertNew<Business>();
        NumberFormatEditing invoice(NumberedKind::invoice, own, &fixedNow);
        invoice.appear();
        // Attached after appear(), so only signals from setCounter() are counted.
        QSignalSpy counterChanged(&invoice, &NumberFormatEditing::counterChanged);

        invoice.setCounter(row.value);

        EXPECT_EQ(invoice.nextCounter(), row.shown) << row.name;
        // The signal is expected for refused values too: after -5 the counter still shows 1, yet
        // listeners are told to read it again.
        EXPECT_FALSE(counterChanged.isEmpty()) << row.name;
        EXPECT_EQ(sequenceCount(fresh.context()), row.stored ? 1 : 0) << row.name;
        // Asks Numbering directly, so a value that was shown but not stored, or the reverse, would
        // be caught.
        EXPECT_EQ(Numbering::nextCounter(NumberedKind::invoice, kNow, nullptr, *own,
                      Numbering::calendar()),
            row.shown)
            << row.name;
    }
}

TEST_F(NumberFormatEditingTest, the_counter_already_shown_writes_nothing)
{
    const auto invoice = editing();
    invoice->setCounter(7);
    // Saving clears the pending changes from the first call, so hasChanges() below reflects only
    // the second.
    store.context()->save();

    invoice->setCounter(7);

    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_EQ(invoice->nextCounter(), 7);
}

TEST_F(NumberFormatEditingTest, counter_42_is_previewed_and_taken_by_the_next_invoice)
{
    const auto invoice = editing();

    invoice->setCounter(42);

    EXPECT_EQ(invoice->nextCounter(), 42);
    EXPECT_EQ(invoice->example(), u"INV-2026-042");
    // The preview and the number really assigned must agree: 42 is padded to 042 in both.
    EXPECT_EQ(Numbering::assign(NumberedKind::invoice, kNow, nullptr, *business,
                  Numbering::calendar()),
        u"INV-2026-042");
}

TEST_F(NumberFormatEditingTest, an_empty_pattern_is_refused_and_the_stored_one_comes_back)
{
    const auto invoice = editing();
    // Replaces the default first, so the checks below can tell the last valid pattern from the
    // initial one.
    invoice->setText(u"INV-{####}"_qs);

    invoice->setText(QString());

    EXPECT_EQ(invoice->complaint(), u"Enter a format.");
    EXPECT_EQ(invoice->rows(), NumberFormatEditing::Rows::complaint);
    EXPECT_EQ(business->invoiceNumberFormat(), u"INV-{####}");

    // Hiding and showing the editor drops the refused text and its error and loads the stored
    // pattern again.
    invoice->disappear();
    invoice->appear();

    EXPECT_EQ(invoice->text(), u"INV-{####}");
    EXPECT_FALSE(invoice->error().has_value());
    EXPECT_EQ(invoice->rows(), NumberFormatEditing::Rows::counter);
}

TEST_F(NumberFormatEditingTest, each_valid_keystroke_is_stored_exactly_as_typed)
{
    const auto quote = editing(NumberedKind::quote);
    const QString typed = u" Q-{###} "_qs;
    QString field;
    QStringList stored;
    for (const QChar c : typed) {
        field += c;
        quote->setText(field);
        stored.append(business->quoteNumberFormat());
    }

    // The spaces at both ends are kept, not trimmed.
    EXPECT_EQ(stored.last(), typed);
    // "{" and "{#" … leave the last valid pattern in force.
    EXPECT_EQ(stored.at(3), u"Q-{yyyy}-{###,y}");
    // Index 7 is the closing brace, which makes the text valid. Index 3 still holds the default,
    // so none of the shorter beginnings was stored either.
    EXPECT_EQ(stored.at(7), u" Q-{###}");
}

TEST_F(NumberFormatEditingTest, client_numbers_refuse_the_client_placeholder)
{
    const auto client = editing(NumberedKind::client);

    client->setText(u"{client}-{###}"_qs);

    EXPECT_EQ(client->complaint(), u"Client numbers can't include {client} or a per-client counter.");
    // The default pattern is still in place after the refusal.
    EXPECT_EQ(business->clientNumberFormat(), u"C-{####}");
}

TEST_F(NumberFormatEditingTest, the_per_client_preset_replaces_the_counter)
{
    const auto invoice = editing();
    const QList<NumberPreset> offered = presets(NumberedKind::invoice);
    // Stops the test here if the list is shorter, since at(3) below needs a fourth entry.
    ASSERT_EQ(offered.size(), 4);

    invoice->setText(offered.at(3).pattern);

    EXPECT_EQ(invoice->rows(), NumberFormatEditing::Rows::perClient);
    EXPECT_EQ(business->invoiceNumberFormat(), u"{client}-{###,c}");
    // The {client} part gives C-0001, and the counter, padded to three digits, adds 001.
    EXPECT_EQ(invoice->example(), u"C-0001-001");
}

TEST_F(NumberFormatEditingTest, a_store_that_cannot_read_the_counter_shows_its_error)
{
    FailingStore failing;
    Business *own = failing.context()->insertNew<Business>();
    // Broken before the editor appears, so its very first read of the counter fails.
    failing.breakTable("NumberSequence");
    NumberFormatEditing invoice(NumberedKind::invoice, own, &fixedNow);

    invoice.appear();

    EXPECT_FALSE(invoice.hasCounter());
    EXPECT_TRUE(invoice.counterFailure().startsWith(u"Couldn't read the counter. "))
        << invoice.counterFailure().toStdString();
    // The example reports the failure as well, because finding the next free number also needs the
    // store.
    EXPECT_TRUE(invoice.example().startsWith(u"Couldn't check which numbers are taken."))
        << invoice.example().toStdString();

    // Setting a value must not bring the counter back while it can't be read: the editor still has
    // none and keeps its message.
    invoice.setCounter(5);

    EXPECT_FALSE(invoice.hasCounter());
    EXPECT_FALSE(invoice.counterFailure().isEmpty());
}

} // namespace
