// The terminal's terminfo description, as the capability code reads it.
//
// TerminalDescription is the whole of what read_terminal_caps asks of a description: a
// string, a flag or a number by its terminfo name, and the expansion of a string that
// takes parameters. The strings come as the description spells them, padding ($<5>)
// included. Tests fill one by hand; open_terminfo_description gives the real one.
//
// The real one is the only code of the program that includes <term.h>: that header
// names every capability as a macro (cursor_address, bell, lines, ...), which would
// collide with ordinary names anywhere else.
#pragma once

#include <memory>
#include <string>

namespace pagorin {

class TerminalDescription {
 public:
  virtual ~TerminalDescription() = default;
  // The string capability `name` (cup, sgr0, ...); empty when absent or cancelled.
  virtual std::string string(const char* name) const = 0;
  // Whether the flag `name` (am, xenl, ...) is set.
  virtual bool flag(const char* name) const = 0;
  // The number `name` (colors, lines, ...); negative when absent.
  virtual int number(const char* name) const = 0;
  // `format` with its parameters %p1 and %p2 set to p1 and p2, as tiparm expands it;
  // empty when the format cannot be expanded.
  virtual std::string expand(const std::string& format, long p1, long p2) const = 0;
};

// Reads the description of `term` for the terminal on `fd` with setupterm, or returns
// nothing with `result` set to setupterm's result code (1 hard-copy, 0 not found, -1 no
// database) and errno as setupterm left it. The description is let go (del_curterm) when
// the object is destroyed; at most one is open at a time.
std::unique_ptr<TerminalDescription> open_terminfo_description(const char* term, int fd,
                                                               int& result);

}  // namespace pagorin
