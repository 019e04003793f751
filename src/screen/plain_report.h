// The way out for a failure that the console itself cannot show: plain text on the
// standard output, after the console has been given back.
//
// A PlainReport is where that text goes; every ConsoleDevice has one (the terminal's
// standard output, or a record in a test). give_plain_report holds the report's one
// rule: the text, and when someone reads it at the terminal, a prompt answered by a key.
#pragma once

#include <string_view>

namespace pagorin {

class PlainReport {
 public:
  virtual ~PlainReport() = default;

  // Plain text on the standard output: nothing in it is taken for the console's.
  virtual void write_plain(std::string_view text) = 0;

  // Whether the standard input and output are both the terminal: someone reads the
  // report there and can answer it with a key.
  virtual bool at_terminal() = 0;

  // A short pause, the keyboard emptied, then one key waited for and taken (not shown).
  virtual void wait_plain_key() = 0;
};

// Writes `report`; at a terminal then `prompt`, a wait for one key, and a line break.
void give_plain_report(PlainReport& out, std::string_view report, std::string_view prompt);

}  // namespace pagorin
