// The error report: where every failure of the viewer ends.
//
// show_error_screen replaces the whole console with a report naming the error's code and
// a short message, waits for one key and leaves the console blank. A failure while the
// report itself is drawn cannot be shown there: it ends in the plain fatal report on the
// standard output instead.
//
// The exit status of a run that ends in either report is the error's code: where a PC
// console program ended every run with status 0, a script can tell a failure here from a
// normal end. This is the one place that says so; whatever returns an exit status after
// a report hands this one on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pagorin {

class TextScreen;

// Whether the code has a message of its own.
bool has_error_message(int16_t code);

// The message the report shows for a code; "Other error" for codes without their own.
std::string_view error_message(int16_t code);

// The column of the left edge of the message box for a message of `length` characters:
// 40 - (length + 4) / 2, a half going to the even neighbour.
int error_box_column(std::size_t length);

// Draws the report, waits for a key, clears the console. Returns the exit status (see
// the top of this file).
int show_error_screen(int16_t code, TextScreen& screen);

// The report of a failure that came while the error screen was being drawn: plain text
// on the standard output, a wait for a key when that is the terminal. Returns the exit
// status, as show_error_screen.
int show_fatal_report(int16_t code, TextScreen& screen);

// The trap of run_viewer: shows the report for a caught failure, and falls back on the
// fatal report when drawing it fails too.
int report_failure(int16_t code, TextScreen& screen);

}  // namespace pagorin
