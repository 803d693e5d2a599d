#pragma once

#include <QColor>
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

// `icon` painted in `color` alone, keeping its shape's transparency: for monochrome symbols
// whose colour carries meaning (the blue of a note). Disabled, it is drawn faded.
[[nodiscard]] QIcon tinted(const QIcon &icon, const QColor &color);

// The symbols of buttons and menus, by what they show.
enum class Symbol {
    plus,
    minusCircle,
    catalog, // a box: items from the catalog
    timer,
    tag,
    fee, // a box with an arrow: a charge such as shipping
    dragHandle,
    more, // an ellipsis in a circle
    back, // a chevron to the left
    upDown, // a chevron up over one down: a chooser
    envelope,
    preview, // a page of text
    newDocument,
    info,
    play,
    pause,
    stop,
    filter,
    sparkles, // small four-pointed stars: made by an assistant
    importFile, // an arrow down into a tray
    inspector, // a window with a pane on its right
};
inline constexpr Symbol allSymbols[]
    = {Symbol::plus, Symbol::minusCircle, Symbol::catalog, Symbol::timer, Symbol::tag, Symbol::fee,
        Symbol::dragHandle, Symbol::more, Symbol::back, Symbol::upDown, Symbol::envelope,
        Symbol::preview, Symbol::newDocument, Symbol::info, Symbol::play, Symbol::pause,
        Symbol::stop, Symbol::filter, Symbol::sparkles, Symbol::importFile, Symbol::inspector};

// The theme's icon for the symbol where it has one, else the bundled drawing.
[[nodiscard]] QIcon symbol(Symbol symbol);
// The bundled drawing of the symbol.
[[nodiscard]] QString bundledName(Symbol symbol);

} // namespace Icons
