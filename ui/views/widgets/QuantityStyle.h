#pragma once

#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

class JSON;

// Between a quantity in thousandths and the text of a quantity field: Quantity's text in the
// style's locale (at most three decimals), read back with Quantity's typed-number rules.
class QuantityStyle
{
public:
    // Reads a quantity field's text; throws FormattingError for text without a number or one
    // beyond 64 bits.
    class Strategy
    {
    public:
        explicit Strategy(QLocale locale);

        [[nodiscard]] const QLocale &locale() const { return m_locale; }

        [[nodiscard]] int64_t parse(QStringView text) const;

        // {"locale": BCP 47 name}.
        [[nodiscard]] JSON toJSON() const;
        [[nodiscard]] static std::optional<Strategy> fromJSON(const JSON &json);

        bool operator==(const Strategy &other) const = default;

    private:
        QLocale m_locale;
    };

    explicit QuantityStyle(QLocale locale = QLocale());

    [[nodiscard]] const QLocale &locale() const { return m_locale; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    [[nodiscard]] QString format(int64_t thousandths) const;
    [[nodiscard]] Strategy parseStrategy() const { return Strategy(m_locale); }

    [[nodiscard]] JSON toJSON() const;
    [[nodiscard]] static std::optional<QuantityStyle> fromJSON(const JSON &json);

    bool operator==(const QuantityStyle &other) const = default;

private:
    QLocale m_locale;
};

[[nodiscard]] size_t qHash(const QuantityStyle &style, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const QuantityStyle::Strategy &strategy, size_t seed = 0) noexcept;
