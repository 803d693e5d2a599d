#pragma once

#include "core/values/Countries.h"
#include "core/values/Currencies.h"

#include <QList>

// The countries and currencies that pickers list, made once per process on first use in the
// user's locale of that moment; a later change of locale does not rebuild them.
class Choices
{
public:
    Choices() = delete;

    [[nodiscard]] static const QList<Country> &countries();
    [[nodiscard]] static const QList<Currency> &currencies();
};
