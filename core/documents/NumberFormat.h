#pragma once

#include "core/documents/NumberFormatError.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

class DayCalendar;

// A parsed number pattern such as "INV-{yyyy}-{###,y}": literal text, date placeholders, the
// client's number and exactly one counter. It renders numbers and names the counter sequence
// a number counts in. Touches no store.
class NumberFormat
{
public:
    // When a counter starts again; the raw value is one character.
    enum class Reset : uint8_t { never, year, quarter, month, day, client };

    struct Counter
    {
        int digits = 1;
        Reset reset = Reset::never;

        bool operator==(const Counter &) const = default;
    };

    class Token
    {
    public:
        enum class Kind : uint8_t { literal, year4, year2, month, day, quarter, client, counter };

        [[nodiscard]] static Token literal(const QString &text)
        {
            return Token(Kind::literal, text);
        }
        [[nodiscard]] static Token year4() { return Token(Kind::year4); }
        [[nodiscard]] static Token year2() { return Token(Kind::year2); }
        [[nodiscard]] static Token month() { return Token(Kind::month); }
        [[nodiscard]] static Token day() { return Token(Kind::day); }
        [[nodiscard]] static Token quarter() { return Token(Kind::quarter); }
        [[nodiscard]] static Token client() { return Token(Kind::client); }
        [[nodiscard]] static Token counter(int digits, Reset reset)
        {
            return Token(Kind::counter, Counter {digits, reset});
        }

        [[nodiscard]] Kind kind() const { return m_kind; }
        // The text of a literal; empty for the other kinds.
        [[nodiscard]] const QString &text() const { return m_text; }
        // The digits and reset of a counter; the defaults for the other kinds.
        [[nodiscard]] const Counter &counterValue() const { return m_counter; }

        bool operator==(const Token &) const = default;

    private:
        explicit Token(Kind kind)
            : m_kind(kind)
        { }
        Token(Kind kind, QString text)
            : m_kind(kind)
            , m_text(std::move(text))
        { }
        Token(Kind kind, Counter counter)
            : m_kind(kind)
            , m_counter(counter)
        { }

        Kind m_kind;
        QString m_text;
        Counter m_counter;
    };

    // In user-perceived characters.
    static constexpr int maxLength = 64;

    // Throws NumberFormatError. `allowsClient` is false for client numbers, which may use
    // neither {client} nor a per-client counter.
    NumberFormat(const QString &pattern, bool allowsClient);

    // Exactly as given, surrounding spaces included.
    [[nodiscard]] const QString &pattern() const { return m_pattern; }
    [[nodiscard]] const QList<Token> &tokens() const { return m_tokens; }
    // The pattern's one counter.
    [[nodiscard]] Counter counter() const;
    // Whether the pattern shows the client's number or counts per client.
    [[nodiscard]] bool usesClient() const;

    // The sequence a number of this kind ("invoice", "quote", "creditNote", "client"), day
    // and client counts in, such as "invoice|y2025". A null `clientID` means no client.
    // Throws NumberingError (missingClient for a per-client counter without a client).
    [[nodiscard]] QString sequenceKey(const QString &kind, const QDateTime &date,
        const QUuid &clientID, const DayCalendar &calendar) const;

    // The number for a counter value; the date is cut into a day in `calendar`. Throws
    // NumberingError (missingClientNumber when {client} has an empty number to show).
    [[nodiscard]] QString render(int64_t counter, const QDateTime &date,
        const QString &clientNumber, const DayCalendar &calendar) const;
    // The same for the day already cut in `calendar`: numbering many at one date cuts it once.
    [[nodiscard]] QString render(int64_t counter, QDate day, const QString &clientNumber,
        const DayCalendar &calendar) const;

    bool operator==(const NumberFormat &) const = default;

private:
    QString m_pattern;
    QList<Token> m_tokens;
};

[[nodiscard]] QChar rawValue(NumberFormat::Reset reset);

[[nodiscard]] size_t qHash(const NumberFormat::Counter &counter, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const NumberFormat::Token &token, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const NumberFormat &format, size_t seed = 0) noexcept;
