// The command text: the process arguments as the one text the viewer is configured by.
//
// main joins the arguments into one command text, character by character; the viewer
// then sees it as get_command_text delivers it, and parse_options (options.h) cuts it
// into options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagorin {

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

// The capital of a letter a to z; any other byte stays as it is. The command text is
// capitalised with it, and the number reader compares its letters with it.
constexpr char capital(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The process arguments as one command text, joined with single blanks. Each argument is
// read as UTF-8 when utf8 is set (cut into characters as utf8.h says; a malformed one
// shows as "?" and keeps the bytes it was typed as), else in the locale's character set.
CommandText command_line_from_args(int argc, const char* const* argv, bool utf8);

// The command text as the viewer sees it: blanks at the start dropped, cut at the first
// carriage return or byte 0 typed as such, the letters a to z in capitals (in the shown
// and in the typed bytes alike).
CommandText get_command_text(const CommandText& raw_command_line);

// Blanks (code 32 only) removed at the end, then at the start.
CommandText trim_blanks(const CommandText& s);

}  // namespace pagorin
