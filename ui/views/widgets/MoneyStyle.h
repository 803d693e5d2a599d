#pragma once

#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

class JSON;

// Between an amount in minor units and the text of a money field: the editing text of Money
// in the style's locale, read back with Money's own typed-number rules.
class MoneyStyle
{
public:
    // Reads a money field's text; throws FormattingError for text Money does not accept.
    class Strategy
    {
    public:
        Strategy(QString currencyCode, QLocale locale);

        [[nodiscard]] const QString &currencyCode() const { return m_currencyCode; }
        [[nodiscard]] const QLocale &locale() const { return m_locale; }

        [[nodiscard]] int64_t parse(QStringView text) const;

        // {"currencyCode": text, "locale": BCP 47 name}; decoding needs both.
        [[nodiscard]] JSON toJSON() const;
        [[nodiscard]] static std::optional<Strategy> fromJSON(const JSON &json);

        bool operator==(const Strategy &other) const = default;

    private:
        QString m_currencyCode;
        QLocale m_locale;
    };

    // The code may be in any case; it is compared as given.
    explicit MoneyStyle(QString currencyCode, QLocale locale = QLocale());

    [[nodiscard]] const QString &currencyCode() const { return m_currencyCode; }
    [[nodiscard]] const QLocale &locale() const { return m_locale; }

    [[nodiscard]] QString format(int64_t minorUnits) const;
    [[nodiscard]] Strategy parseStrategy() const;

    [[nodiscard]] JSON toJSON() const;
    [[nodiscard]] static std::optional<MoneyStyle> fromJSON(const JSON &json);

    bool operator==(const MoneyStyle &other) const = default;

private:
    QString m_currencyCode;
    QLocale m_locale;
};

[[nodiscard]] size_t qHash(const MoneyStyle &style, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const MoneyStyle::Strategy &strategy, size_t seed = 0) noexcept;
