/*
 * Runs the viewer's command line functions on the fuzzer's raw bytes one stage after another, next
 * to the reference readers, and returns a description of the first disagreement, or an empty text.
 * The stages build on each other: the cut text feeds the trimming, the trimmed text feeds the
 * splitting, and the options, once they match the reference, are turned into the state and console
 * that parse_options must produce. Only then is parse_options run on the raw bytes and its fields,
 * error, cursor, cells and bells compared. A last pass takes the same bytes as a typed argument.
 */
#include <string>
#include <vector>

#include "checks/checks.h"
#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "reference/command_line.h"
#include "reference/console_model.h"
#include "reference/number_reader.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "viewer/options.h"

namespace pagorin::fuzz {
namespace {

// Escapes the quote and the backslash as well as unprintable bytes, with two hex digits for each,
// so a failure message shows the exact bytes: byte 10 comes out as \x0a.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && c != '"' && c != '\\') {
      out += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out + "\"";
}

bool is_separator(char c) { return c == '/' || c == '-'; }

// What parse_options must leave behind, worked out from the reference readers.
struct Expected {
  // These defaults are what parse_options must leave when no option sets the field, so a default
  // changed in the viewer has to be changed here too.
  int16_t text_fg = 7;
  int16_t text_bg = 0;
  std::string title = "OLM Viewer";
  std::string file_name;
  bool hide_status = false;
  int error = 0;           // 6 or 13 when an option's number fails
  std::size_t echoed = 0;  // options written before the failure (all of them without)
  reference::ConsoleModel console;
};

// Applies the options in order, so a later F, B, T or O overrides an earlier one. A failing number
// ends the walk but keeps what came before: after F3 and then a B whose number fails, text_fg is
// 3, text_bg is still 0 and echoed is 1.
Expected expect(const std::vector<std::string>& options) {
  Expected e;
  for (const std::string& option : options) {
    // Two separators side by side give an empty option. It matches no letter but is still echoed
    // as a line, and substr(1) on it would throw.
    const char letter = option.empty() ? '\0' : option[0];
    const std::string_view rest =
        option.empty() ? std::string_view() : std::string_view(option).substr(1);
    if (letter == 'F' || letter == 'B') {
      const reference::NumberReading n = reference::read_number(rest);
      if (n.error != 0) {
        // Returning before write_line keeps the failing option out of the expected echo.
        e.error = n.error;
        return e;
      }
      (letter == 'F' ? e.text_fg : e.text_bg) = n.value;
    }
    if (letter == 'T') e.title = reference::trim(rest);
    if (letter == 'O') e.file_name = reference::trim(rest);
    if (option == "NS") e.hide_status = true;
    e.console.write_line(option);
    ++e.echoed;
  }
  return e;
}

std::string check_split(std::string_view trimmed, const std::vector<std::string>& options) {
  const std::vector<std::string> want = reference::option_texts(trimmed);
  if (options != want) {
    std::string text = "split_options of " + quoted(trimmed) + " gave";
    for (const std::string& o : options) text += " " + quoted(o);
    text += "; the reference";
    for (const std::string& o : want) text += " " + quoted(o);
    return text;
  }
  // Put back together with the separators between them, the options are the text from
  // its first separator on, with the appended "/".
  const std::string working = std::string(trimmed) + "/";
  // The appended "/" means a separator is found even in text without one. For "/F7-NS", working is
  // "/F7-NS/" and at goes 0, 3, 6, the last index; for "abc" there are no options and at starts on
  // the last index, 3.
  std::size_t at = working.find_first_of("/-");
  for (const std::string& o : options) {
    if (o.find_first_of("/-") != std::string::npos)
      return "option " + quoted(o) + " holds a separator";
    // The comparison has to come first: once it matches, the index after the option is at most
    // working.size(), where a string yields a zero byte, which is no separator.
    if (working.compare(at + 1, o.size(), o) != 0 || !is_separator(working[at + 1 + o.size()])) {
      return "option " + quoted(o) + " is not the text between two separators";
    }
    at += 1 + o.size();
  }
  if (at != working.size() - 1) return "the options do not reach the last separator";
  return {};
}

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool acts_or_cuts(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == 0 || b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31) || c == ' ' ||
         is_separator(c);
}

// The bytes as one argument typed in a UTF-8 terminal (which cannot hold a byte 0): each
// typed character keeps its bytes; only a byte typed as itself can act on the console,
// cut the command text, trim or separate options; the file name is typed bytes.
std::string check_typed(std::string_view raw) {
  const std::string argument(raw.substr(0, raw.find('\0')));
  const char* argv[] = {"pagorin", argument.c_str()};
  const CommandText text = command_line_from_args(2, argv, true);
  const std::string where = "the argument " + quoted(argument) + ": ";
  if (text.typed() != argument) return where + "typed bytes " + quoted(text.typed());
  std::size_t typed_length = 0;
  // The index counts characters, not bytes: a character typed as two bytes has one shown byte and
  // adds 2 to typed_length.
  for (std::size_t i = 0; i < text.size(); ++i) {
    typed_length += text.typed(i).size();
    if (acts_or_cuts(text.shown()[i]) && !text.typed_as(i, text.shown()[i])) {
      return where + "character " + std::to_string(i + 1) + ", typed as " + quoted(text.typed(i)) +
             ", shows as " + quoted(text.shown().substr(i, 1));
    }
  }
  if (typed_length != argument.size()) return where + "the characters do not cover the bytes";

  ScriptedDevice device;
  TextScreen screen(device);
  ViewerState state;
  try {
    parse_options(text, state, screen);
  } catch (const ViewerError&) {
    return {};  // a number that fails is the other property's concern
  }
  // Only ASCII letters are raised, so the bytes of a longer UTF-8 character must appear in the
  // file name exactly as typed. An empty file name is found in any text and passes.
  std::string capitals = argument;
  for (char& c : capitals) c = upper_ascii(c);
  if (capitals.find(state.file_name) == std::string::npos) {
    return where + "file name " + quoted(state.file_name) + " is not bytes the user typed";
  }
  return {};
}

}  // namespace

std::string check_command_text(std::string_view raw) {
  const std::string text = get_command_text(CommandText(raw)).shown();
  const std::string want_text = reference::command_text(raw);
  if (text != want_text) {
    return "get_command_text of " + quoted(raw) + " gave " + quoted(text) + ", expected " +
           quoted(want_text);
  }
  const std::string trimmed = trim_blanks(CommandText(text)).shown();
  if (trimmed != reference::trim(text)) {
    return "trim_blanks of " + quoted(text) + " gave " + quoted(trimmed);
  }
  std::vector<std::string> options;
  for (const CommandText& option : split_options(CommandText(trimmed))) {
    options.push_back(option.shown());
  }
  if (std::string failure = check_split(trimmed, options); !failure.empty()) return failure;

  // Safe to build from the viewer's own split, since check_split has just shown it equal to the
  // reference's.
  const Expected want = expect(options);
  ScriptedDevice device;
  TextScreen screen(device);
  ViewerState state;
  int error = 0;
  try {
    // Takes the raw bytes, not the trimmed text, so the cutting, trimming and splitting inside it
    // are tested as well.
    parse_options(CommandText(raw), state, screen);
  } catch (const ViewerError& e) {
    error = e.code();
  } catch (...) {
    return "parse_options of " + quoted(raw) + " raised something that is no ViewerError";
  }
  const std::string where = "parse_options of " + quoted(raw) + ": ";
  if (error != 0 && error != error_code::kOverflow && error != error_code::kTypeMismatch) {
    return where + "raised ViewerError " + std::to_string(error) + ", which it never may";
  }
  if (error != want.error) {
    return where + "raised " + std::to_string(error) + ", expected " + std::to_string(want.error);
  }
  // The fields are compared after a failed number too, since options before it must have taken
  // effect and later ones must not.
  if (state.text_fg != want.text_fg || state.text_bg != want.text_bg) {
    return where + "colours " + std::to_string(state.text_fg) + "/" +
           std::to_string(state.text_bg) + ", expected " + std::to_string(want.text_fg) + "/" +
           std::to_string(want.text_bg);
  }
  if (state.title != want.title)
    return where + "title " + quoted(state.title) + ", expected " + quoted(want.title);
  if (state.file_name != want.file_name) {
    return where + "file name " + quoted(state.file_name) + ", expected " + quoted(want.file_name);
  }
  if (state.hide_status != want.hide_status) return where + "hide_status is wrong";
  if (state.top_line != 0 || state.left_column != 0 || state.line_count != 0 ||
      state.page_rows != 0 || state.usage_mode) {
    return where + "changed a field that belongs to the main routine";
  }
  for (const std::string* field : {&state.title, &state.file_name}) {
    // Stated without the reference, so it would also catch a blank that both trimmers leave;
    // front() and back() need a text that is not empty.
    if (!field->empty() && (field->front() == ' ' || field->back() == ' ')) {
      return where + "kept a blank at an end of " + quoted(*field);
    }
  }
  // Compared apart from the cells, because a cursor in the wrong place can leave the same cells on
  // the screen.
  if (screen.cursor_row() != want.console.row() ||
      screen.cursor_column() != want.console.column()) {
    return where + "the echo left the cursor at row " + std::to_string(screen.cursor_row()) +
           " column " + std::to_string(screen.cursor_column()) + ", expected row " +
           std::to_string(want.console.row()) + " column " + std::to_string(want.console.column());
  }
  if (!(screen.cells() == want.console.cells())) {
    return where + "the echo of the first " + std::to_string(want.echoed) +
           " options differs from the reference console";
  }
  if (device.bells() != want.console.bells()) return where + "the echo rang the bell wrongly";
  return check_typed(raw);
}

}  // namespace pagorin::fuzz
