#pragma once

// The fixed column widths, in pixels, that the line headings and every line row share so that
// each column lines up under its heading. The title column takes the remaining width.
namespace LineLayout {

inline constexpr int handle = 16;
inline constexpr int quantity = 64;
inline constexpr int unit = 110;
inline constexpr int price = 104;
inline constexpr int tax = 76;
inline constexpr int amount = 104;
inline constexpr int menu = 26;
// Between two columns.
inline constexpr int spacing = 8;
// How far a sub-line's title and description sit in from a top-level line's.
inline constexpr int subLineIndent = 22;

} // namespace LineLayout
