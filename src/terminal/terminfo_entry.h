// A terminal description in terminfo's compiled form, written from its capabilities.
//
// The program widens some descriptions before curses reads them (an 8-colour one whose
// colours are the standard SGR ones is shown with all 16). Curses reads a description
// only from its database, so the widened one is written out in the compiled form that
// database holds (the legacy format of term(5): 16-bit numbers, no extended
// capabilities) and curses is pointed at it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pagorin {

struct TerminfoEntry {
  // Values of the standard capabilities, in terminfo's order; these stand for
  // "absent" and "cancelled".
  static constexpr int kAbsent = -1;
  static constexpr int kCancelled = -2;

  std::string names;                                // "xterm|xterm terminal emulator"
  std::vector<int> booleans;                        // 0, 1 or kCancelled
  std::vector<int> numbers;                         // a value, kAbsent or kCancelled
  std::vector<std::optional<std::string>> strings;  // nullopt when absent
};

// The compiled form of the entry. Numbers above 32767 are written as 32767, the most the
// format holds; empty when the strings do not fit in the format's 32 KiB table.
std::string compiled_terminfo(const TerminfoEntry& entry);

}  // namespace pagorin
