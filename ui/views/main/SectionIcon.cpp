/*
 * Picks a section's icon by handing the shared icon lookup its theme names, in order of
 * preference, and its raw value as the bundled icon's name.
 */
#include "ui/views/main/SectionIcon.h"

#include "ui/views/widgets/Icons.h"

#include <QStringList>

namespace {

// Theme names for each section, most fitting first; freedesktop names lead, then names that
// common themes add.
QStringList themeNames(SidebarSection section)
{
    switch (section) {
    case SidebarSection::overview:
        return {QStringLiteral("view-statistics"), QStringLiteral("x-office-spreadsheet")};
    case SidebarSection::invoices:
        return {QStringLiteral("x-office-document"), QStringLiteral("text-x-generic")};
    case SidebarSection::quotes:
        // The second name is also the first choice for invoices, so a theme without text-richtext
        // can give both sections the same icon.
        return {QStringLiteral("text-richtext"), QStringLiteral("x-office-document")};
    case SidebarSection::recurring:
        return {QStringLiteral("view-refresh"), QStringLiteral("media-playlist-repeat")};
    case SidebarSection::clients:
        return {QStringLiteral("system-users"), QStringLiteral("avatar-default")};
    case SidebarSection::catalog:
        return {QStringLiteral("package-x-generic")};
    case SidebarSection::time:
        return {QStringLiteral("appointment-soon"), QStringLiteral("alarm")};
    case SidebarSection::reports:
        return {QStringLiteral("office-chart-pie"), QStringLiteral("x-office-presentation")};
    }
    // Reached only by a value outside the cases above; the lookup then gets no theme names, just
    // the bundled one.
    return {};
}

} // namespace

QIcon sectionIcon(SidebarSection section)
{
    return Icons::themedOrBundled(themeNames(section), rawValue(section));
}
