/*
 * Checks the life of an editing session: made new, derived from another document or opened on a
 * saved one, it edits in its own context and hands the edits to the parent at save. The fixture
 * saves a business and a default tax rate beforehand, so a change seen in the parent comes from
 * the test itself. The DocumentSessionStore tests use a store whose reads or writes can be made to
 * fail, and check what session, parent and file hold afterwards. Session and parent have separate
 * objects for one record, so tests match them by ID or read them again.
 */
#include "core/documents/DocumentSession.h"

#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/CustomUnit.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/model/TimeEntry.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/StoreError.h"
#include "tests/core/model/FailingStore.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ScopedEnvironment.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <limits>

#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Must stay above kMarch10, which is computed with it: globals of one file are initialised in the
// order they are defined. It also means the zone is read before any test changes TZ.
const DayCalendar kDocumentSessionCalendar = DayCalendar::system();

// Noon lies well inside the local day, so the result falls on the given day of this calendar even
// though it is handed over in UTC.
QDateTime noonDocumentSession(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), kDocumentSessionCalendar.timeZone()).toUTC();
}

const QDateTime kMarch10 = noonDocumentSession(2025, 3, 10);

// The form in which sessions store their dates: a session made at noon on 10 March has the start
// of that day as its issue date.
QDateTime startOf(int year, int month, int day)
{
    return kDocumentSessionCalendar.startOfDay(QDate(year, month, day));
}

QList<qint32> sortIndexes(const QList<LineItem *> &lines)
{
    QList<qint32> result;
    for (const LineItem *line : lines)
        result.append(line->sortIndex());
    return result;
}

QStringList titles(const QList<LineItem *> &lines)
{
    QStringList result;
    for (const LineItem *line : lines)
        result.append(line->title());
    return result;
}

// Gives each test a fresh store with a German business in EUR, 14 days to pay, separate texts for
// invoices and quotes, and a default tax rate of 1900 basis points, which is 19 %.
class DocumentSessionTest : public ::testing::Test
{
protected:
    DocumentSessionTest()
    {
        m_business->setCurrencyCode(QStringLiteral("EUR"));
        m_business->setLanguageCode(QStringLiteral("de"));
        m_business->setPaymentTermsDays(14);
        m_business->setInvoiceIntroText(QStringLiteral("Invoice intro"));
        m_business->setInvoiceOutroText(QStringLiteral("Invoice outro"));
        m_business->setQuoteIntroText(QStringLiteral("Quote intro"));
        m_business->setQuoteOutroText(QStringLiteral("Quote outro"));
        TaxRate *rate = m_store.insert<TaxRate>();
        rate->setBasisPoints(1900);
        rate->setIsDefault(true);
        // Leaves the parent context without pending changes, so that a later hasChanges() on it
        // tells what the session or the test did.
        context()->save();
    }

    Context *context() const { return m_store.context(); }

    // The session belongs to the caller and works on a child of the fixture's context. It has no
    // client, so terms, currency and language come from the business.
    std::unique_ptr<DocumentSession> newSession(DocumentKind kind = DocumentKind::invoice)
    {
        return DocumentSession::newDocument(kind, nullptr, context(), kMarch10);
    }

    // A saved document with lines "A" (2 × 50.00) and "B" with sub-line "B1",
    // a fixed discount of 10.00, a 10 % discount and a fee.
    Document *savedSource(DocumentKind kind)
    {
        auto session = newSession(kind);
        // A new document already has one blank line. It becomes "A" here; adding a line for it
        // would leave the blank one in front.
        LineItem *a = session->document()->sortedItems().first();
        a->setTitle(QStringLiteral("A"));
        a->setQuantityThousandths(2000);
        a->setUnitPriceMinorUnits(5000);
        // The first argument names the line to insert after, the second the line to go under. So
        // "B" follows "A" at the top level, and "B1" below is put under "B".
        LineItem *b = session->addLine(a, nullptr);
        b->setTitle(QStringLiteral("B"));
        session->addLine(nullptr, b)->setTitle(QStringLiteral("B1"));
        session->addDiscount(Totals::DiscountKind::fixed)->setAmountMinorUnits(1000);
        session->addDiscount(Totals::DiscountKind::percentage)->setBasisPoints(1000);
        session->addFee()->setAmountMinorUnits(300);
        session->document()->setTags(QStringLiteral("web"));
        session->save();
        // The session ends with this function, so the caller gets the parent context's object for
        // the same record and not the session's own.
        return static_cast<Document *>(context()->existingObject(session->document()->objectID()));
    }

    // One hour of billable work that no invoice has taken yet, so it can be billed. It is not
    // saved here: the caller sets what else it needs and then saves the context.
    TimeEntry *finishedEntry()
    {
        TimeEntry *entry = m_store.insert<TimeEntry>();
        entry->setStart(noonDocumentSession(2025, 3, 3));
        entry->setEnd(noonDocumentSession(2025, 3, 3).addSecs(3600));
        entry->setIsBillable(true);
        return entry;
    }

    // Must be declared before m_business, whose initialiser inserts into it.
    InMemoryStore m_store;
    Business *const m_business = m_store.insert<Business>();
};

TEST_F(DocumentSessionTest, NewDocumentsTakeTheDefaultsOfTheirKind)
{
    struct Row
    {
        const char *name;
        DocumentKind kind;
        bool numbered;
        std::optional<QDateTime> dueDate;
        std::optional<QDateTime> validUntil;
        QString intro;
    };
    // The due date is 10 March plus the 14 days of the business, 24 March; a quote is valid for 30
    // days instead, to 9 April. Credit notes and recurring documents get neither date, and a
    // recurring one gets no number either.
    const Row rows[] = {
        {"invoice", DocumentKind::invoice, true, startOf(2025, 3, 24), std::nullopt,
            QStringLiteral("Invoice intro")},
        {"quote", DocumentKind::quote, true, std::nullopt, startOf(2025, 4, 9),
            QStringLiteral("Quote intro")},
        {"credit note", DocumentKind::creditNote, true, std::nullopt, std::nullopt,
            QStringLiteral("Invoice intro")},
        {"recurring", DocumentKind::recurring, false, std::nullopt, std::nullopt,
            QStringLiteral("Invoice intro")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto session = newSession(row.kind);
        const Document *document = session->document();
        // A new session counts as changed before anything is typed, so it can be saved as it is.
        EXPECT_TRUE(session->isNew());
        EXPECT_TRUE(session->hasChanges());
        EXPECT_EQ(document->kind(), row.kind);
        EXPECT_EQ(document->issueDate(), startOf(2025, 3, 10));
        EXPECT_EQ(!document->number().isEmpty(), row.numbered);
        EXPECT_EQ(document->dueDate(), row.dueDate);
        EXPECT_EQ(document->validUntil(), row.validUntil);
        EXPECT_EQ(document->introText(), row.intro);
        EXPECT_EQ(document->currencyCode(), QStringLiteral("EUR"));
        EXPECT_EQ(document->languageCode(), QStringLiteral("de"));
        EXPECT_EQ(document->paymentTermsDays(), 14);
        // The first issue is the start of the following month, not a month after 10 March.
        if (row.kind == DocumentKind::recurring) {
            EXPECT_EQ(document->nextIssueDate(), startOf(2025, 4, 1));
        }
        const QList<LineItem *> lines = document->linesInOrder();
        ASSERT_EQ(lines.size(), 1);
        // Quantities are in thousandths, so the blank line starts with a quantity of 1 and the
        // default tax rate.
        EXPECT_EQ(lines[0]->quantityThousandths(), 1000);
        EXPECT_EQ(lines[0]->vatBasisPoints(), 1900);
        EXPECT_FALSE(context()->hasChanges()) << "nothing reaches the parent before save";
        session->discard();
    }
}

// Dates must still come out valid when the system zone is not. The session then counts days in
// UTC, so 23:30 on 10 March stays 10 March and the terms run from that day.
TEST_F(DocumentSessionTest, WithoutZoneDataNewDocumentsAreDatedInUtc)
{
    // A system without zone data, or TZ naming no zone: Qt's system zone is invalid.
    const ScopedEnvironment missingZone("TZ", "Nowhere/No_Such_Zone");
    // Already 11 March in Berlin.
    const QDateTime lateEvening(QDate(2025, 3, 10), QTime(23, 30), QTimeZone::utc());
    // Returns an optional so that the table can hold it beside std::nullopt and compare it
    // directly with the document's optional dates.
    const auto utcDay = [](int month, int day) {
        return std::optional(QDateTime(QDate(2025, month, day), QTime(0, 0), QTimeZone::utc()));
    };
    struct Row
    {
        const char *name;
        DocumentKind kind;
        std::optional<QDateTime> dueDate;
        std::optional<QDateTime> validUntil;
        std::optional<QDateTime> nextIssueDate;
    };
    const Row rows[] = {
        {"invoice", DocumentKind::invoice, utcDay(3, 24), std::nullopt, std::nullopt},
        {"quote", DocumentKind::quote, std::nullopt, utcDay(4, 9), std::nullopt},
        {"credit note", DocumentKind::creditNote, std::nullopt, std::nullopt, std::nullopt},
        {"recurring", DocumentKind::recurring, std::nullopt, std::nullopt, utcDay(4, 1)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);

        auto session = DocumentSession::newDocument(row.kind, nullptr, context(), lateEvening);

        const Document *document = session->document();
        EXPECT_EQ(document->issueDate(), utcDay(3, 10));
        EXPECT_EQ(document->dueDate(), row.dueDate);
        EXPECT_EQ(document->validUntil(), row.validUntil);
        // Checked for the recurring kind alone, as the other rows name no next issue date.
        if (row.nextIssueDate) {
            EXPECT_EQ(document->nextIssueDate(), row.nextIssueDate);
        }
        session->discard();
    }
}

TEST_F(DocumentSessionTest, NegativeTermsAndForeignLanguagesFallBack)
{
    m_business->setPaymentTermsDays(-5);
    m_business->setLanguageCode(QStringLiteral("xx"));
    Client *client = m_store.insert<Client>();
    // This value hands the question on to the business. Its -5 days then count as 0, so the
    // invoice is due on its day of issue.
    client->setPaymentTermsDays(Client::defaultPaymentTerms);
    client->setLanguageCode(QStringLiteral("yy"));
    context()->save();
    auto session = DocumentSession::newDocument(DocumentKind::invoice, client, context(), kMarch10);
    EXPECT_EQ(session->document()->paymentTermsDays(), 0);
    EXPECT_EQ(session->document()->dueDate(), startOf(2025, 3, 10));
    // Neither the client's "yy" nor the business's "xx" is a language the documents know, so
    // English is used.
    EXPECT_EQ(session->document()->languageCode(), QStringLiteral("en"));
    // The session's client is another object than the one passed in, since it lives in the
    // session's context. The object IDs are what must match.
    EXPECT_EQ(session->document()->client()->objectID(), client->objectID());
}

// A number is reserved while a session shows it. Discarding gives it back, so the next session is
// offered the same one and no gap is left in the sequence.
TEST_F(DocumentSessionTest, DiscardReleasesTheNumberAndLeavesTheStoreAlone)
{
    auto first = newSession();
    const QString number = first->document()->number();
    const qint64 before = first->revision();
    first->discard();
    // The revision rises on discard too, so whoever compares revisions notices that the edits are
    // gone.
    EXPECT_GT(first->revision(), before);
    EXPECT_TRUE(first->isNew());
    // Both levels are checked: first->context() is the session's own context, context() the parent
    // it would have saved into.
    EXPECT_FALSE(first->context()->hasChanges());
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_FALSE(m_store.isSaved(first->document()));

    auto second = newSession();
    EXPECT_EQ(second->document()->number(), number);
}

TEST_F(DocumentSessionTest, SessionsSavingOneReservedNumberEachEndWithTheirOwn)
{
    // Both kinds share one format, so their numbers could clash although each kind counts for
    // itself.
    m_business->setInvoiceNumberFormat(QStringLiteral("INV-{###}"));
    m_business->setCreditNoteNumberFormat(QStringLiteral("INV-{###}"));
    context()->save();
    // The editor's invoice, a recurring run's invoice and a credit note, open at once; credit
    // notes count in their own sequence but share the invoices' numbers. Each shows a number
    // the others pass by; a fourth meets one that reached the store without a session (as
    // from another computer) and takes the next at its save.
    const std::unique_ptr<DocumentSession> sessions[]
        = {newSession(), newSession(), newSession(DocumentKind::creditNote), newSession()};
    QStringList shown;
    bool renumbered[4] = {};
    for (int i = 0; i < 4; ++i) {
        shown.append(sessions[i]->document()->number());
        // Each handler gets a pointer to its own flag, so the flags tell which session was
        // renumbered. The array must outlive the connections, which it does by being local to the
        // test.
        QObject::connect(sessions[i].get(), &DocumentSession::changed,
            [told = &renumbered[i]](const DocumentSession::Change &change) {
                *told = *told || change.fields.testFlag(DocumentSession::Field::number);
            });
    }
    // Inserted straight into the parent, past the reservations, so INV-004 is now both shown by
    // the fourth session and taken in the store.
    auto *elsewhere = context()->insertNew<Document>();
    elsewhere->setNumber(QStringLiteral("INV-004"));
    context()->save();

    for (const auto &session : sessions)
        session->save();
    context()->save();

    EXPECT_EQ(shown, QStringList({"INV-001", "INV-002", "INV-003", "INV-004"}));
    QStringList numbers;
    for (const auto &session : sessions)
        numbers.append(m_store.reloaded(session->document())->number());
    // The first three keep what they showed. The fourth finds INV-004 taken and moves on to
    // INV-005, and its session alone reports a changed number; the next new document then gets
    // INV-006.
    EXPECT_EQ(numbers, QStringList({"INV-001", "INV-002", "INV-003", "INV-005"}));
    EXPECT_EQ(std::count(std::begin(renumbered), std::end(renumbered), true), 1);
    EXPECT_TRUE(renumbered[3]);
    EXPECT_EQ(newSession()->document()->number(), QStringLiteral("INV-006"));
}

// Only a proposed number is replaced when it turns out to be taken. One the user typed is kept
// even if another document has it, and no number change is reported.
TEST_F(DocumentSessionTest, ANumberTypedByHandIsSavedAsTyped)
{
    auto first = newSession();
    first->save();
    auto second = newSession();
    bool renumbered = false;
    QObject::connect(
        second.get(), &DocumentSession::changed, [&renumbered](const DocumentSession::Change &c) {
            renumbered = renumbered || c.fields.testFlag(DocumentSession::Field::number);
        });

    second->document()->setNumber(first->document()->number());
    second->save();

    EXPECT_EQ(second->document()->number(), first->document()->number());
    EXPECT_FALSE(renumbered);
}

// Once the user's own number is saved, the proposed one is no longer needed and must be free
// again. The second save, with yet another typed number, must not take it back.
TEST_F(DocumentSessionTest, TypingOverTheProposedNumberGivesItBackAtTheFirstSave)
{
    auto first = newSession();
    const QString proposed = first->document()->number();
    first->document()->setNumber(QStringLiteral("MINE-1"));
    first->save();
    first->document()->setNumber(QStringLiteral("MINE-2"));
    first->save();

    EXPECT_EQ(m_store.reloaded(first->document())->number(), QStringLiteral("MINE-2"));
    EXPECT_EQ(newSession()->document()->number(), proposed);
}

// The session's units are those of its own context: what the user changed in it counts,
// pending changes included, and lines from the catalog take the words as they are now.
TEST_F(DocumentSessionTest, UnitsAreTheSessionsCustomUnitsAsTheyAreNow)
{
    CustomUnit *stored = CustomUnit::create(context());
    stored->setSingular(QStringLiteral("visit"));
    CatalogItem *item = m_store.insert<CatalogItem>();
    item->setName(QStringLiteral("Check-up"));
    item->setUnit(stored->unitID());
    context()->save();
    auto session = newSession();
    // Taken before the units are edited on purpose: the titles read from it further down must
    // still show the new words, so it may not be a fixed copy of the old ones.
    const UnitLibrary units = session->units();

    // The session's own object for the stored unit. Editing stored itself would change the parent,
    // which has to keep its old words here.
    auto *unit = static_cast<CustomUnit *>(session->context()->existingObject(stored->objectID()));
    ASSERT_NE(unit, nullptr);
    unit->setSingular(QStringLiteral("call"));
    unit->setPlural(QStringLiteral("calls"));
    // The item comes from the parent context, where its unit still reads "visit". The line must
    // take the session's words, "call" and "calls".
    const LineItem *line = session->addLineFrom(*item, nullptr, nullptr);
    const CustomUnit *added = CustomUnit::create(session->context());

    EXPECT_EQ(units.title(stored->unitID()), u"calls");
    EXPECT_EQ(line->unitSingular(), u"call");
    EXPECT_EQ(line->unitPlural(), u"calls");
    // Asks for the units again after one was added. A unit without any words gets a placeholder
    // title instead of an empty one.
    EXPECT_EQ(session->units().title(added->unitID()), u"Untitled unit");
    EXPECT_EQ(CustomUnit::library(context(), *m_business).title(stored->unitID()), u"visit")
        << "the parent keeps its words until the session saves";
}

TEST_F(DocumentSessionTest, SaveReachesTheStoreOnlyThroughTheParent)
{
    // A parent between the session and the store shows that the session saves
    // its own context first and then exactly one level up.
    Context middle(context());
    // The chain is now session, middle, context(), store. middle is declared first and so
    // destroyed last, as the session needs its parent until the end.
    auto session = DocumentSession::newDocument(DocumentKind::invoice, nullptr, &middle, kMarch10);
    session->document()->sortedItems().first()->setUnitPriceMinorUnits(1000);
    EXPECT_FALSE(m_store.isSaved(session->document()));

    session->save();
    EXPECT_FALSE(session->isNew());
    EXPECT_FALSE(session->hasChanges());
    EXPECT_FALSE(middle.hasChanges());
    EXPECT_TRUE(context()->hasChanges()) << "the middle context saved into its own parent";
    EXPECT_FALSE(m_store.isSaved(session->document()));

    // Only this save writes the document to the store. Its net amount is one unit at 1000, and the
    // cached totals were filled in when the session saved.
    context()->save();
    const Document *stored = m_store.reloaded(session->document());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->cachedNetMinorUnits(), 1000);
    EXPECT_EQ(stored->cachedTotalMinorUnits(), session->totals().total);
}

// Opening and saving without an edit must leave nothing for the parent to write, or merely looking
// at a document would change it.
TEST_F(DocumentSessionTest, ReopeningChangesNothing)
{
    Document *saved = savedSource(DocumentKind::invoice);
    auto session = DocumentSession::openingDocument(*saved);
    EXPECT_FALSE(session->isNew());
    EXPECT_FALSE(session->hasChanges());
    EXPECT_EQ(session->document()->number(), saved->number());
    EXPECT_EQ(titles(session->document()->linesInOrder()),
        QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B1")}));
    // An opened document lists its saved parts here. A new one has none, though it does hold a
    // blank line, as the end of the test shows.
    EXPECT_FALSE(session->partIDs().isEmpty());

    const qint64 before = session->revision();
    session->save();
    // A save counts as a revision even when there was nothing to write.
    EXPECT_GT(session->revision(), before);
    EXPECT_FALSE(context()->hasChanges());

    auto fresh = newSession();
    EXPECT_TRUE(fresh->partIDs().isEmpty());
}

// Every step must leave the sort indexes of each level running from 0 without gaps. The test
// builds A, B with sub-line B1, and C, then indents, moves and deletes.
TEST_F(DocumentSessionTest, LineOperationsKeepSortIndexesDense)
{
    auto session = newSession();
    Document *document = session->document();
    LineItem *a = document->sortedItems().first();
    a->setTitle(QStringLiteral("A"));
    LineItem *b = session->addLine(a, nullptr);
    b->setTitle(QStringLiteral("B"));
    LineItem *b1 = session->addLine(nullptr, b);
    b1->setTitle(QStringLiteral("B1"));
    b1->setVatBasisPoints(700);
    LineItem *c = session->addLine(b, nullptr);
    c->setTitle(QStringLiteral("C"));
    EXPECT_EQ(session->addLine(nullptr, b1)->vatBasisPoints(), 700)
        << "a sub-line takes the rate of the line it sits under";
    // The extra line only served to show the inherited rate. It is deleted again so that the
    // orders below hold just the four titled lines.
    session->deleteLine(b1->sortedChildren().first());

    const auto order = [&] {
        return titles(document->linesInOrder());
    };
    // Compares with the front part of 0, 1, 2, so it works for up to three top-level lines; a test
    // with more needs a longer list.
    const auto dense = [&] {
        EXPECT_EQ(sortIndexes(document->sortedItems()),
            QList<qint32>({0, 1, 2}).mid(0, document->sortedItems().size()));
        for (const LineItem *line : document->sortedItems()) {
            const QList<LineItem *> children = line->sortedChildren();
            for (qsizetype i = 0; i < children.size(); ++i)
                EXPECT_EQ(children[i]->sortIndex(), i);
        }
    };

    const qint64 before = session->revision();
    // A has no line above it to go under, and B has sub-lines of its own. Both calls must do
    // nothing, which the unchanged revision proves.
    session->toggleIndent(a);
    session->toggleIndent(b);
    EXPECT_EQ(session->revision(), before) << "the first line and a line with sub-lines stay";

    // C goes under the top-level line before it, B, as the last of its sub-lines, and a second
    // toggle brings it back right after B. The order read from top to bottom is the same both
    // times; only the parent shows the difference.
    session->toggleIndent(c);
    EXPECT_EQ(order(), QStringList({"A", "B", "B1", "C"}));
    EXPECT_EQ(c->parent(), b);
    dense();
    session->toggleIndent(c);
    EXPECT_EQ(order(), QStringList({"A", "B", "B1", "C"}));
    EXPECT_EQ(c->parent(), nullptr);
    dense();

    struct Move
    {
        LineItem *line;
        int position;
        QStringList order;
    };
    // Positions count top-level lines and are held within the list: -3 means the front and 99 the
    // end. Moving A to 1 puts it after B and its sub-line B1, since sub-lines travel with their
    // line and take no position.
    const Move moves[] = {
        {c, -3, {"C", "A", "B", "B1"}},
        {c, 99, {"A", "B", "B1", "C"}},
        {a, 1, {"B", "B1", "A", "C"}},
    };
    for (const Move &move : moves) {
        session->move(move.line, move.position);
        EXPECT_EQ(order(), move.order);
        dense();
    }

    // Deleting a line takes its sub-lines with it: B1 goes too, leaving A and C.
    session->deleteLine(b);
    EXPECT_EQ(order(), QStringList({"A", "C"}));
    dense();

    session->save();
    EXPECT_EQ(document->cachedTotalMinorUnits(), session->totals().total);
}

// Each change tells the editor once: every telling refreshes all of its rows.
TEST_F(DocumentSessionTest, EachChangeIsToldOnce)
{
    Document *source = savedSource(DocumentKind::invoice);
    const std::unique_ptr<DocumentSession> session = DocumentSession::openingDocument(*source);
    Document *document = session->document();
    int told = 0;
    QObject::connect(session.get(), &DocumentSession::changed, [&told] { ++told; });
    LineItem *a = document->sortedItems().first();

    // The changes run in this order on one document and build on each other. Without the move, A
    // would still be the first line, toggleIndent would do nothing, and the count would be 0
    // instead of 1.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"addLine", [&] { session->addLine(a, nullptr); }},
        {"appendLines", [&] { (void)session->appendLines(3); }},
        {"move", [&] { session->move(a, 2); }},
        {"toggleIndent", [&] { session->toggleIndent(a); }},
        {"deleteLine", [&] { session->deleteLine(document->sortedItems().last()); }},
        {"addFee", [&] { session->addFee(); }},
        {"mergeChangesFromParent", [&] {
             source->setTitle(QStringLiteral("Saved elsewhere"));
             context()->save();
             session->mergeChangesFromParent();
         }},
    };
    for (const auto &[name, change] : changes) {
        told = 0;
        change();
        EXPECT_EQ(told, 1) << name;
    }
    // The title saved through the parent arrives in the open session, which has not touched the
    // title itself.
    EXPECT_EQ(document->title(), QStringLiteral("Saved elsewhere"));
}

TEST_F(DocumentSessionTest, DiscountsAndFeesKeepTheirIndexesAfterDeletion)
{
    auto session = newSession();
    QList<Discount *> discounts;
    for (int i = 0; i < 3; ++i)
        discounts.append(session->addDiscount(Totals::DiscountKind::percentage));
    session->deleteDiscount(discounts[0]);
    // The new index is one above the highest, not the count: after deleting index 0, indexes 1 and
    // 2 remain and the next is 3. Using the count would give 2 a second time.
    EXPECT_EQ(session->addDiscount(Totals::DiscountKind::fixed)->sortIndex(), 3);
    EXPECT_EQ(session->document()->sortedDiscounts().size(), 3);
    // One above this value would overflow to a negative index and put the new discount first.
    constexpr qint32 last = std::numeric_limits<qint32>::max();
    discounts[1]->setSortIndex(last);
    EXPECT_EQ(session->addDiscount(Totals::DiscountKind::fixed)->sortIndex(), last)
        << "the largest index is shared, never wrapped";

    Fee *fee = session->addFee();
    session->addFee();
    EXPECT_EQ(fee->vatBasisPoints(), 1900);
    // Sets the tax rate of existing fees and lines to 0, and not just of those added later.
    session->setTaxExempt(true);
    EXPECT_EQ(fee->vatBasisPoints(), 0);
    EXPECT_EQ(session->document()->sortedItems().first()->vatBasisPoints(), 0);
    session->deleteFee(fee);
    // The same rule as for discounts: the fee with index 1 is left, so the next one gets 2.
    EXPECT_EQ(session->addFee()->sortIndex(), 2);
}

// The quote becomes accepted only when the invoice made from it is saved. Opening such an invoice
// and discarding it must leave the quote a draft and the parent without changes.
TEST_F(DocumentSessionTest, InvoiceFromQuoteCarriesItAndAcceptsItAtSave)
{
    Document *quote = savedSource(DocumentKind::quote);
    quote->setDeliveryKind(DeliveryKind::servicePeriod);
    context()->save();

    auto discarded = DocumentSession::invoiceFrom(*quote, kMarch10);
    discarded->discard();
    EXPECT_EQ(quote->status(), DocumentStatus::draft);
    EXPECT_FALSE(context()->hasChanges());

    auto session = DocumentSession::invoiceFrom(*quote, noonDocumentSession(2025, 3, 12));
    const Document *invoice = session->document();
    EXPECT_EQ(invoice->kind(), DocumentKind::invoice);
    EXPECT_EQ(invoice->sourceDocumentID(), quote->uuid());
    // The invoice takes the business's text for invoices and not the one it could copy from the
    // quote, while lines, tags, discounts, fees and delivery kind are carried over.
    EXPECT_EQ(invoice->introText(), QStringLiteral("Invoice intro"));
    EXPECT_EQ(invoice->tags(), QStringLiteral("web"));
    EXPECT_EQ(invoice->deliveryKind(), DeliveryKind::servicePeriod);
    EXPECT_EQ(invoice->issueDate(), startOf(2025, 3, 12));
    EXPECT_NE(invoice->number(), quote->number());
    EXPECT_EQ(titles(invoice->linesInOrder()), QStringList({"A", "B", "B1"}));
    // The copied sub-line must hang under the copied B. A link to the quote's own line would tie
    // the two documents together.
    EXPECT_EQ(invoice->linesInOrder()[2]->parent(), invoice->linesInOrder()[1]);
    EXPECT_EQ(invoice->sortedDiscounts().size(), 2);
    EXPECT_EQ(invoice->sortedFees().size(), 1);

    session->save();
    EXPECT_EQ(quote->status(), DocumentStatus::accepted);
}

TEST_F(DocumentSessionTest, CreditNoteNegatesAmountsButNotPricesOrPercentages)
{
    Document *invoice = savedSource(DocumentKind::invoice);
    auto session = DocumentSession::creditNoteFor(*invoice, kMarch10);
    const Document *note = session->document();
    EXPECT_EQ(note->kind(), DocumentKind::creditNote);
    EXPECT_EQ(note->sourceDocumentID(), invoice->uuid());
    // A blank credit note starts with the invoice texts, but one made for an invoice has none.
    EXPECT_TRUE(note->introText().isEmpty());
    EXPECT_TRUE(note->outroText().isEmpty());
    EXPECT_FALSE(note->dueDate().has_value());
    const LineItem *a = note->linesInOrder().first();
    // The sign goes into the quantity: -2 at 50.00 gives -100.00. Negating the price as well would
    // make the line positive again.
    EXPECT_EQ(a->quantityThousandths(), -2000);
    EXPECT_EQ(a->unitPriceMinorUnits(), 5000);
    EXPECT_EQ(note->sortedDiscounts()[0]->amountMinorUnits(), -1000);
    // The percentage stays at 10 %, because it is taken from amounts that are already negative.
    // Fixed discounts and fees carry their own amount and so are negated.
    EXPECT_EQ(note->sortedDiscounts()[1]->basisPoints(), 1000);
    EXPECT_EQ(note->sortedFees()[0]->amountMinorUnits(), -300);
    EXPECT_EQ(session->totals().total, -DocumentSession::openingDocument(*invoice)->totals().total);
}

TEST_F(DocumentSessionTest, DuplicateHasNoSourceAndItsOwnNumber)
{
    Document *source = savedSource(DocumentKind::invoice);
    source->setTitle(QStringLiteral("Website"));
    source->setPaymentTermsDays(30);
    // Even with this raw kind in the source, the copy comes out as an invoice.
    source->setKindRaw(42);
    context()->save();
    auto session = DocumentSession::duplicateOf(*source, noonDocumentSession(2025, 3, 20));
    const Document *copy = session->document();
    EXPECT_EQ(copy->kind(), DocumentKind::invoice);
    EXPECT_TRUE(copy->sourceDocumentID().isNull());
    EXPECT_NE(copy->number(), source->number());
    EXPECT_EQ(copy->title(), QStringLiteral("Website"));
    // 30 days from 20 March give 19 April: the copy keeps the terms of its source, not the 14 days
    // of the business, but counts them from its own issue date.
    EXPECT_EQ(copy->dueDate(), startOf(2025, 4, 19));
    EXPECT_EQ(titles(copy->linesInOrder()), QStringList({"A", "B", "B1"}));
}

// Placeholders are filled in for the period in the intro, the outro and the line titles alike. The
// saved texts of the template hold the placeholders, so each run can fill them anew.
TEST_F(DocumentSessionTest, InvoiceFromTemplateFillsTextsForItsPeriod)
{
    Document *recurring = savedSource(DocumentKind::recurring);
    recurring->setIntroText(QStringLiteral("Work in {year}"));
    // English for a German business: dates as in Britain, the language's own default.
    m_business->setCountryCode(QStringLiteral("DE"));
    recurring->setLanguageCode(QStringLiteral("en"));
    recurring->setOutroText(QStringLiteral("Hosting {period}"));
    recurring->setPaymentTermsDays(7);
    recurring->setRecurringCreatesSent(true);
    recurring->sortedItems().first()->setTitle(QStringLiteral("A {year}"));
    context()->save();

    // The last day belongs to the period: the text names 28 February as its end.
    const DatePeriod period {startOf(2025, 2, 1), startOf(2025, 2, 28)};
    auto session = DocumentSession::invoiceFromRecurring(*recurring, noonDocumentSession(2025, 3, 1), period);
    const Document *invoice = session->document();
    EXPECT_EQ(invoice->kind(), DocumentKind::invoice);
    EXPECT_EQ(invoice->sourceDocumentID(), recurring->uuid());
    EXPECT_EQ(invoice->introText(), QStringLiteral("Work in 2025"));
    EXPECT_EQ(invoice->outroText(), u"Hosting 1 February 2025 – 28 February 2025"_qs);
    EXPECT_EQ(invoice->linesInOrder().first()->title(), QStringLiteral("A 2025"));
    // The template's 7 days count from the issue date, 1 March, and not from the end of the
    // period.
    EXPECT_EQ(invoice->dueDate(), startOf(2025, 3, 8));
    EXPECT_EQ(invoice->deliveryKind(), DeliveryKind::servicePeriod);
    EXPECT_EQ(invoice->deliveryStart(), period.start);
    // Follows from setRecurringCreatesSent(true) on the template; the invoice skips the draft
    // state.
    EXPECT_EQ(invoice->status(), DocumentStatus::sent);
    EXPECT_FALSE(invoice->number().isEmpty());
}

TEST_F(DocumentSessionTest, ClientCurrencySwitchesOnlyUnpricedDocuments)
{
    Client *client = m_store.insert<Client>();
    client->setCurrencyCode(QStringLiteral("CHF"));
    context()->save();
    struct Row
    {
        const char *name;
        qint64 price;
        QString currency;
        QString suggested;
    };
    // Without prices the client's currency is taken over at once. With a price it is only
    // suggested, as switching would turn 10.00 EUR into 10.00 CHF without asking.
    const Row rows[] = {
        {"unpriced", 0, QStringLiteral("CHF"), QString()},
        {"priced", 1000, QStringLiteral("EUR"), QStringLiteral("CHF")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto session = newSession();
        session->document()->sortedItems().first()->setUnitPriceMinorUnits(row.price);
        session->setClient(client);
        EXPECT_EQ(session->document()->currencyCode(), row.currency);
        EXPECT_EQ(session->suggestedCurrencyText(), row.suggested);
        // Called in the unpriced case too, where nothing is suggested: it must then leave the
        // currency as it is.
        session->acceptSuggestedCurrency();
        EXPECT_EQ(session->document()->currencyCode(), QStringLiteral("CHF"));
        EXPECT_FALSE(session->suggestedCurrency().has_value());
        session->discard();
    }
}

// The suggestion comes from the client chosen in the session. Discarding undoes that choice, so a
// suggestion left standing would offer the currency of a client the document no longer has.
TEST_F(DocumentSessionTest, RevertingDropsTheCurrencySuggestionOfTheUndoneClient)
{
    Client *client = m_store.insert<Client>();
    client->setCurrencyCode(QStringLiteral("CHF"));
    context()->save();
    auto session = newSession();
    session->document()->sortedItems().first()->setUnitPriceMinorUnits(1000);
    session->setClient(client);
    ASSERT_EQ(session->suggestedCurrencyText(), QStringLiteral("CHF"));

    session->discard();

    EXPECT_FALSE(session->suggestedCurrency().has_value());
}

TEST_F(DocumentSessionTest, TrackedTimeIsNeverBilledTwice)
{
    TimeEntry *first = finishedEntry();
    TimeEntry *second = finishedEntry();
    TimeEntry *billed = finishedEntry();
    billed->setInvoiceID(QUuid::createUuid());
    context()->save();

    auto session = newSession();
    const auto timeLine = [](const char *title, const TimeEntry *entry) {
        TimeInvoicing::Line line;
        line.title = QString::fromLatin1(title);
        line.quantityThousandths = 1000;
        line.unitPriceMinorUnits = 8000;
        line.entryIDs = {entry->uuid()};
        return line;
    };
    // The third line is left out because its only entry already has an invoice. The other two
    // replace the blank first line, and their entries wait in the session until it saves.
    const QList<LineItem *> made = session->addTimeLines(
        {timeLine("first", first), timeLine("second", second), timeLine("billed", billed)},
        nullptr);
    EXPECT_EQ(titles(made), QStringList({"first", "second"}));
    EXPECT_EQ(titles(session->document()->linesInOrder()), QStringList({"first", "second"}))
        << "the untouched first line gives way";
    EXPECT_EQ(session->pendingTimeEntryIDs().size(), 2);

    // Another invoice bills the first entry before this one is saved.
    const QUuid other = QUuid::createUuid();
    first->setInvoiceID(other);
    context()->save();
    // The save checks the pending entries again, as they may have been billed since they were
    // added. It then fails as a whole: the document stays new and the second entry stays unbilled.
    EXPECT_THROW(session->save(), DocumentSessionError);
    EXPECT_TRUE(session->isNew());
    EXPECT_TRUE(second->invoiceID().isNull());

    // Deleting the line also drops its entry from the pending ones, which is what lets the next
    // save succeed. Only the second entry gets this invoice's ID; the first keeps the other one.
    session->deleteLine(made[0]);
    session->save();
    EXPECT_EQ(first->invoiceID(), other);
    EXPECT_EQ(second->invoiceID(), session->document()->uuid());
    EXPECT_TRUE(session->pendingTimeEntryIDs().isEmpty());
}

TEST(DocumentSessionStore, AFailingTimeFetchFailsTheSaveAndKeepsTheTimeToBill)
{
    FailingStore store;
    store.context()->insertNew<Business>();
    auto *entry = store.context()->insertNew<TimeEntry>();
    entry->setStart(noonDocumentSession(2025, 3, 3));
    entry->setEnd(noonDocumentSession(2025, 3, 3).addSecs(3600));
    entry->setIsBillable(true);
    store.context()->save();
    auto session
        = DocumentSession::newDocument(DocumentKind::invoice, nullptr, store.context(), kMarch10);
    TimeInvoicing::Line line;
    line.title = QStringLiteral("Design");
    line.quantityThousandths = 1000;
    line.entryIDs = {entry->uuid()};
    session->addTimeLines({line}, nullptr);
    // Broken only after the line is added, so that the failure falls into the save. It must
    // surface as an error: treating it as "no entries found" would save the invoice and lose track
    // of the time to bill.
    store.breakTable("TimeEntry");

    EXPECT_THROW(session->save(), StoreError);

    EXPECT_TRUE(session->isNew()) << "nothing saved";
    EXPECT_EQ(session->pendingTimeEntryIDs().size(), 1);
}

// Saving takes two steps: the session's edits move into the parent, then the parent writes them.
// When the second step fails, the session must still count as unsaved, and a repeated save must
// finish the job without adding the invoice twice.
TEST(DocumentSessionStore, AFailedParentSaveKeepsTheSessionUnsavedAndASaveRetriesItOnce)
{
    FailingStore store;
    store.context()->insertNew<Business>();
    auto *quote = store.context()->insertNew<Document>();
    quote->setKind(DocumentKind::quote);
    quote->setStatus(DocumentStatus::sent);
    auto *entry = store.context()->insertNew<TimeEntry>();
    entry->setStart(noonDocumentSession(2025, 3, 3));
    entry->setEnd(noonDocumentSession(2025, 3, 3).addSecs(3600));
    entry->setIsBillable(true);
    store.context()->save();
    auto session = DocumentSession::invoiceFrom(*quote, kMarch10);
    TimeInvoicing::Line line;
    line.quantityThousandths = 1000;
    line.entryIDs = {entry->uuid()};
    session->addTimeLines({line}, nullptr);
    const QString number = session->document()->number();
    ASSERT_FALSE(number.isEmpty());
    // The file refuses new invoices; the quote and the entry could be written.
    store.refuseWrites("Document", "NEW.kindRaw = 0");

    EXPECT_THROW(session->save(), StoreError);
    EXPECT_FALSE(session->context()->hasChanges()) << "the edits moved into the parent";
    // The session's context has nothing left to save, so the answer must also cover the edits that
    // wait in the parent.
    EXPECT_TRUE(session->hasChanges());
    EXPECT_TRUE(session->isNew());
    EXPECT_THROW(session->save(), StoreError) << "a second save tries the parent again";
    EXPECT_TRUE(session->hasChanges());

    store.allowWrites("Document");
    session->save();

    EXPECT_FALSE(session->hasChanges());
    EXPECT_FALSE(session->isNew());
    EXPECT_EQ(session->document()->number(), number);
    // What reached the file, read by a context of its own.
    const std::unique_ptr<Context> reader = store.context()->store()->newContext();
    FetchRequest invoices;
    // Looks for the kind whose writes were refused above. Exactly one such document shows that the
    // failed attempts left no copies behind.
    invoices.predicate = Predicate::equal(QStringLiteral("kindRaw"), 0);
    const QList<Document *> stored = reader->fetchAs<Document>(invoices);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->number(), number);
    // The quote's status and the entry's invoice must have reached the file together with the
    // invoice.
    EXPECT_EQ(static_cast<Document *>(reader->existingObject(quote->objectID()))->status(),
        DocumentStatus::accepted);
    EXPECT_EQ(static_cast<TimeEntry *>(reader->existingObject(entry->objectID()))->invoiceID(),
        stored.first()->uuid());
}

// After a failed save the edits wait in the parent, and any save of the parent can write them. The
// session has to notice this by itself and stop reporting changes, without a save() of its own.
TEST(DocumentSessionStore, SavingTheParentElsewhereSavesWhatAFailedSaveLeftThere)
{
    FailingStore store;
    store.context()->insertNew<Business>();
    auto *invoice = store.context()->insertNew<Document>();
    store.context()->save();
    auto session = DocumentSession::openingDocument(*invoice);
    session->document()->setTitle(QStringLiteral("Edited"));
    store.refuseWrites("Document", "NEW.title = 'Edited'");
    EXPECT_THROW(session->save(), StoreError);
    ASSERT_TRUE(session->hasChanges());
    int changes = 0;
    // Connected after the failed save, so the count covers the parent's save alone.
    QObject::connect(session.get(), &DocumentSession::changed, [&changes] { ++changes; });

    store.allowWrites("Document");
    store.context()->save(); // as the autosaver does

    EXPECT_FALSE(session->hasChanges());
    EXPECT_EQ(changes, 1) << "views learn that the document is saved";
}

// Discarding after a failed save must also take back what already moved into the parent. Otherwise
// the parent's next save would write edits the user threw away.
TEST(DocumentSessionStore, DiscardingAfterAFailedSaveLeavesNothingForTheParentToWrite)
{
    FailingStore store;
    store.context()->insertNew<Business>();
    auto *invoice = store.context()->insertNew<Document>();
    invoice->setTitle(QStringLiteral("Saved"));
    store.context()->save();
    auto opened = DocumentSession::openingDocument(*invoice);
    opened->addLine(nullptr, nullptr)->setTitle(QStringLiteral("Added"));
    opened->document()->setTitle(QStringLiteral("Edited"));
    store.refuseWrites("Document", "NEW.title = 'Edited'");
    // The quote bears the refused title as well, so both the opened and the new document run into
    // the same failure.
    auto made = DocumentSession::newDocument(DocumentKind::quote, nullptr, store.context(), kMarch10);
    made->document()->setTitle(QStringLiteral("Edited"));

    for (DocumentSession *session : {opened.get(), made.get()}) {
        EXPECT_THROW(session->save(), StoreError);
        session->discard();
        // Holds for both sessions: the opened one ends unchanged and not new, the made one is
        // still new and so counts as changed.
        EXPECT_EQ(session->hasChanges(), session->isNew()) << "a new document always counts";
    }
    store.allowWrites("Document");
    store.context()->save(); // as the autosaver does

    const std::unique_ptr<Context> reader = store.context()->store()->newContext();
    const QList<Document *> stored = reader->fetchAs<Document>(FetchRequest());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->title(), QStringLiteral("Saved"));
    // Neither the line added to the invoice nor the blank line of the new quote may be left in the
    // file without its document.
    EXPECT_EQ(reader->count(FetchRequest {QStringLiteral("LineItem")}), 0);
    EXPECT_FALSE(store.context()->hasChanges());
}

// A fetch that fails is not the same as a store without a business. The error must reach the
// caller, and the parent must hold no newly inserted business that a later save would write.
TEST(DocumentSessionStore, AFailingBusinessFetchIsAnErrorNotASecondBusiness)
{
    FailingStore store;
    store.context()->insertNew<Business>();
    store.context()->save();
    store.breakTable("Business");
    EXPECT_THROW(
        DocumentSession::newDocument(DocumentKind::invoice, nullptr, store.context(), kMarch10),
        StoreError);
    EXPECT_FALSE(store.context()->hasChanges());
}

TEST_F(DocumentSessionTest, TrackedTimeOffersOnlyTheClientsUnbilledEntriesNotYetAdded)
{
    Client *client = m_store.insert<Client>();
    Client *other = m_store.insert<Client>();
    // Starts each entry as billable and finished, so every variation below differs from a valid
    // candidate in one point only.
    const auto entryOf = [this](Client *owner) {
        TimeEntry *entry = finishedEntry();
        entry->setClient(owner);
        return entry;
    };
    TimeEntry *open = entryOf(client);
    TimeEntry *added = entryOf(client);
    TimeEntry *running = entryOf(client);
    running->setEnd(std::nullopt);
    TimeEntry *unbillable = entryOf(client);
    unbillable->setIsBillable(false);
    TimeEntry *billed = entryOf(client);
    billed->setInvoiceID(QUuid::createUuid());
    // Not kept in variables, as they only have to be absent from the results: one belongs to
    // another client, one to no client.
    entryOf(other);
    entryOf(nullptr);
    context()->save();

    const auto ids = [](const QList<TimeEntry *> &entries) {
        QSet<QUuid> result;
        for (const TimeEntry *entry : entries) {
            result.insert(entry->id());
        }
        return result;
    };
    EXPECT_EQ(ids(TimeInvoicing::candidates(client, {})), QSet<QUuid>({open->id(), added->id()}));
    // The second argument lists entries to leave out. An ID that matches no entry, like the random
    // one here, has no effect.
    EXPECT_EQ(ids(TimeInvoicing::candidates(client, {added->id(), QUuid::createUuid()})),
        QSet<QUuid>({open->id()}));
    EXPECT_TRUE(TimeInvoicing::candidates(nullptr, {}).isEmpty());

    auto session = newSession();
    session->setClient(client);
    TimeInvoicing::Line line;
    line.title = QStringLiteral("Design");
    line.quantityThousandths = 1000;
    line.entryIDs = {added->id()};
    session->addTimeLines({line}, nullptr);
    // Entries the session has taken but not saved are still unbilled in the store, so they stay
    // out only because their IDs are passed in. After the save the invoice ID on the entry does
    // this, and the empty list below is enough.
    EXPECT_EQ(ids(TimeInvoicing::candidates(client, session->pendingTimeEntryIDs())),
        QSet<QUuid>({open->id()}));
    session->save();
    EXPECT_EQ(ids(TimeInvoicing::candidates(client, {})), QSet<QUuid>({open->id()}))
        << "saving bills the added entry, pending or not";
}

} // namespace
