/*
 * Paints the viewer's frame into a TextScreen, row 1 in layers: the bar first, then the title,
 * read-out and hint over it, each placed by its own move_to. The text rows follow in the state's
 * colours.
 */
#include "screen/viewer_screen.h"

#include <cmath>
#include <string>

#include "model/page_window.h"
#include "model/viewer_state.h"
#include "screen/cp437.h"
#include "screen/text_screen.h"

namespace pagorin {
namespace {

constexpr int kExitHintColumn = 70;
constexpr std::string_view kExitHint = "ESC - EXIT";

}  // namespace

int title_column(std::size_t length) {
  // Computed in double because length is unsigned: 81 must give -0.5 here, not wrap around. The 0
  // returned for a column below 1 makes move_to raise the error.
  const double column = (static_cast<double>(kScreenColumns) - static_cast<double>(length)) / 2;
  const double rounded = std::nearbyint(column);
  // A title long enough to push the column out of int range is refused like any other
  // column below 1.
  return rounded < 1 ? 0 : static_cast<int>(rounded);
}

void draw_viewer_screen(const ViewerState& state, const PageWindow& window, TextScreen& screen) {
  screen.move_to(1, 1);
  screen.set_colors(kLightGrey, kBlack);
  screen.write_line(std::string(kScreenColumns, glyph::kFullBlock));

  screen.set_colors(kBlue, kLightGrey);
  screen.move_to(1, title_column(state.title.size()));
  screen.write_line(state.title);

  screen.set_colors(kBlack, kLightGrey);
  screen.move_to(1, 1);
  if (!state.hide_status) {
    screen.write_text("Line");
    screen.write_number(state.top_line);
    screen.write_text("of ");
    screen.write_number(state.line_count);
    screen.write_text(" Pos ");
    screen.write_number_line(state.left_column);
  }
  screen.move_to(1, kExitHintColumn);
  if (!state.hide_status) screen.write_line(kExitHint);

  screen.set_colors(state.text_fg, state.text_bg);
  const int rows = state.page_rows;
  for (int i = 1; i <= rows; ++i) {
    screen.move_to(i + 1, 1);
    // With left_column 220 this starts at offset 219; substr throws std::out_of_range if the slot
    // is shorter than that. At most 80 plain glyphs from column 1 end pending, so row 25 does not
    // scroll.
    screen.write_text(window.slot_text(i).substr(state.left_column - 1, kScreenColumns));
  }
}

}  // namespace pagorin
