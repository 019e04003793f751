// The command line: the viewer's only configuration.
//
// The command text is cut into option texts at every "/" and every "-"; each option is
// applied to the ViewerState and echoed on the console, one row per option:
//   F<number>  text foreground      B<number>  text background
//   T<text>    title of the top bar O<name>    the file to view
//   NS         (exactly) hides the position read-out and the exit hint
#pragma once

#include <string_view>
#include <vector>

#include "model/viewer_state.h"
#include "viewer/command_text.h"

namespace pagorin {

class TextScreen;

inline constexpr std::string_view kDefaultTitle = "OLM Viewer";

// The option texts of a command text: option k is the text strictly between the k-th and
// the (k+1)-th separator of the text with one "/" appended.
std::vector<CommandText> split_options(const CommandText& command_text);

// Applies the options of the raw command line to the state and echoes each one. The
// title is the shown form of its option; the file name is the typed form, the bytes the
// file system is asked with. The numbers are read by read_option_number
// (option_number.h).
void parse_options(const CommandText& raw_command_line, ViewerState& state, TextScreen& screen);

}  // namespace pagorin
