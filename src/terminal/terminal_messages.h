// The texts the terminal layer shows of its own: the notice of a terminal that is too
// small, and the one line that says why there is no terminal to run in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagorin {

// The notice shown while the terminal is smaller than 80x25, broken into lines of at
// most `width` characters at blanks (a word longer than a line is cut), so it reads whole
// at any width; at most `height` lines, the last of them marked when cut.
std::vector<std::string> size_notice(int width, int height);

// Why setupterm refused `term`: its result code (1 hard-copy, 0 not found, -1 no
// database) and the errno it left.
std::string setup_failure(std::string_view term, int result, int error);

}  // namespace pagorin
