#pragma once

#include <QHashFunctions>
#include <QStringView>

#include <cstdint>

class JSON;

// Between basis points and the text of a percentage field (Percent's text, the same in
// every locale). Holds nothing, so every instance equals every other.
class PercentStyle
{
public:
    // Reads a percentage field's text; throws FormattingError for text Percent does not accept.
    class Strategy
    {
    public:
        [[nodiscard]] int32_t parse(QStringView text) const;

        // An empty object; decoding reads nothing.
        [[nodiscard]] JSON toJSON() const;
        [[nodiscard]] static Strategy fromJSON(const JSON &) { return {}; }

        bool operator==(const Strategy &) const = default;
    };

    [[nodiscard]] QString format(int32_t basisPoints) const;
    [[nodiscard]] Strategy parseStrategy() const { return {}; }

    [[nodiscard]] JSON toJSON() const;
    [[nodiscard]] static PercentStyle fromJSON(const JSON &) { return {}; }

    bool operator==(const PercentStyle &) const = default;
};

[[nodiscard]] inline size_t qHash(const PercentStyle &, size_t seed = 0) noexcept
{
    return seed;
}
