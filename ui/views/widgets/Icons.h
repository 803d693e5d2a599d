#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

// Icons come from the desktop's icon theme where it has a fitting one, so the app looks at
// home; otherwise from the few symbols bundled with the app, so nothing is ever blank.
namespace Icons {

// The first of `themeNames` the theme has, else the bundled symbol `bundledName`
// ("find", "lock", a sidebar section's name).
[[nodiscard]] QIcon themedOrBundled(const QStringList &themeNames, const QString &bundledName);

// The warning symbol of failure panels: the theme's, else the widget style's.
[[nodiscard]] QIcon warning(const QWidget &widget);

// The bundled symbol alone; null for a name that isn't bundled.
[[nodiscard]] QIcon bundled(const QString &name);

} // namespace Icons
