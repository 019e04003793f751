// The view: the top bar on row 1 and the text rows below it.
//
// draw_viewer_screen writes row 1 (a full-width bar, the centred title, the position
// read-out and the exit hint) and one row for each line in use, from left_column on.
// It never clears: every cell it does not write keeps what was there.
#pragma once

#include <cstddef>

#include "model/page_window.h"
#include "model/viewer_state.h"

namespace pagorin {

class TextScreen;

constexpr int kMaxLeftColumn = 220;

// ViewerError 5 when the title is too long to centre (79 characters or more; the bar is
// drawn first) or when the text colours are ones the console refuses (row 1 is drawn
// first).
void draw_viewer_screen(const ViewerState& state, const PageWindow& window, TextScreen& screen);

// The column where a title of `length` characters starts: (80 - length) / 2 rounded to
// the nearest whole number, a half going to the even one. Below 1 for 79 or more.
int title_column(std::size_t length);

}  // namespace pagorin
