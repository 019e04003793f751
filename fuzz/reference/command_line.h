// A slow, plain reading of the command line, kept apart from the viewer's own so that
// the two can be compared: the command text, the trimming and the option texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagorin::reference {

// Blanks at the start dropped, cut at the first byte 13 or 0, a to z in capitals.
std::string command_text(std::string_view raw);

// Blanks (32 only) removed at the end, then at the start.
std::string trim(std::string_view text);

// Option k: the bytes strictly between the k-th and the (k+1)-th separator ("/" or "-")
// of the text with one "/" appended.
std::vector<std::string> option_texts(std::string_view trimmed);

}  // namespace pagorin::reference
