// ferrow-explain: the colours of the picture and of the page, in one place;
// the page receives its own in its data. The marks' colours are Okabe and
// Ito's, which colour-blind readers tell apart, and all text is black or
// dark grey on white.
#pragma once

namespace ferrow::explain::palette {

inline constexpr const char* deciding = "#cc79a7";  // reddish purple: the deciding cell
inline constexpr const char* witness = "#d55e00";   // vermillion: a record of the witness
inline constexpr const char* outline = "#0072b2";   // blue: a cell of the witness, outlined
inline constexpr const char* forced = "#e69f00";    // orange: a forced end, ringed
inline constexpr const char* inner = "#bbe1f6";     // sky blue, lightened: an inner cell
inline constexpr const char* plain = "#555555";     // dark grey: every other record
inline constexpr const char* picked = "#009e73";    // bluish green, no other mark's: the record picked or the cell found on the page
inline constexpr const char* ground = "white";      // under the grid, and under a label
inline constexpr const char* off_grid = "#e8e8e8";  // the page beyond the grid's edge
inline constexpr const char* ink = "#000000";       // text, and the edge of the page's deciding mark
inline constexpr const char* grey_ink = "#333333";  // the picture's subtitle and its rows and columns
// The grid's lines: the picture's, and the page's, a little lighter.
inline constexpr const char* picture_grid = "#c8c8c8";
inline constexpr const char* page_grid = "#d0d0d0";

// The colours the page draws with, by the names its script and style know
// them by.
struct named {
    const char* name;
    const char* value;
};
inline constexpr named page[] = {{"plain", plain},       {"inner", inner},     {"witness", witness},
                                 {"deciding", deciding}, {"outline", outline}, {"forced", forced},
                                 {"picked", picked},     {"grid", page_grid},  {"off-grid", off_grid},
                                 {"ground", ground},     {"ink", ink}};

}  // namespace ferrow::explain::palette
