/*
 * Checks that dates are written in the words of a locale and for the calendar day of a time zone.
 * One instant close to midnight is used throughout, so a zone that was ignored shows up as a wrong
 * day. Long, abbreviated and skeleton forms are covered, as is the empty text given when there is
 * no date.
 */
#include "core/values/DateText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QTimeZone kBerlin("Europe/Berlin");
const QTimeZone kNewYork("America/New_York");
// 23:30 on 13 March in UTC: already the 14th in Berlin, still the 13th in New York.
const QDateTime kLateEvening(QDate(2025, 3, 13), QTime(23, 30), QTimeZone::utc());

TEST(DateText, writes_each_form_in_the_locales_words_and_the_zones_day)
{
    // Some rows differ in a single setting, which also tests the cache. The two Serbian rows share
    // language, country and zone, so a cache that ignored the script would answer the Latin row
    // with Cyrillic text; the New York row does the same for the zone.
    const struct
    {
        const char *name;
        // A pointer lets longDate and abbreviatedDate share one loop; skeleton takes an extra
        // argument and has its own test.
        QString (*form)(const std::optional<QDateTime> &, const QLocale &, const QTimeZone &);
        QLocale locale;
        QTimeZone zone;
        QString expected;
    } rows[] = {
        {"long_english", DateText::longDate, QLocale(QStringLiteral("en_US")), kBerlin,
            QStringLiteral("March 14, 2025")},
        {"long_german", DateText::longDate, QLocale(QStringLiteral("de_DE")), kBerlin,
            QString::fromUtf16(u"14. März 2025")},
        {"long_same_locale_other_zone", DateText::longDate, QLocale(QStringLiteral("en_US")),
            kNewYork, QStringLiteral("March 13, 2025")},
        {"abbreviated_english", DateText::abbreviatedDate, QLocale(QStringLiteral("en_US")),
            kBerlin, QStringLiteral("Mar 14, 2025")},
        {"abbreviated_german", DateText::abbreviatedDate, QLocale(QStringLiteral("de_DE")), kBerlin,
            QStringLiteral("14.03.2025")},
        {"serbian_cyrillic", DateText::longDate,
            QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia), kBerlin,
            QString::fromUtf16(u"14. март 2025.")},
        {"serbian_latin", DateText::longDate,
            QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia), kBerlin,
            QStringLiteral("14. mart 2025.")},
    };

    for (const auto &row : rows) {
        // Twice: the cached formatter must give what the first one gave.
        EXPECT_EQ(row.form(kLateEvening, row.locale, row.zone), row.expected) << row.name;
        EXPECT_EQ(row.form(kLateEvening, row.locale, row.zone), row.expected) << row.name;
    }
}

TEST(DateText, spells_skeleton_fields_as_the_locale_does)
{
    const QLocale german(QStringLiteral("de_DE"));

    EXPECT_EQ(
        DateText::skeleton(kLateEvening, "LLLL", german, kBerlin), QString::fromUtf16(u"März"));
    // The skeleton names the wanted fields, and the locale decides how they are put together.
    EXPECT_EQ(DateText::skeleton(kLateEvening, "LLLL yyyy", german, kBerlin),
        QString::fromUtf16(u"März 2025"));
    EXPECT_EQ(DateText::skeleton(kLateEvening, "yyyy", german, kBerlin), QStringLiteral("2025"));
}

TEST(DateText, gives_empty_text_without_a_date)
{
    const QLocale english(QStringLiteral("en_US"));

    EXPECT_EQ(DateText::longDate(std::nullopt, english, kBerlin), QString());
    // A null QDateTime inside a filled optional counts as no date, just like nullopt.
    EXPECT_EQ(DateText::abbreviatedDate(QDateTime(), english, kBerlin), QString());
    EXPECT_EQ(DateText::skeleton(std::nullopt, "LLLL", english, kBerlin), QString());
}

} // namespace
