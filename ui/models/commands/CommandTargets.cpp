#include "ui/models/commands/CommandTargets.h"

SidebarSection CommandTargets::section(Kind kind)
{
    switch (kind) {
    case Kind::invoice:
    case Kind::creditNote:
        return SidebarSection::invoices;
    case Kind::quote:
        return SidebarSection::quotes;
    case Kind::recurring:
        return SidebarSection::recurring;
    }
    return SidebarSection::invoices;
}
