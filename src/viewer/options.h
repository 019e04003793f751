// The command line: the viewer's only configuration.
//
// The command text is cut into option texts at every "/" and every "-"; each option is
// applied to the ViewerState and echoed on the console, one row per option:
//   F<number>  text foreground      B<number>  text background
//   T<text>    title of the top bar O<name>    the file to view
//   NS         (exactly) hides the position read-out and the exit hint
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagorin {

struct ViewerState;
class TextScreen;

inline constexpr std::string_view kDefaultTitle = "OLM Viewer";

// The process arguments as one command text in code page 437: the arguments joined with
// single blanks, each converted from UTF-8 when utf8 is set.
std::string command_line_from_args(int argc, const char* const* argv, bool utf8);

// The command text as the viewer sees it: blanks at the start dropped, cut at the first
// carriage return or byte 0, the letters a to z in capitals.
std::string get_command_text(std::string_view raw_command_line);

// The option texts of a command text: option k is the text strictly between the k-th and
// the (k+1)-th separator of the text with one "/" appended.
std::vector<std::string> split_options(std::string_view command_text);

// An option's number, read as the console's number reader reads it (decimal with point
// and exponent, "&H" hexadecimal, "&O" or "&" octal, type marks), rounded half to even.
// ViewerError 6 when it falls outside -32768 to 32767, 13 for a type mark it does not fit.
int16_t read_option_number(std::string_view s);

// Applies the options of the raw command line to the state and echoes each one.
void parse_options(std::string_view raw_command_line, ViewerState& state,
                   TextScreen& screen);

// Blanks (code 32 only) removed at the end, then at the start.
std::string_view trim_blanks(std::string_view s);

}  // namespace pagorin
