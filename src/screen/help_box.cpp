#include "screen/help_box.h"

#include <string_view>

#include "screen/cp437.h"
#include "screen/text_screen.h"

namespace pagorin {
namespace {

constexpr int kInner = kHelpWidth - 2;
using namespace glyph;  // the frame pieces

std::string framed(std::string_view inner) {
  std::string row(1, kVertical);
  row += inner;
  row.append(static_cast<std::size_t>(kInner) - inner.size(), ' ');
  row += kVertical;
  return row;
}

std::string centred(std::string_view text) {
  const std::size_t left = (static_cast<std::size_t>(kInner) - text.size()) / 2;
  return std::string(left, ' ') + std::string(text);
}

std::array<std::string, kHelpRows> make_rows() {
  const std::string line(kInner, kHorizontal);
  return {
      kTopLeft + line + kTopRight,
      framed(centred("OLM READER 1.1")),
      framed(centred("Written by the OLM Viewer developers")),
      framed(""),
      framed("    Free for anyone to use, for any purpose; it may not be sold."),
      framed("    The source is sent on request: olm-viewer@example.org"),
      framed(""),
      framed("    Controls: Cursor Up/Down -- Move 1 line Up/Down"),
      framed("              Cursor Left/Right -- Move 1 column Left/Right"),
      framed("              Home/End -- Goto column 1/Move 80 columns Right"),
      framed("              PgUp/PgDn -- Move Up a page/Down a page"),
      framed(""),
      kBottomLeft + line + kBottomRight,
  };
}

}  // namespace

const std::array<std::string, kHelpRows>& help_box_rows() {
  static const std::array<std::string, kHelpRows> rows = make_rows();
  return rows;
}

void show_help_box(TextScreen& screen) {
  const CellGrid under = screen.cells();
  screen.set_colors(kBlack, kLightGrey);
  for (int i = 0; i < kHelpRows; ++i) {
    screen.move_to(kHelpTop + i, kHelpLeft);
    screen.write_line(help_box_rows()[i]);
  }
  screen.wait_key();
  screen.restore_cells(under, kHelpTop, kHelpLeft, kHelpTop + kHelpRows - 1,
                       kHelpLeft + kHelpWidth - 1);
}

}  // namespace pagorin
