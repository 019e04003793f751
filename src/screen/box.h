// Boxes drawn with the line-drawing glyphs, row by row, as code page 437 bytes: the help
// box and the error report build their boxes from these.
//
// A box of `inner` cells across is inner + 2 cells wide: a top rule, rows of text
// between two vertical lines, and a bottom rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pagorin {

// The top left corner, `inner` horizontal lines and the top right corner.
std::string box_top(std::size_t inner);

// The bottom left corner, `inner` horizontal lines and the bottom right corner.
std::string box_bottom(std::size_t inner);

// A vertical line, the text filled up with blanks to `inner` cells, a vertical line.
// The text fits: it is at most `inner` bytes.
std::string boxed_row(std::string_view text, std::size_t inner);

// The text with blanks in front that put it in the middle of `width` cells; where the
// blanks cannot be shared evenly the odd one goes after the text. At most `width` bytes.
std::string centred(std::string_view text, std::size_t width);

}  // namespace pagorin
