#pragma once

#include <QIcon>
#include <QString>

// The icon of a Quick Open symbol name ("doc.text", a section's symbol): the theme's where
// it has one, else a bundled drawing.
[[nodiscard]] QIcon quickOpenSymbol(const QString &systemImage);
