/*
 * Checks sorting by name under a locale's rules, and byte keys that are meant to order texts as a
 * QCollator does. The sorting test runs small lists through a helper and compares the resulting
 * order. The key test uses no fixed order: it asks the collator for its own sort keys and demands
 * the same sign for each pair of texts, so it holds whatever collation data the platform brings.
 */
#include "core/values/LocalizedSort.h"

#include "core/values/CollationKeys.h"

#include <QCollatorSortKey>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// A minimal item for sortByName, which is given a list of these and orders it by the name member.
struct Named
{
    QString name;
};

// Wraps each text in an item, sorts the list in place and unwraps it again, so that the rows can
// be plain string lists.
QStringList sorted(const QStringList &names, const QLocale &locale)
{
    QList<Named> items;
    for (const QString &name : names)
        items.append({name});
    LocalizedSort::sortByName(items, locale);
    QStringList result;
    for (const Named &item : items)
        result.append(item.name);
    return result;
}

TEST(LocalizedSort, ignores_case_and_compares_digit_runs_by_value)
{
    // Digit runs count as numbers, so item 9 comes before Item 10 although the character 1 sorts
    // before 9. The same letter moves with the locale: German files Ö with O, between Oman and
    // Peru, while Swedish treats it as a letter of its own after Z.
    const struct
    {
        const char *name;
        QLocale locale;
        QStringList input;
        QStringList expected;
    } rows[] = {
        {"numbers", QLocale(QStringLiteral("en_US")),
            {QStringLiteral("Item 10"), QStringLiteral("item 9"), QStringLiteral("Item 1")},
            {QStringLiteral("Item 1"), QStringLiteral("item 9"), QStringLiteral("Item 10")}},
        {"case", QLocale(QStringLiteral("en_US")),
            {QStringLiteral("banana"), QStringLiteral("Cherry"), QStringLiteral("apple")},
            {QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("Cherry")}},
        {"german_umlaut", QLocale(QStringLiteral("de_DE")),
            {QStringLiteral("Zypern"), QString::fromUtf16(u"Österreich"), QStringLiteral("Oman"),
                QStringLiteral("Peru")},
            {QStringLiteral("Oman"), QString::fromUtf16(u"Österreich"), QStringLiteral("Peru"),
                QStringLiteral("Zypern")}},
        {"swedish_umlaut_last", QLocale(QStringLiteral("sv_SE")),
            {QString::fromUtf16(u"Öland"), QStringLiteral("Zinkgruvan"),
                QStringLiteral("Oskarshamn")},
            {QStringLiteral("Oskarshamn"), QStringLiteral("Zinkgruvan"),
                QString::fromUtf16(u"Öland")}},
    };

    for (const auto &row : rows)
        EXPECT_EQ(sorted(row.input, row.locale), row.expected) << row.name;
}

// Reduces a comparison result to -1, 0 or 1, because two comparisons that agree may still return
// different positive or negative numbers.
int signOf(int value)
{
    return (value > 0) - (value < 0);
}

// Byte keys must order every pair as the collator's own keys do, in locales whose rules
// differ, for case, accents, digit runs, punctuation and the empty text.
TEST(CollationKeys, order_pairs_as_the_collators_own_keys)
{
    const QStringList texts {QString(), QStringLiteral("INV-9"), QStringLiteral("inv-9"),
        QStringLiteral("INV-10"), QStringLiteral("INV-2024-0100"), QStringLiteral("INV-2024-99"),
        QStringLiteral("inv 10"), QStringLiteral("Apfel"), QString::fromUtf16(u"Äpfel"),
        QStringLiteral("apfel"), QString::fromUtf16(u"Österreich"), QStringLiteral("Oskar"),
        QStringLiteral("Zebra"), QString::fromUtf16(u"éclair"), QStringLiteral("eclair"),
        QStringLiteral("007"), QStringLiteral("7"), QStringLiteral("a-b"), QStringLiteral("ab"),
        QString::fromUtf16(u"Ærø"), QString::fromUtf16(u"日本"), QString::fromUtf16(u"ß"),
        QStringLiteral("ss")};
    const QLocale locales[] = {QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("de_DE")),
        QLocale(QStringLiteral("sv_SE")), QLocale(QStringLiteral("da_DK")), QLocale::c()};
    for (const QLocale &locale : locales) {
        for (const bool standard : {true, false}) {
            QCollator collator = LocalizedSort::standardCollator(locale);
            // The second round makes case count, compares digits as characters and skips
            // punctuation, so the keys have to follow the collator they were given and not the
            // standard settings.
            if (!standard) {
                collator.setCaseSensitivity(Qt::CaseSensitive);
                collator.setNumericMode(false);
                collator.setIgnorePunctuation(true);
            }
            // Made once the collator has its final settings, the same ones the expected order
            // below comes from.
            const CollationKeys keys(collator);
            // Each text meets every other in both directions and also itself: 23 texts give 529
            // pairs per collator, which covers equal keys and a reversed order too.
            for (const QString &a : texts) {
                for (const QString &b : texts) {
                    EXPECT_EQ(signOf(CollationKeys::compare(keys.key(a), keys.key(b))),
                        signOf(collator.sortKey(a).compare(collator.sortKey(b))))
                        << locale.name().toStdString() << (standard ? " standard " : " other ")
                        << a.toStdString() << " / " << b.toStdString();
                }
            }
        }
    }
}

} // namespace
