/*
 * Reads a percentage field's text into basis points and writes it back, leaving the rules to
 * Percent; with no settings to store, both toJSON() methods return an empty object.
 */
#include "ui/views/widgets/PercentStyle.h"

#include "ui/views/widgets/FormattingError.h"

#include "core/values/JSON.h"
#include "core/values/Percent.h"

#include <QString>

#include <optional>

int32_t PercentStyle::Strategy::parse(QStringView text) const
{
    const std::optional<int32_t> basisPoints = Percent::basisPoints(text);
    // Tests for a missing value, not for zero, so a percentage of 0 is returned normally.
    if (!basisPoints)
        throw FormattingError();
    return *basisPoints;
}

QString PercentStyle::format(int32_t basisPoints) const
{
    return Percent::format(basisPoints);
}

JSON PercentStyle::Strategy::toJSON() const
{
    return JSON(JSON::Object {});
}

JSON PercentStyle::toJSON() const
{
    return JSON(JSON::Object {});
}
