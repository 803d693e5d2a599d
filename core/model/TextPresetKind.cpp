/*
 * Converts stored numbers to text preset kinds and names the kinds for display.
 */
#include "core/model/TextPresetKind.h"

#include <QCoreApplication>

std::optional<TextPresetKind> textPresetKindFromRawValue(int rawValue)
{
    // Tries the listed kinds, so a new kind must also join allTextPresetKinds or its stored number
    // reads as no value.
    for (TextPresetKind value : allTextPresetKinds) {
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}

QString title(TextPresetKind value)
{
    switch (value) {
    case TextPresetKind::intro:
        return QCoreApplication::translate("TextPresetKind", "Intro");
    case TextPresetKind::outro:
        return QCoreApplication::translate("TextPresetKind", "Closing");
    }
    return {};
}
