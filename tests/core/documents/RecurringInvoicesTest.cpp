/*
 * Makes invoices from recurring templates and checks both sides of the result: the invoices, and
 * the template's next date and count. A test stores a business first, then a template through a
 * session, and only then asks for invoices. An invoice's identifier follows from its template and
 * due day, which is how a repeated run recognises an occurrence it already has. The last two tests
 * use a store whose writes can be made to fail, to see what a broken run leaves behind.
 */
#include "core/documents/RecurringInvoices.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/StoreError.h"
#include "core/values/DerivedUuid.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using DocumentTesting::at;

namespace {

const DayCalendar kRecurringInvoicesCalendar = DocumentTesting::berlinCalendar();

// A missing instant becomes a null QDate, which equals no real date, so the comparison fails
// cleanly instead of reading an empty optional.
QDate dayOf(const std::optional<QDateTime> &instant)
{
    return instant ? kRecurringInvoicesCalendar.day(*instant) : QDate();
}

// Call this before savedTemplate. It saves at once, so the failure tests have the business stored
// before they start breaking writes.
void addBusiness(Context *context)
{
    Business *business = context->insertNew<Business>();
    business->setCurrencyCode(QStringLiteral("EUR"));
    business->setLanguageCode(QStringLiteral("en"));
    business->setPaymentTermsDays(14);
    context->save();
}

// A saved monthly template on the 1st, next due on `next`, billing the upcoming month.
Document *savedTemplate(Context *context, const QString &title, const QDateTime &next)
{
    auto session = DocumentSession::newDocument(DocumentKind::recurring, nullptr, context, next);
    Document *draft = session->document();
    draft->setTitle(title);
    // Relies on a new document already having one line, since first() must not be called on an
    // empty list.
    draft->sortedItems().first()->setUnitPriceMinorUnits(5000);
    RecurringTemplate::setRecurrence(*draft, Recurrence(RecurrenceUnit::month, 1, 1));
    RecurringTemplate::setBillingPeriod(*draft, BillingPeriod::upcoming);
    // This also sets the anchor day from `next`. The callers pass the first of a month, so it
    // agrees with the anchor of 1 given above; another day would replace it.
    RecurringTemplate::setNextIssueDate(*draft, next, kRecurringInvoicesCalendar);
    session->save();
    // The session's document is looked up again by its id, so the caller gets the object belonging
    // to `context`, the one whose changes the tests watch. This only works after the save.
    return static_cast<Document *>(context->existingObject(session->document()->objectID()));
}

class RecurringInvoicesTest : public ::testing::Test
{
protected:
    RecurringInvoicesTest() { addBusiness(context()); }

    Context *context() const { return m_store.context(); }

    // GoogleTest builds a new fixture for each test, so no template carries over. As a member it
    // is ready before the constructor body adds the business.
    InMemoryStore m_store;
};

TEST_F(RecurringInvoicesTest, CatchesUpEveryMissedDateOldestFirst)
{
    Document *recurring = savedTemplate(context(), QStringLiteral("Hosting"), at(2025, 1, 1));

    // Due by 15 March are 1 January, 1 February and 1 March, so three invoices, far below the
    // limit of 60.
    const QList<Document *> made
        = RecurringInvoices::makeDue(context(), at(2025, 3, 15), 60, kRecurringInvoicesCalendar);

    ASSERT_EQ(made.size(), 3);
    const QDate expected[] = {QDate(2025, 1, 1), QDate(2025, 2, 1), QDate(2025, 3, 1)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i]->kind(), DocumentKind::invoice);
        EXPECT_EQ(made[i]->sourceDocumentID(), recurring->uuid());
        // Each invoice is dated on its own due day, not on the day of the run.
        EXPECT_EQ(dayOf(made[i]->issueDate()), expected[i]);
        // The template bills the upcoming period, which begins on the issue day itself.
        EXPECT_EQ(dayOf(made[i]->deliveryStart()), expected[i]);
        // makeDue saves what it makes; the caller has nothing left to store, neither here nor in
        // the context as a whole.
        EXPECT_FALSE(made[i]->hasChanges());
    }
    EXPECT_EQ(dayOf(recurring->nextIssueDate()), QDate(2025, 4, 1));
    EXPECT_EQ(recurring->recurrenceCount(), 3);
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(RecurringInvoicesTest, OccurrencesAlreadyMadeAreNotMadeAgain)
{
    Document *recurring = savedTemplate(context(), QStringLiteral("Hosting"), at(2025, 3, 1));
    ASSERT_EQ(RecurringInvoices::makeDue(context(), at(2025, 3, 15), 60, kRecurringInvoicesCalendar).size(), 1);

    // The first run moved the template on to 1 April, so at the same moment nothing is due any
    // more.
    EXPECT_TRUE(RecurringInvoices::makeDue(context(), at(2025, 3, 15), 60, kRecurringInvoicesCalendar).isEmpty());

    // As when another computer already made the occurrence: only the template moves on.
    RecurringTemplate::setNextIssueDate(*recurring, at(2025, 3, 1), kRecurringInvoicesCalendar);
    context()->save();
    // With the date set back to 1 March, the derived identifier matches the invoice from the first
    // run, and that one is returned instead of a second.
    const auto [invoice, isNew] = RecurringInvoices::make(*recurring, at(2025, 3, 15), kRecurringInvoicesCalendar);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(
        invoice->uuid(), RecurringInvoices::occurrenceID(*recurring, at(2025, 3, 1), kRecurringInvoicesCalendar));
    EXPECT_EQ(dayOf(recurring->nextIssueDate()), QDate(2025, 4, 1));
    // The count rises with each occurrence passed, not with each invoice made: the first run
    // brought it to 1, this one to 2, while a single invoice exists.
    EXPECT_EQ(recurring->recurrenceCount(), 2);
}

TEST_F(RecurringInvoicesTest, TheLimitSpansTemplatesAndTheRestFollowsNextRun)
{
    // Saved out of order on purpose. All three are due on the same day, so A, B, C in the results
    // shows that titles settle the order, not the order of saving.
    const QStringList titles = {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")};
    QHash<QUuid, QString> titleBySource;
    for (const QString &title : titles)
        titleBySource.insert(savedTemplate(context(), title, at(2025, 3, 1))->uuid(), title);

    // An invoice is traced to its template by the source id. An unknown source would give an empty
    // string and so fail the comparison.
    auto madeTitles = [&](const QList<Document *> &made) {
        QStringList result;
        for (const Document *invoice : made)
            result.append(titleBySource.value(invoice->sourceDocumentID()));
        return result;
    };
    // A limit of 0 makes nothing and leaves the templates due, as the next two runs show by still
    // finding all three.
    EXPECT_TRUE(RecurringInvoices::makeDue(context(), at(2025, 3, 2), 0, kRecurringInvoicesCalendar).isEmpty());
    EXPECT_EQ(madeTitles(RecurringInvoices::makeDue(context(), at(2025, 3, 2), 2, kRecurringInvoicesCalendar)),
        QStringList({"A", "B"}));
    // Same moment and same limit: A and B have moved on to April, so only C is left.
    EXPECT_EQ(madeTitles(RecurringInvoices::makeDue(context(), at(2025, 3, 2), 2, kRecurringInvoicesCalendar)),
        QStringList({"C"}));
}

TEST_F(RecurringInvoicesTest, RecordsGetIdentifiersDerivedFromTheOccurrence)
{
    Document *recurring = savedTemplate(context(), QStringLiteral("Hosting"), at(2025, 3, 1));
    {
        // Builds two top-level lines, the second with one child, plus two discounts and a fee, so
        // that each kind of derived name occurs. The block ends the session before the invoice is
        // made.
        auto session = DocumentSession::openingDocument(*recurring);
        LineItem *b = session->addLine(session->document()->sortedItems().first(), nullptr);
        session->addLine(nullptr, b);
        session->addDiscount(Totals::DiscountKind::fixed);
        session->addDiscount(Totals::DiscountKind::percentage);
        session->addFee();
        session->save();
    }

    // The day passed in differs from the due day on purpose: the invoice is dated 20 March, but
    // its identifier is still derived from 1 March.
    Document *invoice = RecurringInvoices::makeInvoice(*recurring, at(2025, 3, 20), kRecurringInvoicesCalendar);

    const QUuid occurrence = derivedUuid(recurring->uuid(), QStringLiteral("invoice 2025-03-01"));
    EXPECT_EQ(invoice->uuid(), occurrence);
    EXPECT_EQ(dayOf(invoice->issueDate()), QDate(2025, 3, 20));
    const QList<LineItem *> lines = invoice->sortedItems();
    ASSERT_EQ(lines.size(), 2);
    ASSERT_EQ(lines[1]->sortedChildren().size(), 1);
    ASSERT_EQ(invoice->sortedDiscounts().size(), 2);
    ASSERT_EQ(invoice->sortedFees().size(), 1);
    // Names count from 0 by position, and a child adds its own position after the parent's, as in
    // "item 1.0". They are derived from the invoice's identifier, not the template's, so two
    // occurrences do not share record ids.
    const std::pair<QUuid, const char *> rows[] = {
        {lines[0]->uuid(), "item 0"},
        {lines[1]->uuid(), "item 1"},
        {lines[1]->sortedChildren()[0]->uuid(), "item 1.0"},
        {invoice->sortedDiscounts()[0]->uuid(), "discount 0"},
        {invoice->sortedDiscounts()[1]->uuid(), "discount 1"},
        {invoice->sortedFees()[0]->uuid(), "fee 0"},
    };
    for (const auto &[uuid, name] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(uuid, derivedUuid(occurrence, QString::fromLatin1(name)));
    }
}

TEST(RecurringInvoicesFailureTest, AFailedSaveLeavesTheTemplateUnchanged)
{
    FailingStore store;
    addBusiness(store.context());
    Document *recurring = savedTemplate(store.context(), QStringLiteral("Hosting"), at(2025, 3, 1));
    // A copy taken by value, so it keeps the old state whatever happens to the template
    // afterwards.
    const RecurringSchedule before = RecurringTemplate::schedule(*recurring);
    // Must come after savedTemplate, because the template has a line of its own to store.
    store.breakTable("LineItem");

    EXPECT_THROW((void)RecurringInvoices::makeDue(store.context(), at(2025, 3, 15), 60, kRecurringInvoicesCalendar),
        StoreError);

    EXPECT_EQ(RecurringTemplate::schedule(*recurring), before);
    // Equal values alone would not do: a change left pending could be written by some later save.
    EXPECT_FALSE(recurring->hasChanges());
}

TEST(RecurringInvoicesFailureTest, AnOccurrenceWhoseInvoiceWasNotStoredIsNotMadeTwice)
{
    FailingStore store;
    addBusiness(store.context());
    Document *recurring = savedTemplate(store.context(), QStringLiteral("Hosting"), at(2025, 3, 1));
    // The session's invoice reaches the main context, whose save then fails.
    store.refuseWrites("Document", "NEW.kindRaw = 0");
    // The condition refuses only rows of the invoice kind, so the failure strikes the invoice
    // while the template's own row could still be written.
    EXPECT_THROW((void)RecurringInvoices::makeDue(
                     store.context(), at(2025, 3, 15), 60, kRecurringInvoicesCalendar),
        StoreError);
    store.allowWrites("Document");

    (void)RecurringInvoices::makeDue(store.context(), at(2025, 3, 15), 60, kRecurringInvoicesCalendar);

    // A new context reads what was really stored, rather than objects the first context may still
    // hold from the failed run.
    const std::unique_ptr<Context> reader = store.context()->store()->newContext();
    FetchRequest invoices;
    invoices.predicate = Predicate::equal(QStringLiteral("kindRaw"), 0);
    EXPECT_EQ(reader->fetchAs<Document>(invoices).size(), 1);
    // The failed attempt is not counted: two runs, one invoice, one step from 1 March to 1 April.
    EXPECT_EQ(recurring->recurrenceCount(), 1);
    EXPECT_EQ(dayOf(recurring->nextIssueDate()), QDate(2025, 4, 1));
}

} // namespace
