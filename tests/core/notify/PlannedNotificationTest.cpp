/*
 * Checks two promises of PlannedNotification as a value: its kinds convert to raw strings and
 * back, and its equality and hash take in key, kind, title, body and record. Both tests build
 * their cases as local tables and compare them one by one.
 */
#include "core/notify/PlannedNotification.h"

#include <gtest/gtest.h>

namespace {

using Kind = PlannedNotification::Kind;

TEST(PlannedNotification, kinds_read_back_from_their_raw_values_only)
{
    const struct
    {
        Kind kind;
        const char *raw;
    } rows[] = {{Kind::overdue, "overdue"}, {Kind::quoteExpiring, "quoteExpiring"},
        {Kind::timerRunning, "timerRunning"}, {Kind::invoiceMade, "invoiceMade"}};

    for (const auto &row : rows) {
        EXPECT_EQ(PlannedNotification::rawValue(row.kind), QLatin1String(row.raw));
        EXPECT_EQ(PlannedNotification::kindFromRawValue(QLatin1String(row.raw)), row.kind);
    }
    // Matching is exact: a different case, a trailing space or a mere prefix such as "timer"
    // yields no value instead of the nearest kind.
    for (const char *other : {"", "Overdue", "overdue ", "timer"})
        EXPECT_EQ(PlannedNotification::kindFromRawValue(QLatin1String(other)), std::nullopt)
            << other;
}

TEST(PlannedNotification, equality_and_hash_cover_every_field)
{
    const QUuid record = QUuid::createUuid();
    const PlannedNotification base(QStringLiteral("overdue-1"), Kind::overdue, QStringLiteral("T"),
        QStringLiteral("B"), record);
    // Each entry differs from base in exactly one constructor argument, so a field left out of the
    // comparison fails on its own entry. The last one sets a missing record against a present one.
    const PlannedNotification changed[] = {
        {QStringLiteral("overdue-2"), Kind::overdue, QStringLiteral("T"), QStringLiteral("B"),
            record},
        {QStringLiteral("overdue-1"), Kind::invoiceMade, QStringLiteral("T"), QStringLiteral("B"),
            record},
        {QStringLiteral("overdue-1"), Kind::overdue, QStringLiteral("U"), QStringLiteral("B"),
            record},
        {QStringLiteral("overdue-1"), Kind::overdue, QStringLiteral("T"), QStringLiteral("C"),
            record},
        {QStringLiteral("overdue-1"), Kind::overdue, QStringLiteral("T"), QStringLiteral("B"),
            QUuid::createUuid()},
        {QStringLiteral("overdue-1"), Kind::overdue, QStringLiteral("T"), QStringLiteral("B"),
            std::nullopt},
    };

    const PlannedNotification copy(base.key(), base.kind(), base.title(), base.body(), record);
    EXPECT_EQ(copy, base);
    EXPECT_EQ(qHash(copy), qHash(base));
    for (const PlannedNotification &other : changed) {
        EXPECT_NE(other, base) << other.key().toStdString();
        // Unequal values may legally share a hash, so this asks for more than a hash container
        // does, to show that each field is mixed in.
        EXPECT_NE(qHash(other), qHash(base)) << other.key().toStdString();
    }
}

} // namespace
