#include "ui/models/navigation/SettingsTab.h"

namespace {

// Indexed by the enumeration's value.
constexpr std::array<QStringView, 13> kRawValues {
    u"general",
    u"business",
    u"payments",
    u"taxes",
    u"numbering",
    u"units",
    u"texts",
    u"projects",
    u"templates",
    u"email",
    u"icloud",
    u"backups",
    u"assistants",
};

} // namespace

std::optional<SettingsTab> settingsTabFromRawValue(QStringView rawValue)
{
    for (SettingsTab tab : allSettingsTabs) {
        if (kRawValues[static_cast<size_t>(tab)] == rawValue)
            return tab;
    }
    return std::nullopt;
}

QString rawValue(SettingsTab tab)
{
    return kRawValues[static_cast<size_t>(tab)].toString();
}
