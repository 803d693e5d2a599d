/*
 * Finds the late fee kind for a stored number and supplies the translated title of a kind.
 */
#include "core/model/LateFeeKind.h"

#include <QCoreApplication>

std::optional<LateFeeKind> lateFeeKindFromRawValue(int rawValue)
{
    for (LateFeeKind value : allLateFeeKinds) {
        // The parameter hides the function of the same name, so the `::` is needed to call it.
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}

QString title(LateFeeKind value)
{
    switch (value) {
    case LateFeeKind::none:
        return QCoreApplication::translate("LateFeeKind", "None");
    case LateFeeKind::fixed:
        return QCoreApplication::translate("LateFeeKind", "Fixed amount");
    case LateFeeKind::percentage:
        return QCoreApplication::translate("LateFeeKind", "Percentage of the amount due");
    }
    // Reached only by a value outside the cases above, such as one cast from an unlisted number.
    return {};
}
