/*
 * Turns dates into localized text through ICU formatters that are kept in per-thread caches. Each
 * public function rejects an absent or invalid date, builds a key from form, locale and zone,
 * fetches or makes the formatter for it, and formats the instant. The zone is fixed into the
 * formatter when it is made, which is why it belongs to the key.
 */
#include "core/values/DateText.h"

#include "core/values/IcuLocale.h"

#include <QHash>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace {

// Enough for every locale and zone a process meets; a runaway caller only refills it.
constexpr qsizetype kFormatCacheLimit = 64;

// Script and territory matter (sr-Cyrl and sr-Latn write months differently).
QString key(const QString &form, const QLocale &locale, const QTimeZone &zone)
{
    // An invalid zone shares the key of UTC.
    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    return form + u'|' + QString::number(locale.language()) + u'-'
        + QString::number(locale.script()) + u'-' + QString::number(locale.territory()) + u' '
        + QString::fromLatin1(zoneID);
}

// The cached formatter of one form, or null when ICU can't make it. ICU formatters keep a
// calendar they change while formatting, so each thread has its own.
template<class Make>
const icu::DateFormat *formatter(const QString &key, const QTimeZone &zone, Make make)
{
    // As a static inside a template, the cache exists once per thread and per type of `make`:
    // styled dates and skeletons fill separate caches, each with its own limit.
    thread_local QHash<QString, std::shared_ptr<icu::DateFormat>> cache;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        if (cache.size() >= kFormatCacheLimit)
            cache.clear();
        std::shared_ptr<icu::DateFormat> format(make());
        // adoptTimeZone takes ownership of the zone, hence the release().
        if (format)
            format->adoptTimeZone(IcuLocale::timeZone(zone).release());
        // A null result is stored too, so a form ICU can't make is not tried again on each call.
        it = cache.insert(key, std::move(format));
    }
    // The cache keeps ownership, and a later miss may clear it, so callers use the pointer at once
    // and don't hold on to it.
    return it->get();
}

QString format(const icu::DateFormat *format, const std::optional<QDateTime> &date)
{
    if (!format || !date || !date->isValid())
        return {};
    icu::UnicodeString text;
    // Both sides count milliseconds since the Unix epoch. The date's own zone has no effect: the
    // formatter's zone decides which day is shown.
    format->format(static_cast<UDate>(date->toMSecsSinceEpoch()), text);
    return IcuLocale::toQString(text);
}

QString styled(icu::DateFormat::EStyle style, const char *form,
    const std::optional<QDateTime> &date, const QLocale &locale, const QTimeZone &zone)
{
    // Tested before the formatter is looked up, so an absent date never costs the loading of a
    // locale's patterns.
    if (!date || !date->isValid())
        return {};
    return format(formatter(key(QLatin1String(form), locale, zone), zone,
                      [&] {
                          return icu::DateFormat::createDateInstance(
                              style, IcuLocale::fromQLocale(locale));
                      }),
        date);
}

} // namespace

namespace DateText {

QString longDate(const std::optional<QDateTime> &date, const QLocale &locale, const QTimeZone &zone)
{
    return styled(icu::DateFormat::kLong, "long", date, locale, zone);
}

QString abbreviatedDate(
    const std::optional<QDateTime> &date, const QLocale &locale, const QTimeZone &zone)
{
    return styled(icu::DateFormat::kMedium, "medium", date, locale, zone);
}

QString skeleton(const std::optional<QDateTime> &date, const char *skeleton, const QLocale &locale,
    const QTimeZone &zone)
{
    if (!date || !date->isValid())
        return {};
    const icu::DateFormat *made
        = formatter(key(QStringLiteral("skeleton ") + QLatin1String(skeleton), locale, zone), zone,
            [&]() -> icu::DateFormat * {
                const icu::Locale icu = IcuLocale::fromQLocale(locale);
                UErrorCode status = U_ZERO_ERROR;
                const std::unique_ptr<icu::DateTimePatternGenerator> generator(
                    icu::DateTimePatternGenerator::createInstance(icu, status));
                if (U_FAILURE(status))
                    return nullptr;
                const icu::UnicodeString pattern
                    = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
                if (U_FAILURE(status))
                    return nullptr;
                auto result = std::make_unique<icu::SimpleDateFormat>(pattern, icu, status);
                // On failure the unique_ptr still owns the formatter and deletes it.
                return U_SUCCESS(status) ? result.release() : nullptr;
            });
    return format(made, date);
}

} // namespace DateText
