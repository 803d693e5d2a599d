/*
 * Turns a symbol name into an icon through one fixed table: the matching row's theme names and
 * bundled drawing go to Icons::themedOrBundled, and a name without a row gives a null QIcon.
 */
#include "ui/views/sync/SyncSymbols.h"

#include "ui/views/widgets/Icons.h"

namespace SyncSymbols {

QIcon icon(const QString &systemImage)
{
    struct Names
    {
        QStringView symbol;
        QStringList theme;
        QString bundled;
    };
    // Static, so the strings are built once, on the first call. A row with an empty theme list
    // names nothing but its bundled drawing.
    static const Names table[] = {
        {u"checkmark.icloud", {QStringLiteral("state-ok"), QStringLiteral("emblem-default")},
            QStringLiteral("cloud-checkmark")},
        {u"exclamationmark.icloud",
            {QStringLiteral("state-error"), QStringLiteral("dialog-warning")},
            QStringLiteral("cloud-exclamationmark")},
        {u"icloud", {QStringLiteral("state-pause")}, QStringLiteral("cloud")},
        {u"icloud.slash", {QStringLiteral("state-offline"), QStringLiteral("network-offline")},
            QStringLiteral("cloud-slash")},
        {u"arrow.triangle.2.circlepath.icloud",
            {QStringLiteral("state-sync"), QStringLiteral("emblem-synchronizing")},
            QStringLiteral("cloud-arrows")},
        {u"arrow.triangle.merge", {}, QStringLiteral("arrow-merge")},
        {u"number", {}, QStringLiteral("number")},
        {u"externaldrive", {QStringLiteral("drive-harddisk")}, QStringLiteral("externaldrive")},
    };
    // Names match whole and case-sensitively: "icloud" doesn't catch "icloud.slash", so the order
    // of the rows doesn't matter.
    for (const Names &names : table) {
        if (names.symbol == systemImage)
            return Icons::themedOrBundled(names.theme, names.bundled);
    }
    return {};
}

} // namespace SyncSymbols
