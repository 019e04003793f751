// Helpers for the in-process tests: temporary files, whole runs against a scripted
// console, and screens as rows of text.
#pragma once

#include <locale.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console_device.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "viewer/command_text.h"

namespace pagorin::testing {

// Writes bytes into a file, making the folders on its way.
void write_file(const std::filesystem::path& file, std::string_view bytes);

// A folder of its own for one test, removed with it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  // Writes bytes into a file of that name inside the folder; returns its full path.
  std::string write(const std::string& name, std::string_view bytes) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs in the current directory given, and comes back to the old one afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir);
  ~InDirectory();

 private:
  std::filesystem::path saved_;
};

// The result of one whole run of the viewer.
struct ViewerRun {
  int status = -1;        // exit status; -1 while still waiting for keys
  bool finished = false;  // false when the script ran out while the viewer waited
  CellGrid cells{};       // the console at the end (or where it waited)
  int cursor_row = 0;
  int cursor_column = 0;
  int bells = 0;
  std::vector<CellGrid> frames;
  std::string plain_output;
};

// Runs the viewer with this command line and these key batches (the first batch is
// typed ahead; each later one arrives when the viewer waits).
ViewerRun run_script(std::string_view command_line, std::vector<KeyBatch> script = {});
// The same with a command line as main makes it from the arguments.
ViewerRun run_script(const CommandText& command_line, std::vector<KeyBatch> script = {});

// Row r (1 to 25) of a console as text, each cell's byte as it is.
std::string row_text(const CellGrid& cells, int row);
// Columns first..last (from 1) of row r.
std::string row_text(const CellGrid& cells, int row, int first, int last);
// All 25 rows, one per line, for failure messages.
std::string screen_dump(const CellGrid& cells);

// The colour pair of one cell as "fg/bg".
std::string colours_at(const CellGrid& cells, int row, int column);
// True when every cell of the row from first to last has these colours.
bool row_has_colours(const CellGrid& cells, int row, int first, int last, int fg, int bg);
// The colours the console writes and clears in next, as "fg/bg": what a clear of a copy
// of it leaves in its cells.
std::string pen_colours(const TextScreen& screen);

// The descriptor the next open gets: the lowest one free. The same before and after a
// pass over a file when the pass left nothing open.
int lowest_free_descriptor();

// A locale of this name for the categories of `mask`: the system's own, or one built for
// the test with localedef from `source` and `charset`; null when neither can be had.
locale_t locale_for_test(int mask, const char* name, const char* source, const char* charset);

// Puts every signal back to its default action, unblocked, and then installs the
// viewer's handlers: a test of them must not depend on what it
// inherited (nohup ignores SIGHUP; a launcher may ignore SIGINT or block SIGTERM). Only
// for a test's own child process: the handlers stay for good.
void install_signal_handlers_from_defaults();

// n copies of a byte.
std::string repeat(char c, std::size_t n);

}  // namespace pagorin::testing
