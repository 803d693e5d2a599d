#pragma once

#include <QString>
#include <QStringView>

// The search rule of the client and catalog lists.
namespace SearchText {

// Whether every whitespace-separated word of `search` occurs somewhere in `text`, ignoring
// case and diacritics (the same folding as the store's `contains`, independent of any
// locale). A search without words matches everything.
[[nodiscard]] bool matchesEveryWord(QStringView search, const QString &text);

} // namespace SearchText
