#include "core/values/LocalizedSort.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct Named
{
    QString name;
};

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

} // namespace
