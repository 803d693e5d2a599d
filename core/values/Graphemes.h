#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// User-perceived characters: limits and parsers count these, so a brace carrying a combining
// mark is not a brace and a CRLF is one line break.
namespace Graphemes {

[[nodiscard]] QStringList split(QStringView text);

// The first `count` characters (all of a shorter text, none for a count of 0 or less).
[[nodiscard]] QString left(QStringView text, qsizetype count);

// Whether any scalar of the text is a control or format character (Cc, Cf).
[[nodiscard]] bool containsControlOrFormat(QStringView text);

} // namespace Graphemes
