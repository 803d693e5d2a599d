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

using namespace RecordTesting;

TEST(Document, attributes_round_trip_through_their_accessors)
{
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
    document->setIssueDate(issued);
    EXPECT_EQ(document->createdAtForSorting(), issued);
    document->setIssueDate(std::nullopt);
    EXPECT_EQ(document->createdAtForSorting(), created);
    document->setCreatedAt(std::nullopt);
    EXPECT_LT(document->createdAtForSorting(),
        QDateTime(QDate(1000, 1, 1), QTime(0, 0), QTimeZone::utc()));
}

TEST(Document, relationships_round_trip_with_their_inverses)
{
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
