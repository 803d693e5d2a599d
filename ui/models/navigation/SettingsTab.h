#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The settings window's tabs. The raw value is stored in settings, so it never changes; `icloud`
// keeps its stored id although the tab is shown as the sync tab.
enum class SettingsTab : uint8_t {
    general,
    business,
    payments,
    taxes,
    numbering,
    units,
    texts,
    projects,
    templates,
    email,
    icloud,
    backups,
    assistants
};

// Every tab, in toolbar order.
inline constexpr std::array<SettingsTab, 13> allSettingsTabs {
    SettingsTab::general,
    SettingsTab::business,
    SettingsTab::payments,
    SettingsTab::taxes,
    SettingsTab::numbering,
    SettingsTab::units,
    SettingsTab::texts,
    SettingsTab::projects,
    SettingsTab::templates,
    SettingsTab::email,
    SettingsTab::icloud,
    SettingsTab::backups,
    SettingsTab::assistants,
};

// The tab whose raw value is exactly `rawValue` (case and spelling), or nothing.
[[nodiscard]] std::optional<SettingsTab> settingsTabFromRawValue(QStringView rawValue);

// The stored id: the case name ("general").
[[nodiscard]] QString rawValue(SettingsTab tab);

// The tab's label ("General"; the `icloud` tab reads "Sync").
[[nodiscard]] QString title(SettingsTab tab);

// The symbol name of the tab's icon ("gearshape"); views map it to an icon.
[[nodiscard]] QString systemImage(SettingsTab tab);

[[nodiscard]] inline size_t qHash(SettingsTab tab, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<uint8_t>(tab), seed);
}
