/*
 * Cuts the command text into options and applies them from left to right, writing each one to the
 * screen once it has been applied. The defaults are set first and a later option of the same
 * letter replaces an earlier one. A number that cannot be read leaves by exception, with the
 * options before it already applied and shown.
 */
#include "viewer/options.h"

#include <cstdint>
#include <string>

#include "model/viewer_state.h"
#include "screen/text_screen.h"
#include "viewer/option_number.h"

namespace pagorin {
namespace {

constexpr int16_t kDefaultForeground = 7;
constexpr int16_t kDefaultBackground = 0;

bool is_separator(char c) { return c == '/' || c == '-'; }

}  // namespace

std::vector<CommandText> split_options(const CommandText& command_text) {
  // The working copy with its appended "/": the end of the text is the last separator.
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < command_text.size(); ++i) {
    if (is_separator(command_text.shown()[i])) separators.push_back(i);
  }
  separators.push_back(command_text.size());
  std::vector<CommandText> options;
  // Text before the first separator is dropped. "README.DOC" has no separator, so the list holds
  // only its size, 10, and no option results.
  for (std::size_t k = 0; k + 1 < separators.size(); ++k) {
    options.push_back(command_text.part(separators[k] + 1, separators[k + 1]));
  }
  return options;
}

void parse_options(const CommandText& raw_command_line, ViewerState& state, TextScreen& screen) {
  const std::vector<CommandText> options =
      split_options(trim_blanks(get_command_text(raw_command_line)));
  state.text_fg = kDefaultForeground;
  state.text_bg = kDefaultBackground;
  state.title = std::string(kDefaultTitle);
  for (const CommandText& option : options) {
    const std::string& shown = option.shown();
    // An option can be empty, as between the slashes of "//". It has no first character to look
    // at, but it still gets its echo row.
    if (!shown.empty()) {
      const std::string_view value = std::string_view(shown).substr(1);
      // The title and the file name: the option without its letter, blanks trimmed.
      const auto trimmed_value = [&option] { return trim_blanks(option.part(1, option.size())); };
      switch (shown.front()) {
        case 'F':
          state.text_fg = read_option_number(value);
          break;
        case 'B':
          state.text_bg = read_option_number(value);
          break;
        case 'T':
          state.title = trimmed_value().shown();
          break;
        case 'O':
          state.file_name = std::string(trimmed_value().typed());
          break;
        default:
          break;
      }
    }
    // Compared with its blanks, so the "NS " cut from "/NS /F15" does not count.
    if (shown == "NS") state.hide_status = true;
    screen.write_line(shown);
  }
}

}  // namespace pagorin
