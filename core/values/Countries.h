#pragma once

#include <QHashFunctions>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// A country as pickers show it: its upper-case two-letter region code (also its id) and its
// name in the locale the list was made for.
struct Country
{
    QString code;
    QString name;

    bool operator==(const Country &) const = default;
};

[[nodiscard]] inline size_t qHash(const Country &country, size_t seed = 0) noexcept
{
    return qHashMulti(seed, country.code, country.name);
}

// The region codes the system accepts: the platform's two-letter ISO regions without the
// groupings and placeholders ("EU", "EZ", "UN", "QO", "ZZ"). Pure, safe on any thread.
class Countries
{
public:
    Countries() = delete;

    // Whether the upper-case form of `code` is a known region; never consults a locale.
    [[nodiscard]] static bool isKnown(QStringView code);

    // The name of a known region in `locale`; nothing for unknown codes or when the locale
    // has no name.
    [[nodiscard]] static std::optional<QString> name(QStringView code, const QLocale &locale);

    // Every known country that has a name in `locale`, sorted by name with the localized
    // standard comparison of `sortLocale` (the user's locale unless a caller pins it).
    [[nodiscard]] static QList<Country> all(
        const QLocale &locale, const QLocale &sortLocale = QLocale());
};
