#pragma once

#include <QString>
#include <QStringView>

// The two trimming sets of the value parsers; they are not interchangeable.
namespace TextTrim {

// Unicode space separators and U+0009 at both ends; line breaks stay.
[[nodiscard]] QString spacesAndTabs(QStringView text);
// The same part of `text` without a copy, for checks that keep nothing.
[[nodiscard]] QStringView spacesAndTabsView(QStringView text);

// Unicode separators (spaces, line and paragraph separators), U+0009 to U+000D and
// U+0085 at both ends.
[[nodiscard]] QString whiteSpaceAndLineBreaks(QStringView text);

} // namespace TextTrim
