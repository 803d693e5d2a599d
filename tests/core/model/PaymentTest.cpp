/*
 * Saves a Payment and reads its attributes and Document link back in a second context, then checks
 * how the stored method text maps to PaymentMethod and back.
 */
#include "core/model/Payment.h"

#include "core/model/Document.h"
#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Payment, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<Payment>({
        ACCESSOR(Payment, uuid, setUuid, uuid(0)),
        ACCESSOR(Payment, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Payment, date, setDate, instant(2)),
        ACCESSOR(Payment, amountMinorUnits, setAmountMinorUnits, qint64(5000000003LL)),
        ACCESSOR(Payment, method, setMethod, text(4)),
        ACCESSOR(Payment, note, setNote, text(5)),
    });
}

TEST(Payment, relationships_round_trip_with_their_inverses)
{
    expectToOne(&Payment::setDocument, &Payment::document, &Document::payments);
}

TEST(Payment, reads_an_unknown_method_as_other)
{
    InMemoryStore store;
    Payment *payment = store.insert<Payment>();

    EXPECT_EQ(payment->paymentMethod(), PaymentMethod::bankTransfer) << "the model's default";
    // The text setter accepts words the enum lacks; the translation happens on reading, where
    // "barter" becomes other. Writing through the enum stores its text form, here "paypal".
    payment->setMethod(QStringLiteral("barter"));
    EXPECT_EQ(payment->paymentMethod(), PaymentMethod::other);
    payment->setPaymentMethod(PaymentMethod::paypal);
    EXPECT_EQ(payment->method(), QStringLiteral("paypal"));
}
