/*
 * Builds each row as a string of one-byte glyphs, so byte counts serve as cell counts.
 */
#include "screen/box.h"

#include "screen/cp437.h"

namespace pagorin {

using namespace glyph;  // the box pieces

std::string box_top(std::size_t inner) {
  return kTopLeft + std::string(inner, kHorizontal) + kTopRight;
}

std::string box_bottom(std::size_t inner) {
  return kBottomLeft + std::string(inner, kHorizontal) + kBottomRight;
}

std::string boxed_row(std::string_view text, std::size_t inner) {
  std::string row(1, kVertical);
  row += text;
  // The subtraction is unsigned: a text longer than inner would wrap to a huge count.
  row.append(inner - text.size(), ' ');
  row += kVertical;
  return row;
}

std::string centred(std::string_view text, std::size_t width) {
  // Pads the left side only: "ab" in 7 cells gets 5 / 2 = 2 blanks.
  return std::string((width - text.size()) / 2, ' ') + std::string(text);
}

}  // namespace pagorin
