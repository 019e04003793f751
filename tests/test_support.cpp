/*
 * Runs the viewer inside the test process and turns what it drew into values a test can compare.
 * Command text and scripted keys go through run_script, which drives run_viewer on a screen over a
 * scripted device and copies the outcome into a ViewerRun. The cell helpers then read its grid
 * with rows and columns counted from 1. Other helpers change state of the whole process, namely
 * the current directory, LOCPATH and the signal actions, so other threads see those changes too.
 */
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "process/signals.h"
#include "viewer/run_viewer.h"

namespace pagorin::testing {

TempDir::TempDir() {
  std::random_device rd;
  // The process id and a random number keep test processes that run side by side out of each
  // other's folders.
  path_ = std::filesystem::temp_directory_path() /
          ("pagorin-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The overload with an error code does not throw on a failed removal, which matters because an
  // exception leaving a destructor ends the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
  const auto file = path_ / name;
  write_file(file, bytes);
  return file.string();
}

// The old directory is saved before the change. An InDirectory declared after its TempDir is
// destroyed first, so the process has left the folder by the time it is removed.
InDirectory::InDirectory(const std::filesystem::path& dir)
    : saved_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

InDirectory::~InDirectory() { std::filesystem::current_path(saved_); }

ViewerRun run_script(std::string_view command_line, std::vector<KeyBatch> script) {
  return run_script(CommandText(command_line), std::move(script));
}

ViewerRun run_script(const CommandText& command_line, std::vector<KeyBatch> script) {
  ScriptedDevice device(std::move(script));
  TextScreen screen(device);
  ViewerRun run;
  // A script that runs out while the viewer waits leaves run_viewer by exception, so status stays
  // -1 and finished stays false. The copies below are made on both ways out.
  try {
    run.status = run_viewer(command_line, screen);
    run.finished = true;
  } catch (const ScriptEnded&) {
  }
  run.cells = screen.cells();
  run.cursor_row = screen.cursor_row();
  run.cursor_column = screen.cursor_column();
  run.bells = device.bells();
  run.frames = device.frames();
  run.plain_output = device.plain_output();
  return run;
}

std::string row_text(const CellGrid& cells, int row) {
  return row_text(cells, row, 1, kScreenColumns);
}

// Both ends are included and the grid counts from 0: row 2, columns 1 to 3 reads cells[1][0] to
// cells[1][2].
std::string row_text(const CellGrid& cells, int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(cells[row - 1][c - 1].byte);
  return text;
}

std::string screen_dump(const CellGrid& cells) {
  std::ostringstream out;
  for (int r = 1; r <= kScreenRows; ++r) {
    out << (r < 10 ? " " : "") << r << "|";
    for (int c = 1; c <= kScreenColumns; ++c) {
      const auto b = cells[r - 1][c - 1].byte;
      out << (b >= 32 && b < 127 ? static_cast<char>(b) : (b == 219 ? '#' : '.'));
    }
    out << "|\n";
  }
  return out.str();
}

std::string colours_at(const CellGrid& cells, int row, int column) {
  const Cell& c = cells[row - 1][column - 1];
  return std::to_string(c.fg) + "/" + std::to_string(c.bg);
}

bool row_has_colours(const CellGrid& cells, int row, int first, int last, int fg, int bg) {
  for (int c = first; c <= last; ++c) {
    const Cell& cell = cells[row - 1][c - 1];
    if (cell.fg != fg || cell.bg != bg) return false;
  }
  return true;
}

int lowest_free_descriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd;
}

// The clear happens on a copy, so the cells of the caller's screen stay as they were.
std::string pen_colours(const TextScreen& screen) {
  TextScreen probe = screen;
  probe.clear_screen();
  return colours_at(probe.cells(), 1, 1);
}

namespace {

// Allocations that the leak checker is not to report, while it lives.
struct LeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  LeaksIgnored() { __lsan_disable(); }
  ~LeaksIgnored() { __lsan_enable(); }
#endif
};

}  // namespace

locale_t locale_for_test(int mask, const char* name, const char* source, const char* charset) {
  locale_t found = ::newlocale(mask, name, locale_t{});
  if (found != locale_t{}) return found;
  TempDir dir;
  const std::string command = std::string("localedef -i ") + source + " -f " + charset + " '" +
                              dir.path().string() + "/" + name + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return locale_t{};
  const char* saved = std::getenv("LOCPATH");
  // Copied because the setenv below may invalidate the string getenv returned; afterwards the old
  // pointer only tells whether the variable was set.
  const std::string saved_path = saved ? saved : "";
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  {
    // glibc keeps a copy of LOCPATH it never frees; that is no fault of the program's.
    [[maybe_unused]] LeaksIgnored ignored;
    // The locale has to be loaded here, while LOCPATH names the folder and before dir is destroyed
    // on return.
    found = ::newlocale(mask, name, locale_t{});
  }
  if (saved) {
    ::setenv("LOCPATH", saved_path.c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
  return found;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

void install_signal_handlers_from_defaults() {
  // SIGKILL and SIGSTOP cannot be given another action. For any other number the system refuses,
  // signal just fails and the loop goes on.
  for (int signo = 1; signo <= SIGRTMAX; ++signo) {
    if (signo != SIGKILL && signo != SIGSTOP) ::signal(signo, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  install_signal_handlers();
}

}  // namespace pagorin::testing
