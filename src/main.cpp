// pagorin: a full-screen viewer for plain text files on an 80x25 PC-style console.
//
// main makes room on the stack for terminfo's library, turns the process arguments into
// the one command text, opens the terminal and hands both to run_viewer, whose result is
// the exit status.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "process/process_limits.h"
#include "process/signals.h"
#include "screen/text_screen.h"
#include "terminal/terminal_device.h"
#include "viewer/command_text.h"
#include "viewer/run_viewer.h"

namespace {

// The status of a run that could not get a terminal at all.
constexpr int kNoTerminalStatus = 1;
// A run ended by a signal exits with this plus the signal's number.
constexpr int kSignalStatusBase = 128;

// Takes the user's character type, and nothing else of the locale (numbers read the same
// everywhere), and tells whether it is UTF-8. The terminal speaks the character set the
// locale names: a locale that is unset, plain C or POSIX, or not installed (which leaves
// C) is ASCII, and an 8-bit one is its own set, as glyph_set.h says.
bool take_locale() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the terminal's description is read, and before anything else uses the stack.
  if (const std::string refusal = pagorin::make_room_on_the_stack(); !refusal.empty()) {
    std::fprintf(stderr, "pagorin: %s\n", refusal.c_str());
    return kNoTerminalStatus;
  }
  const bool utf8 = take_locale();
  const pagorin::CommandText command_line = pagorin::command_line_from_args(argc, argv, utf8);
  try {
    pagorin::TerminalDevice device(utf8);
    pagorin::TextScreen screen(device);
    int status;
    try {
      status = pagorin::run_viewer(command_line, screen);
      screen.present();
    } catch (const pagorin::RunInterrupted& interrupted) {
      status = kSignalStatusBase + interrupted.signal;
    } catch (...) {
      device.end();  // whatever went wrong, the terminal is the shell's again first
      throw;
    }
    device.end();
    return status;
  } catch (const pagorin::TerminalUnavailable& e) {
    std::fprintf(stderr, "pagorin: %s\n", e.what());
    return kNoTerminalStatus;
  } catch (const pagorin::RunInterrupted& interrupted) {
    // Ended while it waited to be brought to the foreground: nothing was shown.
    return kSignalStatusBase + interrupted.signal;
  }
}
