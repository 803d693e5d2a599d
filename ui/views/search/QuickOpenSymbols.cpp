/*
 * Turns a symbol name into an icon in two steps: a fixed table of names is tried first, then the
 * symbols of the sidebar's sections. A name in the table goes to Icons with its theme names and
 * its bundled drawing; a name that belongs to a section gets that section's own icon. A name found
 * in neither yields a null QIcon, which draws nothing.
 */
#include "ui/views/search/QuickOpenSymbols.h"

#include "ui/models/navigation/SidebarSection.h"
#include "ui/views/main/SectionIcon.h"
#include "ui/views/widgets/Icons.h"

#include <QHash>
#include <QStringList>

namespace {

struct Names
{
    // Empty for "building.2", which names a bundled drawing only.
    QStringList theme;
    QString bundled;
};

const QHash<QString, Names> &symbolNames()
{
    // Built on the first call and kept from then on, so the returned reference stays valid and
    // constFind() and cend() in quickOpenSymbol work on the same hash.
    static const QHash<QString, Names> names {
        {QStringLiteral("doc.text"),
            {{QStringLiteral("x-office-document"), QStringLiteral("text-x-generic")},
                QStringLiteral("invoices")}},
        {QStringLiteral("doc.richtext"), {{QStringLiteral("text-richtext")}, QStringLiteral("doc-richtext")}},
        {QStringLiteral("arrow.uturn.backward.circle"),
            {{QStringLiteral("edit-undo")}, QStringLiteral("arrow-uturn-backward-circle")}},
        {QStringLiteral("repeat"),
            {{QStringLiteral("media-playlist-repeat"), QStringLiteral("view-refresh")},
                QStringLiteral("recurring")}},
        {QStringLiteral("person"),
            {{QStringLiteral("avatar-default"), QStringLiteral("user-identity")}, QStringLiteral("person")}},
        {QStringLiteral("building.2"), {{}, QStringLiteral("building")}},
        {QStringLiteral("shippingbox"), {{QStringLiteral("package-x-generic")}, QStringLiteral("shippingbox")}},
        {QStringLiteral("folder"), {{QStringLiteral("folder")}, QStringLiteral("folder")}},
        {QStringLiteral("timer"),
            {{QStringLiteral("chronometer"), QStringLiteral("appointment-soon")}, QStringLiteral("timer")}},
        {QStringLiteral("gearshape"),
            {{QStringLiteral("preferences-system"), QStringLiteral("configure")}, QStringLiteral("gearshape")}},
        {QStringLiteral("person.badge.plus"),
            {{QStringLiteral("contact-new"), QStringLiteral("list-add-user")},
                QStringLiteral("person-badge-plus")}},
        {QStringLiteral("magnifyingglass"),
            {{QStringLiteral("edit-find"), QStringLiteral("system-search")}, QStringLiteral("find")}},
    };
    return names;
}

} // namespace

QIcon quickOpenSymbol(const QString &systemImage)
{
    const auto found = symbolNames().constFind(systemImage);
    if (found != symbolNames().cend())
        return Icons::themedOrBundled(found->theme, found->bundled);
    for (const SidebarSection section : allSidebarSections) {
        // The leading :: reaches the free function, which the parameter of the same name hides
        // here.
        if (systemImage == ::systemImage(section))
            return sectionIcon(section);
    }
    return {};
}
