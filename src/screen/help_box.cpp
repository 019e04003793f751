/*
 * Builds the framed help text once and shows it over the current screen until a key press arrives.
 * The box is drawn straight into the screen's cells, so the old cells are saved first and the
 * covered rectangle is put back afterwards. The colours and the cursor are not put back.
 */
#include "screen/help_box.h"

#include <string_view>

#include "screen/box.h"
#include "screen/text_screen.h"

namespace pagorin {
namespace {

constexpr std::size_t kInner = kHelpWidth - 2;

std::string row(std::string_view text) { return boxed_row(text, kInner); }

std::string centred_row(std::string_view text) { return boxed_row(centred(text, kInner), kInner); }

std::array<std::string, kHelpRows> make_rows() {
  return {
      box_top(kInner),
      centred_row("OLM READER 1.1"),
      centred_row("Written by the OLM Viewer developers"),
      row(""),
      row("    Free for anyone to use, for any purpose (the MIT licence)."),
      row("    The source is sent on request: olm-viewer@example.org"),
      row(""),
      row("    Controls: Cursor Up/Down -- Move 1 line Up/Down"),
      row("              Cursor Left/Right -- Move 1 column Left/Right"),
      row("              Home/End -- Goto column 1/Move 80 columns Right"),
      row("              PgUp/PgDn -- Move Up a page/Down a page"),
      row(""),
      box_bottom(kInner),
  };
}

}  // namespace

const std::array<std::string, kHelpRows>& help_box_rows() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::array<std::string, kHelpRows> rows = make_rows();
  return rows;
}

void show_help_box(TextScreen& screen) {
  // A copy, taken before the first write: drawing changes the screen's own cells.
  const CellGrid under = screen.cells();
  screen.set_colors(kBlack, kLightGrey);
  for (int i = 0; i < kHelpRows; ++i) {
    screen.move_to(kHelpTop + i, kHelpLeft);
    screen.write_line(help_box_rows()[i]);
  }
  screen.wait_key();
  // Both corners are inclusive: 7 + 13 - 1 = 19 and 8 + 68 - 1 = 75.
  screen.restore_cells(under, kHelpTop, kHelpLeft, kHelpTop + kHelpRows - 1,
                       kHelpLeft + kHelpWidth - 1);
}

}  // namespace pagorin
