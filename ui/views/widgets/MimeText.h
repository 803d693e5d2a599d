#pragma once

#include <QString>

class QMimeData;

// The plain text of a paste or a drop, in whichever plain-text form it comes. Qt reads only
// "text/plain" and "text/plain;charset=utf-8" (and tells only the first apart as text), while
// other programs offer one form of several: "text/plain;charset=utf-8" alone, or another
// character set.
namespace MimeText {

// What Qt reads as the data's text when there is any; else the first "text/plain" form, with
// any letter case and parameters, in a character set Qt decodes. Empty when there is none.
[[nodiscard]] QString plain(const QMimeData &data);
// Whether `data` offers plain text in a form plain() reads, by its formats alone: a drag
// passing over a field asks at every move, and reading another program's data is a round trip.
[[nodiscard]] bool offersPlain(const QMimeData &data);

} // namespace MimeText
