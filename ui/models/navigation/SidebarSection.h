#pragma once

#include <QChar>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The main window's sections: sidebar rows, detail screens, Go-menu entries and Quick Open
// targets. The raw value is stored in settings, so it never changes.
enum class SidebarSection : uint8_t {
    overview,
    invoices,
    quotes,
    recurring,
    clients,
    catalog,
    time,
    reports
};

// Every section, in sidebar and Go-menu order.
inline constexpr std::array<SidebarSection, 8> allSidebarSections {
    SidebarSection::overview,
    SidebarSection::invoices,
    SidebarSection::quotes,
    SidebarSection::recurring,
    SidebarSection::clients,
    SidebarSection::catalog,
    SidebarSection::time,
    SidebarSection::reports,
};

// The section whose raw value is exactly `rawValue` (case and spelling), or nothing.
[[nodiscard]] std::optional<SidebarSection> sidebarSectionFromRawValue(QStringView rawValue);

// The stored id ("overview"); also the section's id.
[[nodiscard]] QString rawValue(SidebarSection section);

[[nodiscard]] QString title(SidebarSection section);

// The symbol name of the section's icon ("chart.bar.xaxis"); views map it to a bundled icon.
[[nodiscard]] QString systemImage(SidebarSection section);

[[nodiscard]] QString placeholderMessage(SidebarSection section);

// The digit of the section's Go-menu shortcut: its position in allSidebarSections plus one.
[[nodiscard]] QChar shortcutKey(SidebarSection section);

[[nodiscard]] inline size_t qHash(SidebarSection section, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<uint8_t>(section), seed);
}
