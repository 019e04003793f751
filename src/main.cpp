// pagorin: a full-screen viewer for plain text files on an 80x25 PC-style console.
//
// main turns the process arguments into the one command text, opens the terminal and
// hands both to run_viewer, whose result is the exit status.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "screen/console_device.h"
#include "screen/terminal_device.h"
#include "screen/text_screen.h"
#include "viewer/options.h"
#include "viewer/run_viewer.h"

namespace {

// The status of a run that could not get a terminal at all.
constexpr int kNoTerminalStatus = 1;
// A run ended by a signal exits with this plus the signal's number.
constexpr int kSignalStatusBase = 128;

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const std::string command_line = pagorin::command_line_from_args(argc, argv, utf8);
  const pagorin::NameEncoding names =
      utf8 ? pagorin::NameEncoding::kUtf8 : pagorin::NameEncoding::kRaw;
  try {
    pagorin::TerminalDevice device(utf8);
    pagorin::TextScreen screen(device);
    int status;
    try {
      status = pagorin::run_viewer(command_line, screen, names);
      screen.present();
    } catch (const pagorin::ConsoleInterrupted& interrupted) {
      status = kSignalStatusBase + interrupted.signal;
    }
    device.end();
    return status;
  } catch (const pagorin::TerminalUnavailable& e) {
    std::fprintf(stderr, "pagorin: %s\n", e.what());
    return kNoTerminalStatus;
  }
}
