// console_cells: the console's cells during an in-process run of the viewer, as JSON.
//
//   console_cells [-C DIR] [-k KEYS]... [--] ARGUMENT...
//
// Runs the viewer on a scripted console in DIR (or the current directory) with the
// command line that the process arguments ARGUMENT... make, exactly as the program
// builds it from its own arguments in a UTF-8 locale. Each -k gives one batch of keys,
// comma-separated names as screen_picture takes them (an empty -k is a batch without
// keys): the first batch is typed ahead, each later one arrives when the viewer waits.
//
// This is the oracle of the end-to-end tests in tests/terminals: what a terminal shows
// at each moment the real program waits for a key, and once it has ended, must be these
// cells. The output is one JSON object:
//
//   {"status": S, "ended": true|false, "bells": N,
//    "waits": [SCREEN, ...],   the frame shown each time the viewer waited for keys
//    "final": SCREEN}          the console when the run ended (or waited for more keys
//                              than the script holds: then "ended" is false)
//
// where SCREEN is {"cursor": [ROW, COLUMN], "rows": [ROW, ...]}, ROW is 80 cells and a
// cell is [GLYPH, FG, BG]: the Unicode glyph of its code page 437 byte, its PC
// foreground (0 to 31, 16 and up blinking) and background (0 to 15). The cursor counts
// from 1; column 81 is the position pending past the end of a row.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "screen_picture.h"
#include "viewer/command_text.h"
#include "viewer/run_viewer.h"

namespace {

using pagorin::CellGrid;
using pagorin::KeyBatch;

constexpr int kUsageStatus = 2;

// A console as a JSON object: its cursor and its cells.
struct Screen {
  CellGrid cells;
  int cursor_row = 1;
  int cursor_column = 1;
};

// The scripted console, which also keeps the frame it was showing each time the
// viewer waited: the moments at which a terminal's picture is taken.
class RecordingDevice : public pagorin::ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;

  int wait_input(std::deque<pagorin::Key>& keys, std::size_t limit) override {
    if (!frames().empty()) {
      waits_.push_back({frames().back(), last_cursor_row(), last_cursor_column()});
    }
    return ScriptedDevice::wait_input(keys, limit);
  }

  const std::vector<Screen>& waits() const { return waits_; }

 private:
  std::vector<Screen> waits_;
};

void append_glyph_json(std::string& out, char32_t glyph) {
  out += '"';
  if (glyph >= 0x20 && glyph < 0x7f && glyph != '"' && glyph != '\\') {
    out += static_cast<char>(glyph);
  } else {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(glyph));
    out += escaped;
  }
  out += '"';
}

void append_screen_json(std::string& out, const Screen& screen) {
  out += "{\"cursor\": [" + std::to_string(screen.cursor_row) + ", " +
         std::to_string(screen.cursor_column) + "], \"rows\": [";
  for (int r = 0; r < pagorin::kScreenRows; ++r) {
    out += r == 0 ? "\n  [" : ",\n  [";
    for (int c = 0; c < pagorin::kScreenColumns; ++c) {
      const pagorin::Cell& cell = screen.cells[r][c];
      if (c > 0) out += ", ";
      out += '[';
      append_glyph_json(out, pagorin::cp437_glyph(cell.byte));
      out += ", " + std::to_string(cell.fg) + ", " + std::to_string(cell.bg) + ']';
    }
    out += ']';
  }
  out += "]}";
}

int run(const std::vector<std::string>& args) {
  std::optional<std::filesystem::path> directory;
  std::vector<KeyBatch> script;
  std::vector<std::string> viewer_args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "-C" && has_value) {
      directory = args[++i];
    } else if (a == "-k" && has_value) {
      std::string unknown;
      auto batch = pagorin::pictures::key_batch_named(args[++i], &unknown);
      if (!batch) {
        std::fprintf(stderr, "console_cells: unknown key '%s'\n", unknown.c_str());
        return kUsageStatus;
      }
      script.push_back(std::move(*batch));
    } else if (a == "--") {
      viewer_args.insert(viewer_args.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a == "-h" || a == "--help") {
      std::fputs("usage: console_cells [-C DIR] [-k KEYS]... [--] ARGUMENT...\n", stdout);
      return 0;
    } else {
      viewer_args.push_back(a);
    }
  }
  if (directory) std::filesystem::current_path(*directory);

  // The program's own argument vector: its name first, then the arguments.
  std::vector<const char*> argv = {"pagorin"};
  for (const std::string& a : viewer_args) argv.push_back(a.c_str());
  const pagorin::CommandText command_line =
      pagorin::command_line_from_args(static_cast<int>(argv.size()), argv.data(), /*utf8=*/true);

  RecordingDevice device(std::move(script));
  pagorin::TextScreen screen(device);
  int status = 0;
  bool ended = true;
  try {
    status = pagorin::run_viewer(command_line, screen);
  } catch (const pagorin::ScriptEnded&) {
    ended = false;  // the viewer waits for keys that the script does not have
  }

  std::string out = "{\"status\": " + std::to_string(status) +
                    ", \"ended\": " + (ended ? "true" : "false") +
                    ", \"bells\": " + std::to_string(device.bells()) + ",\n\"waits\": [";
  for (std::size_t i = 0; i < device.waits().size(); ++i) {
    if (i > 0) out += ",\n";
    append_screen_json(out, device.waits()[i]);
  }
  out += "],\n\"final\": ";
  // What the program presents as it ends: the console as it then stands.
  append_screen_json(out, {screen.cells(), screen.cursor_row(), screen.cursor_column()});
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "console_cells: %s\n", e.what());
    return 1;
  }
}
