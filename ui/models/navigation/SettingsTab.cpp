/*
 * Maps settings tabs to their stored id, label and icon symbol through one constant table. The
 * getters index the table by enum value, while the reverse lookup walks allSettingsTabs and
 * compares ids. A new tab therefore needs an enumerator, a list entry and a table row, with the
 * rows in enum order.
 */
#include "ui/models/navigation/SettingsTab.h"

#include <QCoreApplication>

namespace {

struct TabInfo
{
    QStringView rawValue;
    // Source text, translated in title() at the time of the call.
    const char *title;
    QStringView systemImage;
};

// Indexed by the enumeration's value.
constexpr std::array<TabInfo, 13> kTabs {{
    {u"general", QT_TRANSLATE_NOOP("SettingsTab", "General"), u"gearshape"},
    {u"business", QT_TRANSLATE_NOOP("SettingsTab", "Business"), u"building.2"},
    {u"payments", QT_TRANSLATE_NOOP("SettingsTab", "Payments"), u"banknote"},
    {u"taxes", QT_TRANSLATE_NOOP("SettingsTab", "Taxes"), u"percent"},
    {u"numbering", QT_TRANSLATE_NOOP("SettingsTab", "Numbering"), u"number"},
    {u"units", QT_TRANSLATE_NOOP("SettingsTab", "Units"), u"ruler"},
    {u"texts", QT_TRANSLATE_NOOP("SettingsTab", "Texts"), u"text.alignleft"},
    {u"projects", QT_TRANSLATE_NOOP("SettingsTab", "Projects"), u"folder"},
    {u"templates", QT_TRANSLATE_NOOP("SettingsTab", "Templates"), u"doc.richtext"},
    {u"email", QT_TRANSLATE_NOOP("SettingsTab", "Email"), u"envelope"},
    // Synchronises through a folder here, so the tab is named after what it does.
    {u"icloud", QT_TRANSLATE_NOOP("SettingsTab", "Sync"), u"icloud"},
    {u"backups", QT_TRANSLATE_NOOP("SettingsTab", "Backups"), u"externaldrive"},
    {u"assistants", QT_TRANSLATE_NOOP("SettingsTab", "AI"), u"sparkles"},
}};

// There is no range check, so the tab must be a declared enumerator. For example, icloud has the
// value 10 and picks the eleventh row.
const TabInfo &info(SettingsTab tab)
{
    return kTabs[static_cast<size_t>(tab)];
}

} // namespace

std::optional<SettingsTab> settingsTabFromRawValue(QStringView rawValue)
{
    for (SettingsTab tab : allSettingsTabs) {
        if (info(tab).rawValue == rawValue)
            return tab;
    }
    return std::nullopt;
}

QString rawValue(SettingsTab tab)
{
    return info(tab).rawValue.toString();
}

QString title(SettingsTab tab)
{
    return QCoreApplication::translate("SettingsTab", info(tab).title);
}

QString systemImage(SettingsTab tab)
{
    return info(tab).systemImage.toString();
}
