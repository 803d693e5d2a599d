#pragma once

#include "ui/models/navigation/SidebarSection.h"

#include <QIcon>

// The icon of a section: the icon theme's closest match to the section's symbol, or the
// bundled one where the theme has none.
[[nodiscard]] QIcon sectionIcon(SidebarSection section);
