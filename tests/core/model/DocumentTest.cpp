/*
 * Exercises Document against records held in an in-memory store: attribute and relationship round
 * trips, the typed view of raw codes, the order of lines, discounts and payments, number clashes,
 * tags, reminder escalation and cached amounts. Tests that need records insert them through an
 * InMemoryStore of their own, so nothing carries over from one test to the next, and some also
 * save its context before asking their question. Number clashes, tag lists and reminder levels are
 * driven by tables, with each row running as a separate test named after the row.
 */
#include "core/model/Document.h"

#include "core/model/Client.h"
#include "core/model/Discount.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/Reminder.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>
#include <string>

using namespace RecordTesting;

TEST(Document, attributes_round_trip_through_their_accessors)
{
    // The number inside a value follows the attribute's place in the list, 102 for the third and
    // 5000000019 for the twentieth, so two mixed-up attributes of the same type give a mismatch.
    // The 64-bit amounts do not fit in 32 bits and the 32-bit count does not fit in 16, so an
    // accessor that narrows them fails too.
    expectRoundTrip<Document>({
        ACCESSOR(Document, uuid, setUuid, uuid(0)),
        ACCESSOR(Document, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Document, kindRaw, setKindRaw, qint16(102)),
        ACCESSOR(Document, statusRaw, setStatusRaw, qint16(103)),
        ACCESSOR(Document, number, setNumber, text(4)),
        ACCESSOR(Document, issueDate, setIssueDate, instant(5)),
        ACCESSOR(Document, dueDate, setDueDate, instant(6)),
        ACCESSOR(Document, currencyCode, setCurrencyCode, text(7)),
        ACCESSOR(Document, title, setTitle, text(8)),
        ACCESSOR(Document, introText, setIntroText, text(9)),
        ACCESSOR(Document, outroText, setOutroText, text(10)),
        ACCESSOR(Document, languageCode, setLanguageCode, text(11)),
        ACCESSOR(Document, taxExempt, setTaxExempt, true),
        ACCESSOR(Document, taxExemptNote, setTaxExemptNote, text(13)),
        ACCESSOR(Document, deliveryKindRaw, setDeliveryKindRaw, qint16(114)),
        ACCESSOR(Document, deliveryStart, setDeliveryStart, instant(15)),
        ACCESSOR(Document, deliveryEnd, setDeliveryEnd, instant(16)),
        ACCESSOR(Document, validUntil, setValidUntil, instant(17)),
        ACCESSOR(Document, paymentTermsDays, setPaymentTermsDays, qint16(118)),
        ACCESSOR(Document, cachedNetMinorUnits, setCachedNetMinorUnits, qint64(5000000019LL)),
        ACCESSOR(Document, cachedTotalMinorUnits, setCachedTotalMinorUnits, qint64(5000000020LL)),
        ACCESSOR(Document, sentAt, setSentAt, instant(21)),
        ACCESSOR(Document, paidAt, setPaidAt, instant(22)),
        ACCESSOR(Document, decidedAt, setDecidedAt, instant(23)),
        ACCESSOR(Document, sourceDocumentID, setSourceDocumentID, uuid(24)),
        ACCESSOR(Document, tags, setTags, text(25)),
        ACCESSOR(Document, cachedPaidMinorUnits, setCachedPaidMinorUnits, qint64(5000000026LL)),
        ACCESSOR(
            Document, cachedLateFeesMinorUnits, setCachedLateFeesMinorUnits, qint64(5000000027LL)),
        ACCESSOR(Document, recurrenceUnitRaw, setRecurrenceUnitRaw, qint16(128)),
        ACCESSOR(Document, recurrenceInterval, setRecurrenceInterval, qint16(129)),
        ACCESSOR(Document, recurrenceAnchorDay, setRecurrenceAnchorDay, qint16(130)),
        ACCESSOR(Document, nextIssueDate, setNextIssueDate, instant(31)),
        ACCESSOR(Document, recurrenceEndRaw, setRecurrenceEndRaw, qint16(132)),
        ACCESSOR(Document, recurrenceEndCount, setRecurrenceEndCount, qint16(133)),
        ACCESSOR(Document, recurrenceEndDate, setRecurrenceEndDate, instant(34)),
        ACCESSOR(Document, recurrenceCount, setRecurrenceCount, qint32(100035)),
        ACCESSOR(Document, isPaused, setIsPaused, true),
        ACCESSOR(Document, recurringCreatesSent, setRecurringCreatesSent, true),
        ACCESSOR(Document, billingPeriodRaw, setBillingPeriodRaw, qint16(138)),
        ACCESSOR(Document, madeBy, setMadeBy, text(39)),
    });
}

TEST(Document, sorts_by_issue_date_then_creation_date_then_before_everything)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    const QDateTime created = instant(1);
    const QDateTime issued = instant(2);

    document->setCreatedAt(created);
    // The issue date is the later of the two, so the first check shows that it takes precedence,
    // not that the earlier date wins.
    document->setIssueDate(issued);
    EXPECT_EQ(document->createdAtForSorting(), issued);
    document->setIssueDate(std::nullopt);
    EXPECT_EQ(document->createdAtForSorting(), created);
    document->setCreatedAt(std::nullopt);
    // With both dates missing, the result only has to fall before the year 1000, which puts such a
    // document ahead of normally dated ones in ascending order.
    EXPECT_LT(document->createdAtForSorting(),
        QDateTime(QDate(1000, 1, 1), QTime(0, 0), QTimeZone::utc()));
}

TEST(Document, relationships_round_trip_with_their_inverses)
{
    // The to-one helper takes the setter, the getter and the collection on the other side; the
    // to-many helper takes add, remove, the collection and the pointer back. Both ends are passed
    // because a link made from one side has to be visible from the other.
    expectToOne(&Document::setClient, &Document::client, &Client::documents);
    expectToMany(
        &Document::addToItems, &Document::removeFromItems, &Document::items, &LineItem::document);
    expectToMany(&Document::addToDiscounts, &Document::removeFromDiscounts, &Document::discounts,
        &Discount::document);
    expectToMany(&Document::addToFees, &Document::removeFromFees, &Document::fees, &Fee::document);
    expectToOne(&Document::setProject, &Document::project, &Project::documents);
    expectToMany(&Document::addToPayments, &Document::removeFromPayments, &Document::payments,
        &Payment::document);
    expectToMany(&Document::addToReminders, &Document::removeFromReminders, &Document::reminders,
        &Reminder::document);
}

TEST(Document, unknown_codes_read_as_the_first_case)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    // None of these codes belongs to a known case, so the typed getters have to fall back to the
    // first case instead of casting 7 or 5 straight to an enum.
    document->setKindRaw(7);
    document->setStatusRaw(5);
    document->setDeliveryKindRaw(9);
    document->setLanguageCode(QStringLiteral("xx"));

    EXPECT_EQ(document->kind(), DocumentKind::invoice);
    EXPECT_EQ(document->status(), DocumentStatus::draft);
    EXPECT_EQ(document->deliveryKind(), DeliveryKind::none);
    EXPECT_EQ(document->language(), DocumentLanguage::english);

    document->setKind(DocumentKind::recurring);
    document->setStatus(DocumentStatus::declined);
    document->setDeliveryKind(DeliveryKind::servicePeriod);
    document->setLanguage(DocumentLanguage::german);
    // Pins the raw codes behind the cases: recurring is 3, declined is 4 and servicePeriod is 4.
    // The record keeps the code, so renumbering an enum would change how existing records read.
    EXPECT_EQ(document->kindRaw(), 3);
    EXPECT_EQ(document->statusRaw(), 4);
    EXPECT_EQ(document->deliveryKindRaw(), 4);
    EXPECT_EQ(document->languageCode(), QStringLiteral("de"));
}

TEST(Document, a_new_document_is_issued_when_it_is_created)
{
    InMemoryStore store;
    // Moved back by one millisecond, so a creation time that comes out up to that much before this
    // clock reading still passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);

    Document *document = store.insert<Document>();

    EXPECT_FALSE(document->uuid().isNull());
    // ASSERT ends the test here if the time is missing, because the next line dereferences the
    // optional.
    ASSERT_TRUE(document->createdAt());
    EXPECT_GE(*document->createdAt(), before);
    EXPECT_EQ(document->issueDate(), document->createdAt());
    EXPECT_EQ(document->statusRaw(), 0);
    EXPECT_EQ(document->cachedTotalMinorUnits(), 0);
}

// A (0), B (1) with sub-lines B2 (1) and B1 (0); B1 has a sub-line of its own.
TEST(Document, lists_each_top_level_line_followed_by_its_own_sub_lines)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    auto line = [&](const char *title, qint32 index, LineItem *parent) {
        LineItem *item = store.insert<LineItem>();
        item->setTitle(QString::fromLatin1(title));
        item->setSortIndex(index);
        item->setDocument(document);
        item->setParent(parent);
        return item;
    };
    // B goes in before A, and B2 before B1, so the expected order can come only from the sort
    // indexes.
    LineItem *b = line("B", 1, nullptr);
    LineItem *a = line("A", 0, nullptr);
    LineItem *b2 = line("B2", 1, b);
    LineItem *b1 = line("B1", 0, b);
    // B1a lies two levels down and does not appear in the expected list: linesInOrder adds the
    // direct sub-lines of a top-level line and goes no deeper.
    line("B1a", 0, b1);

    // Sub-lines are linked to the document too, yet sortedItems returns only the lines without a
    // parent.
    EXPECT_EQ(document->sortedItems(), QList<LineItem *>({a, b}));
    EXPECT_EQ(document->linesInOrder(), QList<LineItem *>({a, b, b1, b2}));
    EXPECT_TRUE(store.insert<Document>()->linesInOrder().isEmpty());
}

// A long saved document's lines, read in a context below the one that saved them (as an
// editor reads them), take a few queries, not one per line; sub-lines that name only their
// parent, on either side of each 500 parents asked together, and one added below still come
// under their parents.
TEST(Document, lines_in_order_of_a_long_document_take_a_few_queries)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    QStringList expected;
    for (int i = 0; i < 1'001; ++i) {
        LineItem *line = store.insert<LineItem>();
        line->setTitle(QString::number(i));
        line->setSortIndex(i);
        line->setDocument(document);
        expected << QString::number(i);
        // Sub-lines go under every hundredth line and under 499 and 501. That covers both sides of
        // the first boundary between groups of 500 parents (499 and 500) and the lone parent of
        // the third group (1000).
        if (i % 100 != 0 && i != 499 && i != 501)
            continue;
        // Inserted in reverse, place 1 before place 0, so insertion order cannot pass for sort
        // order. These records get a parent but no document, so they can be found only through the
        // parent.
        for (const int place : {1, 0}) {
            LineItem *sub = store.insert<LineItem>();
            sub->setTitle(QStringLiteral("%1.%2").arg(i).arg(place));
            sub->setSortIndex(place);
            sub->setParent(line);
        }
        expected << QStringLiteral("%1.0").arg(i) << QStringLiteral("%1.1").arg(i);
    }
    store.context()->save();
    Context below(store.context());
    // Looks the document up again by its object ID to get the instance that belongs to the lower
    // context; the calls below go through that one, not through the upper context's pointer.
    auto *own = static_cast<Document *>(below.existingObject(document->objectID()));
    LineItem *added = below.insertNew<LineItem>();
    added->setTitle(QStringLiteral("1.0"));
    added->setParent(own->sortedItems().at(1));
    // The list starts 0, 0.0, 0.1, 1, so the exact match for "1" is at index 3 and the new title
    // goes in at 4, ahead of "2".
    expected.insert(expected.indexOf(QStringLiteral("1")) + 1, QStringLiteral("1.0"));

    // Read after the sortedItems call above, so the count covers linesInOrder alone. Asking for
    // 500 parents at a time takes three queries for 1,001 lines (500, 500 and 1), and the limit of
    // six leaves room for three more.
    const quint64 before = store.context()->store()->statementCount();
    const QList<LineItem *> lines = own->linesInOrder();
    const quint64 asked = store.context()->store()->statementCount() - before;

    QStringList titles;
    for (const LineItem *line : lines)
        titles.append(line->title());
    EXPECT_EQ(titles, expected);
    EXPECT_LE(asked, 6u) << "queries for 1,001 lines";
}

TEST(Document, sorted_parts_leave_out_deleted_records)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    Discount *kept = store.insert<Discount>();
    kept->setSortIndex(2);
    kept->setDocument(document);
    Discount *first = store.insert<Discount>();
    // Negative indexes are valid and sort ahead: this discount was inserted second but comes
    // first.
    first->setSortIndex(-1);
    first->setDocument(document);
    Fee *deleted = store.insert<Fee>();
    deleted->setDocument(document);
    // No save follows, so the deleted fee has to drop out of the sorted list while the deletion is
    // still pending.
    store.context()->deleteObject(deleted);

    EXPECT_EQ(document->sortedDiscounts(), QList<Discount *>({first, kept}));
    EXPECT_TRUE(document->sortedFees().isEmpty());
}

// One case: a saved document with storedKind and storedNumber, a second one with kind and number
// that does the asking, and whether it should find the first.
struct SharingRow
{
    const char *name;
    DocumentKind storedKind;
    const char *storedNumber;
    DocumentKind kind;
    const char *number;
    bool shares;
};

// Adds no set-up of its own; it ties the row type to the TEST_P below.
class DocumentSharingNumber : public ::testing::TestWithParam<SharingRow>
{
};

TEST_P(DocumentSharingNumber, finds_another_document_of_the_same_group)
{
    const SharingRow &row = GetParam();
    InMemoryStore store;
    Document *stored = store.insert<Document>();
    stored->setKind(row.storedKind);
    stored->setNumber(QString::fromUtf8(row.storedNumber));
    // Only the first document is saved. The second stays unsaved while it asks, as a new document
    // would when its number is checked.
    store.context()->save();
    Document *document = store.insert<Document>();
    document->setKind(row.kind);
    document->setNumber(QString::fromUtf8(row.number));

    Document *found = document->documentSharingNumber();

    EXPECT_EQ(found, row.shares ? stored : nullptr);
}

// Quotes clash only with quotes, while invoices, credit notes and recurring documents share one
// group. Numbers are compared after trimming, so " INV-7\t" matches "INV-7", but case still
// counts. Empty and blank numbers match nothing, even when both sides are equal.
const SharingRow kSharingRows[] = {
    {"quote_and_invoice_differ", DocumentKind::invoice, "Q-1", DocumentKind::quote, "Q-1", false},
    {"quotes_clash", DocumentKind::quote, "Q-1", DocumentKind::quote, "Q-1", true},
    {"invoice_and_credit_note_clash", DocumentKind::creditNote, "INV-7", DocumentKind::invoice,
        "INV-7", true},
    {"recurring_template_counts_as_invoice", DocumentKind::invoice, "INV-7",
        DocumentKind::recurring, "INV-7", true},
    {"spaces_around_are_trimmed", DocumentKind::invoice, "INV-7", DocumentKind::invoice, " INV-7\t",
        true},
    {"case_counts", DocumentKind::invoice, "inv-7", DocumentKind::invoice, "INV-7", false},
    {"empty_number_never_clashes", DocumentKind::invoice, "", DocumentKind::invoice, "", false},
    {"blank_number_never_clashes", DocumentKind::invoice, "  ", DocumentKind::invoice, "  ", false},
};

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DocumentSharingNumber, ::testing::ValuesIn(kSharingRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Document, never_shares_a_number_with_itself_or_outside_a_context)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    document->setNumber(QStringLiteral("INV-1"));
    // Once saved, the document's own row carries the number being looked up, so the search has to
    // leave out the document that asks.
    store.context()->save();

    EXPECT_EQ(document->documentSharingNumber(), nullptr);
}

TEST(Document, finds_its_source_and_the_documents_made_from_it_oldest_first)
{
    InMemoryStore store;
    Document *invoice = store.insert<Document>();
    Document *later = store.insert<Document>();
    Document *earlier = store.insert<Document>();
    // The document inserted first gets the later creation time, so the order of derivedDocuments
    // has to come from createdAt.
    later->setCreatedAt(instant(2));
    earlier->setCreatedAt(instant(1));
    later->setSourceDocumentID(invoice->uuid());
    earlier->setSourceDocumentID(invoice->uuid());
    Document *orphan = store.insert<Document>();
    // No document has this uuid. A source that cannot be found gives a null pointer, just as
    // having no source does.
    orphan->setSourceDocumentID(uuid(99));

    EXPECT_EQ(invoice->derivedDocuments(), QList<Document *>({earlier, later}));
    EXPECT_EQ(later->sourceDocument(), invoice);
    EXPECT_EQ(orphan->sourceDocument(), nullptr);
    EXPECT_EQ(invoice->sourceDocument(), nullptr);
}

// One case: the list passed to setTagList, the joined text it should leave in tags, and the list
// that tagList should return.
struct TagRow
{
    const char *name;
    QStringList written;
    QString stored;
    QStringList read;
};

class DocumentTags : public ::testing::TestWithParam<TagRow>
{
};

TEST_P(DocumentTags, what_is_written_reads_back_the_same)
{
    const TagRow &row = GetParam();
    InMemoryStore store;
    Document *document = store.insert<Document>();

    document->setTagList(row.written);

    EXPECT_EQ(document->tags(), row.stored);
    EXPECT_EQ(document->tagList(), row.read);
    // Writes the joined text back directly, showing that it alone is enough to rebuild the list.
    document->setTags(row.stored);
    EXPECT_EQ(document->tagList(), row.read);
}

// Tags are split at commas, trimmed, stripped of blanks and of repeats that differ only in case,
// then joined with a comma and a space. For example, {"a,A", "b"} splits into a, A and b; A
// repeats a, which leaves "a, b". The first spelling is the one kept.
const TagRow kTagRows[] = {
    {"two_tags", {"Rush", "urgent"}, "Rush, urgent", {"Rush", "urgent"}},
    {"none", {}, "", {}},
    {"comma_inside_a_tag_splits_it", {"a, b"}, "a, b", {"a", "b"}},
    {"repeats_in_other_case_and_blanks_dropped", {" x ", "X", ""}, "x", {"x"}},
    {"repeat_after_a_comma_split", {"a,A", "b"}, "a, b", {"a", "b"}},
    {"line_breaks_trimmed", {"\nnew\t"}, "new", {"new"}},
};

INSTANTIATE_TEST_SUITE_P(Table, DocumentTags, ::testing::ValuesIn(kTagRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Document, reads_stored_tag_text_with_stray_commas_and_repeats)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();

    // Text set this way has not gone through setTagList, so tagList has to tidy it while reading.
    // The pieces trim to Rush, rush, urgent and two blanks, which leaves Rush and urgent.
    document->setTags(QStringLiteral(" Rush , rush,urgent,,"));

    EXPECT_EQ(document->tagList(), QStringList({"Rush", "urgent"}));
}

TEST(Document, gathers_every_tag_in_use_once_in_standard_order)
{
    InMemoryStore store;
    store.insert<Document>()->setTags(QStringLiteral("alpha, Beta"));
    // Six tags are written in all, but Beta and beta count as one, which leaves five. The third
    // document has none and adds nothing.
    store.insert<Document>()->setTags(QStringLiteral("beta, gamma, item 10, item 9"));
    store.insert<Document>();
    store.context()->save();

    const QStringList tags = Document::allTags(store.context(), QLocale(QLocale::English));

    ASSERT_EQ(tags.size(), 5);
    EXPECT_EQ(tags[0], QStringLiteral("alpha"));
    // Which spelling of beta survives is left open, so the comparison ignores case.
    EXPECT_EQ(tags[1].toLower(), QStringLiteral("beta"));
    // Digits sort by their value: item 9 comes before item 10, which a plain character comparison
    // would reverse.
    EXPECT_EQ(tags.mid(2), QStringList({"gamma", "item 9", "item 10"}));
}

TEST(Document, orders_payments_and_reminders_by_date_then_creation)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    auto payment = [&](std::optional<QDateTime> date, QDateTime created) {
        Payment *record = store.insert<Payment>();
        record->setDate(date);
        record->setCreatedAt(created);
        record->setAmountMinorUnits(100);
        record->setDocument(document);
        return record;
    };
    Payment *sameDayLater = payment(instant(5), instant(2));
    Payment *sameDayEarlier = payment(instant(5), instant(1));
    // Created last of the three kept payments but expected first, because a missing date sorts
    // ahead of any date.
    Payment *undated = payment(std::nullopt, instant(3));
    // Has the earliest date and creation time, so it would stand out at once if deleted records
    // were still listed.
    Payment *deleted = payment(instant(0), instant(0));
    store.context()->deleteObject(deleted);

    EXPECT_EQ(
        document->sortedPayments(), QList<Payment *>({undated, sameDayEarlier, sameDayLater}));
    // Three payments of 100 remain. The undated one counts, and the deleted one would have made it
    // 400.
    EXPECT_EQ(document->paidMinorUnits(), 300);
}

// One case: the raw levels of the reminders on record, the level expected as the last sent, empty
// if there are none, and the level to send next.
struct LevelRow
{
    const char *name;
    QList<qint16> stored;
    std::optional<ReminderLevel> last;
    ReminderLevel next;
};

class DocumentReminderLevels : public ::testing::TestWithParam<LevelRow>
{
};

TEST_P(DocumentReminderLevels, escalate_and_stay_final)
{
    const LevelRow &row = GetParam();
    InMemoryStore store;
    Document *document = store.insert<Document>();
    for (qint16 level : row.stored) {
        Reminder *reminder = store.insert<Reminder>();
        reminder->setLevel(level);
        reminder->setDocument(document);
    }

    EXPECT_EQ(document->lastReminderLevel(), row.last);
    EXPECT_EQ(document->nextReminderLevel(), row.next);
}

// The highest raw level decides, not the newest record: {3, 1} still gives final, and after final
// the next stays final. For an unknown 7 the two answers part ways: the last level reads as first,
// the fallback case, while the next is worked out from the raw number, which is already past
// final.
const LevelRow kLevelRows[] = {
    {"none_sent", {}, std::nullopt, ReminderLevel::first},
    {"first_sent", {1}, ReminderLevel::first, ReminderLevel::second},
    {"second_sent", {1, 2}, ReminderLevel::second, ReminderLevel::final},
    {"final_sent", {3, 1}, ReminderLevel::final, ReminderLevel::final},
    {"unknown_level_reads_first_but_is_past_final", {7}, ReminderLevel::first,
        ReminderLevel::final},
};

INSTANTIATE_TEST_SUITE_P(Table, DocumentReminderLevels, ::testing::ValuesIn(kLevelRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Document, amounts_in_its_currency_and_from_its_caches)
{
    InMemoryStore store;
    Document *document = store.insert<Document>();
    document->setCurrencyCode(QStringLiteral("eur"));
    document->setCachedTotalMinorUnits(10000);
    document->setCachedLateFeesMinorUnits(500);
    document->setCachedPaidMinorUnits(3000);

    // The code was set in lower case, but the amount has to equal one in "EUR".
    EXPECT_EQ(document->money(250), Money(250, QStringLiteral("EUR")));
    // Total plus late fees minus paid: 10000 + 500 - 3000 = 7500.
    EXPECT_EQ(document->cachedAmountDueMinorUnits(), 7500);
    // The document has no payment records, so this answer has to come from the cached paid amount.
    EXPECT_TRUE(document->isPartlyPaid());
    // Subtracting the smallest 64-bit value from 10500 would overflow, so the amount due has to
    // stop at the largest value instead of wrapping to a negative one.
    document->setCachedPaidMinorUnits(std::numeric_limits<qint64>::min());
    EXPECT_EQ(document->cachedAmountDueMinorUnits(), std::numeric_limits<qint64>::max());
}
