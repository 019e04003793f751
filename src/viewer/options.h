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

// The command line character by character: for each character the byte the console
// shows for it (code page 437), and the bytes the user typed for it. Options are cut,
// trimmed, compared and echoed on the shown bytes; a file is looked up with the typed
// ones, so a name opens whatever bytes it holds.
//
// A character typed as one byte below 128 shows as that byte, and a real carriage return
// or line feed keeps acting as one. Any other character is text: it shows as its glyph,
// or as "?" when code page 437 has none or when its glyph's byte is one the console acts
// on (so a typed note sign never ends the command text, nor a typed inverse circle
// breaks the title).
class CommandText {
 public:
  CommandText() = default;
  // Single-byte characters, each shown as the byte it was typed as.
  explicit CommandText(std::string_view bytes);

  // Appends one character.
  void append(char shown, std::string_view typed);

  // The code page 437 bytes, one per character.
  const std::string& shown() const { return shown_; }
  // All the bytes typed.
  std::string_view typed() const { return typed_; }
  std::size_t size() const { return shown_.size(); }
  // The bytes typed for character i.
  std::string_view typed(std::size_t i) const;
  // True when character i was typed as the single byte b.
  bool typed_as(std::size_t i, char b) const;
  // Characters from..to-1, each with its typed bytes.
  CommandText part(std::size_t from, std::size_t to) const;

 private:
  std::string shown_;
  std::string typed_;
  std::vector<std::size_t> starts_{0};  // where each character's typed bytes start, then the end
};

// The process arguments as one command text, joined with single blanks. Each argument is
// read as UTF-8 when utf8 is set (bytes that are not UTF-8 show as "?" and are kept as
// they were typed), else each byte is one character, shown as it is.
CommandText command_line_from_args(int argc, const char* const* argv, bool utf8);

// The command text as the viewer sees it: blanks at the start dropped, cut at the first
// carriage return or byte 0 typed as such, the letters a to z in capitals (in the shown
// and in the typed bytes alike).
CommandText get_command_text(const CommandText& raw_command_line);
std::string get_command_text(std::string_view raw_command_line);

// The option texts of a command text: option k is the text strictly between the k-th and
// the (k+1)-th separator of the text with one "/" appended.
std::vector<CommandText> split_options(const CommandText& command_text);
std::vector<std::string> split_options(std::string_view command_text);

// An option's number, read as the console's number reader reads it (decimal with point
// and exponent, "&H" hexadecimal, "&O" or "&" octal, type marks), rounded half to even.
// ViewerError 6 when it falls outside -32768 to 32767, 13 for a type mark it does not fit.
int16_t read_option_number(std::string_view s);

// Applies the options of the raw command line to the state and echoes each one. The
// title is the shown form of its option; the file name is the typed form, the bytes the
// file system is asked with.
void parse_options(const CommandText& raw_command_line, ViewerState& state, TextScreen& screen);
void parse_options(std::string_view raw_command_line, ViewerState& state, TextScreen& screen);

// Blanks (code 32 only) removed at the end, then at the start.
std::string_view trim_blanks(std::string_view s);
CommandText trim_blanks(const CommandText& s);

}  // namespace pagorin
