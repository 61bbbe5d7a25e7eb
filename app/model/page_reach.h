#pragma once
// How far content may lie beside a page, in page units (x from the page's
// left edge). The clamps of the pen, the hit tests, the page sizes, the ink
// clip and the text boxes' widths must all stop at the same edges, so they
// take them from here.

namespace plumwick::pageReach {

inline constexpr double pageWidth = 720;
// The room right of a PDF page when its margin is open.
inline constexpr double margin = 480;
inline constexpr double marginRight = pageWidth + margin;
// The room beside a page in the sheet layout, the same to each side: the sheet
// is one wide surface.
inline constexpr double sheet = 26350;
inline constexpr double sheetLeft = -sheet;
inline constexpr double sheetRight = pageWidth + sheet;

}  // namespace plumwick::pageReach
