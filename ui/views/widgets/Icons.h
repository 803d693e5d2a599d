#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// Icons come from the desktop's icon theme where it has a fitting one, so the app looks at
// home; otherwise from the few symbols bundled with the app, so nothing is ever blank.
namespace Icons {

// The first of `themeNames` the theme has, else the bundled symbol `bundledName`
// ("find", "lock", a sidebar section's name).
[[nodiscard]] QIcon themedOrBundled(const QStringList &themeNames, const QString &bundledName);

// The bundled symbol alone; null for a name that isn't bundled.
[[nodiscard]] QIcon bundled(const QString &name);

} // namespace Icons
