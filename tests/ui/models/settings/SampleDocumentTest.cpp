/*
 * Builds sample documents with SampleDocument::make and checks what they take from the business,
 * what they fall back to, and that they leave no trace in the store. The fixture opens a store and
 * saves its current business. The tests then edit that business or insert a tax rate, call make()
 * and read the sample's document.
 */
#include "ui/models/settings/SampleDocument.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "tests/core/documents/DocumentTesting.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class SampleDocumentTest : public ::testing::Test
{
protected:
    // Saving here leaves the context without pending changes, so a later hasChanges() tells only
    // of what the test itself did.
    SampleDocumentTest()
    {
        business->setCurrencyCode(u"EUR"_qs);
        store.context()->save();
    }

    SampleDocument::Sample make() { return SampleDocument::make(store.context(), business); }

    // The store must stay declared before the business, because members are initialised in this
    // order and the business comes out of the store's context.
    DocumentStore store;
    Business *business = Business::current(store.context(), QLocale(u"en_US"_qs));
};

TEST_F(SampleDocumentTest, fills_in_the_town_and_intro_the_business_lacks)
{
    const SampleDocument::Sample blank = make();
    const Client *acme = blank.document->client();
    ASSERT_NE(acme, nullptr);
    EXPECT_EQ(acme->name(), u"Acme Inc.");
    EXPECT_EQ(acme->postalCode() + u' ' + acme->city(), u"94105 San Francisco");
    EXPECT_EQ(blank.document->introText(), u"Thank you for your business.");
    EXPECT_EQ(blank.document->currencyCode(), u"EUR");

    business->setPostalCode(u"10115"_qs);
    business->setCity(u"Berlin"_qs);
    business->setInvoiceIntroText(u"As agreed:"_qs);
    const SampleDocument::Sample own = make();

    EXPECT_EQ(own.document->client()->postalCode() + u' ' + own.document->client()->city(),
        u"10115 Berlin");
    EXPECT_EQ(own.document->introText(), u"As agreed:");
}

TEST_F(SampleDocumentTest, negative_terms_count_as_zero_days)
{
    const DayCalendar calendar = DayCalendar::system();
    // Terms of 14 stay 14, while -5 counts as 0, so that document is due on the day it is made.
    for (const auto &[terms, days] : {std::pair {14, 14}, std::pair {-5, 0}}) {
        business->setPaymentTermsDays(qint16(terms));

        const SampleDocument::Sample sample = make();

        EXPECT_EQ(sample.document->paymentTermsDays(), days);
        ASSERT_TRUE(sample.document->dueDate().has_value());
        // Both sides are reduced to calendar days, because make() ran a little before this line
        // and the exact times differ.
        EXPECT_EQ(calendar.day(*sample.document->dueDate()),
            calendar.day(QDateTime::currentDateTimeUtc()).addDays(days));
    }
}

TEST_F(SampleDocumentTest, lines_carry_the_default_tax_rate_or_none)
{
    const SampleDocument::Sample untaxed = make();
    ASSERT_EQ(untaxed.document->items().size(), 3);
    for (const LineItem *line : untaxed.document->items())
        EXPECT_EQ(line->vatBasisPoints(), 0);

    // 1900 basis points are 19 %. The rate is not saved here, yet the next sample must carry it.
    auto *rate = store.context()->insertNew<TaxRate>();
    rate->setBasisPoints(1900);
    rate->setIsDefault(true);
    const SampleDocument::Sample taxed = make();

    QStringList titles;
    for (const LineItem *line : taxed.document->items()) {
        titles << line->title() + u'/' + line->unit();
        EXPECT_EQ(line->vatBasisPoints(), 1900);
    }
    EXPECT_EQ(titles,
        QStringList({u"Design/hour"_qs, u"Development/hour"_qs, u"Hosting/month"_qs}));
}

TEST_F(SampleDocumentTest, the_store_and_its_sequences_never_see_the_sample)
{
    const DayCalendar calendar = DayCalendar::system();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Read before the sample is made and again at the end; a sample that used up a number would
    // make the two differ.
    const int64_t next
        = Numbering::nextCounter(NumberedKind::invoice, now, nullptr, *business, calendar);

    {
        const SampleDocument::Sample sample = make();
        EXPECT_EQ(sample.document->number(),
            Numbering::example(NumberedKind::invoice, now, *business, calendar));
    }

    // By now the sample has gone out of scope, so these checks also cover what its destruction
    // leaves behind.
    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_TRUE(store.context()->fetchAs<Client>(FetchRequest {}).isEmpty());
    EXPECT_TRUE(store.context()->fetchAs<Document>(FetchRequest {}).isEmpty());
    EXPECT_EQ(
        Numbering::nextCounter(NumberedKind::invoice, now, nullptr, *business, calendar), next);
}

TEST_F(SampleDocumentTest, an_unusable_pattern_gives_a_plain_number)
{
    // A lone opening brace cannot be used as a pattern, and the number falls back to a fixed plain
    // form.
    business->setInvoiceNumberFormat(u"{"_qs);

    EXPECT_EQ(make().document->number(), u"INV-0001");
}

} // namespace
