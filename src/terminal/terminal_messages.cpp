/*
 * Builds text only from its arguments, touching no terminal and keeping no state: one function
 * wraps a sentence word by word into a given size, the other turns a result code and errno into
 * one line.
 */
#include "terminal/terminal_messages.h"

#include <cerrno>
#include <cstring>

namespace pagorin {

std::vector<std::string> size_notice(int width, int height) {
  const std::string text = "pagorin needs a terminal of at least 80x25; this one is " +
                           std::to_string(width) + "x" + std::to_string(height) + ".";
  std::vector<std::string> lines;
  // Must come before the cutting loop, which would never end at width 0, and before lines.back(),
  // which needs a line to exist.
  if (width < 1 || height < 1) return lines;
  const auto line_width = static_cast<std::size_t>(width);
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    i = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > line_width) {
      lines.push_back(line);
      line.clear();
    }
    // At width 3, "pagorin" gives "pag" and "ori", and "n" stays to start the next line.
    while (word.size() > line_width) {  // a word wider than the terminal: cut it
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.push_back(word.substr(0, line_width));
      word.erase(0, line_width);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.size() > static_cast<std::size_t>(height)) {
    lines.resize(static_cast<std::size_t>(height));
    std::string& last = lines.back();
    // A full line gives up its last character so the mark stays within the width; at 10x3
    // "terminal" has room and becomes "terminal>".
    if (last.size() >= line_width) last.pop_back();
    last += '>';  // there is more than fits
  }
  return lines;
}

std::string setup_failure(std::string_view term, int result, int error) {
  const std::string name = "terminal type '" + std::string(term) + "'";
  // Tested before the result code, so running out of file descriptors isn't reported as an unknown
  // terminal.
  if (error == EMFILE || error == ENFILE) {
    return "cannot read the description of " + name + ": " + std::strerror(error);
  }
  switch (result) {
    case 1:
      return name + " is a hard-copy terminal, which cannot show a screen";
    case -1:
      return "no terminal description database was found (is ncurses-base installed?)";
    default:
      return name + " is not known: there is no description of it";
  }
}

}  // namespace pagorin
