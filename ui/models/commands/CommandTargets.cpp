/*
 * Maps a document kind to the sidebar section that lists it; a value outside the handled cases
 * falls through to invoices.
 */
#include "ui/models/commands/CommandTargets.h"

SidebarSection CommandTargets::section(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::invoice:
    case DocumentKind::creditNote:
        return SidebarSection::invoices;
    case DocumentKind::quote:
        return SidebarSection::quotes;
    case DocumentKind::recurring:
        return SidebarSection::recurring;
    }
    return SidebarSection::invoices;
}

#include "moc_CommandTargets.cpp"
