/*
 * Carries one table cell as a kind plus the fields which that kind uses. Each factory fills those
 * and leaves the others empty or zero, so comparing and hashing can simply go through all fields.
 * Nothing is checked or formatted here.
 */
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

// One typed cell of a table handed to CSVWriter, which formats it for the chosen format.
struct CSVValue
{
    enum class Kind : uint8_t { text, money, number, date, percent };

    Kind kind = Kind::text;
    QString string;
    // Minor units (money), the number itself, or basis points (percent).
    int64_t integer = 0;
    // Set by money() alone; the writer takes the number of fraction digits from it.
    QString currencyCode;
    std::optional<QDateTime> dateTime;

    [[nodiscard]] static CSVValue text(const QString &text)
    {
        return CSVValue {Kind::text, text, 0, {}, {}};
    }
    [[nodiscard]] static CSVValue money(int64_t minorUnits, const QString &currencyCode)
    {
        return CSVValue {Kind::money, {}, minorUnits, currencyCode, {}};
    }
    [[nodiscard]] static CSVValue number(int64_t value)
    {
        return CSVValue {Kind::number, {}, value, {}, {}};
    }
    [[nodiscard]] static CSVValue date(const std::optional<QDateTime> &date)
    {
        return CSVValue {Kind::date, {}, 0, {}, date};
    }
    [[nodiscard]] static CSVValue percent(int32_t basisPoints)
    {
        return CSVValue {Kind::percent, {}, basisPoints, {}, {}};
    }

    bool operator==(const CSVValue &) const = default;
};

[[nodiscard]] inline size_t qHash(const CSVValue &value, size_t seed = 0) noexcept
{
    // A missing date hashes like a null QDateTime. The two still compare unequal, which a hash
    // allows.
    return qHashMulti(seed, static_cast<int>(value.kind), value.string, value.integer,
        value.currencyCode, value.dateTime.value_or(QDateTime()));
}
