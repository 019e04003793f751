// The program from its first step to its last.
//
// run_viewer arms the error trap, prepares the console, applies the command line, fills
// the page window from the named file (or with the usage page when none is named),
// draws the view and runs the key loop until Esc. Every failure on the way ends in the
// error report. Nothing below it ends the process: it returns the exit status.
#pragma once

#include "viewer/progress_pacer.h"

namespace pagorin {

// A first count that reaches this block of the file (about a MiB in) shows the console
// as it stands, the echoes on the cleared screen, instead of the shell's old text.
constexpr int kShowConsoleAtBlock = 8;

class CommandText;
class TextScreen;

// Runs the viewer on the console of `screen` with the raw command line (the text after
// the program's name). Returns 0 after Esc, or after the error report the status that
// error_screen.h gives.
int run_viewer(const CommandText& command_line, TextScreen& screen);
// The same on a clock of the caller's, which tells when a long pass over the file shows
// its progress (progress_pacer.h).
int run_viewer(const CommandText& command_line, TextScreen& screen, const ProgressPacer::Now& now);

}  // namespace pagorin
