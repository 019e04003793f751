/*
 * Rebuilds the steps of reading a command line as separate functions that share no state, each
 * returning fresh strings.
 */
#include "reference/command_line.h"

namespace pagorin::reference {

std::string command_text(std::string_view raw) {
  std::string text;
  bool started = false;
  for (char c : raw) {
    if (!started && c == ' ') continue;
    started = true;
    if (c == '\r' || c == '\0') break;
    text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return text;
}

std::string trim(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t start = 0;
  while (start < end && text[start] == ' ') ++start;
  return std::string(text.substr(start, end - start));
}

std::vector<std::string> option_texts(std::string_view trimmed) {
  // "A/B-C" becomes "A/B-C/": "A" precedes every separator and is dropped, "B" and "C" are kept.
  const std::string working = std::string(trimmed) + "/";
  std::vector<std::string> options;
  std::string* current = nullptr;  // no option before the first separator
  for (char c : working) {
    if (c == '/' || c == '-') {
      options.emplace_back();
      // Taken anew after each emplace_back, because growth of the vector can move the strings.
      current = &options.back();
    } else if (current != nullptr) {
      *current += c;
    }
  }
  options.pop_back();  // the appended "/" opens nothing
  return options;
}

}  // namespace pagorin::reference
