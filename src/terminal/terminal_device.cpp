#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "screen/cp437.h"
#include "terminal/cell_style.h"
#include "terminal/key_decoder.h"
#include "process/signals.h"
#include "terminal/terminal_messages.h"
#include "terminal/terminfo_entry.h"

// The curses headers define macros that collide with ordinary names (erase, move,
// clear, lines, columns, ...): they stay inside this one file, after every other header.
#include <curses.h>
#include <term.h>
#undef bell  // the terminfo capability; the name is ConsoleDevice's

namespace pagorin {
namespace {

// Esc alone acts after this many milliseconds without a following byte.
constexpr int kEscapeDelayMs = 25;
// The rest of a sequence that has begun (more than its Esc) is waited for this long: over
// a slow link its bytes may come apart.
constexpr int kSequenceDelayMs = 300;
// Curses is told the terminal has this many rows and columns while it starts (it writes
// to a file in memory, which has no size); the terminal's real size is set right after.
constexpr int kStartRows = 25;
constexpr int kStartColumns = 80;

// A capability's string, or nothing when the description lacks it.
std::optional<std::string> capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
  return std::string(value);
}

int index_of(NCURSES_CONST char* const* names, int count, std::string_view name) {
  for (int i = 0; i < count; ++i) {
    if (names[i] != nullptr && name == names[i]) return i;
  }
  return -1;
}

// The description curses has just read, as an entry that can be written out again.
TerminfoEntry current_entry() {
  const TERMTYPE& type = cur_term->type;
  TerminfoEntry entry;
  entry.names = type.term_names;
  for (int i = 0; i < BOOLCOUNT; ++i) entry.booleans.push_back(type.Booleans[i]);
  for (int i = 0; i < NUMCOUNT; ++i) entry.numbers.push_back(type.Numbers[i]);
  for (int i = 0; i < STRCOUNT; ++i) {
    const char* s = type.Strings[i];
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) {
      entry.strings.emplace_back(std::nullopt);
    } else {
      entry.strings.emplace_back(s);
    }
  }
  return entry;
}

// The description as the console needs it, written to a private folder for curses to
// read when the one the terminal type names falls short:
// - A description whose colours are set with setaf and setab tells curses only how many
//   it can name, which for 8-colour descriptions is short of what the terminal does: the
//   colour pairs are curses' own bookkeeping, and a terminal that takes SGR 30-37 takes
//   90-97 for the bright colours (and SGR 5 for blink). Such a description is widened to
//   16 colours, or at least to pairs enough for the formula.
// - With back_color_erase curses clears the rest of a row in its colours instead of
//   writing the blanks; a terminal (or a multiplexer in between, as tmux) that does not
//   keep those colours shows the row's end in its own. Every cell is written instead.
// Returns the entry to write, or nothing when the description is fine as it is.
std::optional<TerminfoEntry> widened_entry() {
  const int colours = tigetnum("colors");
  const int pairs = tigetnum("pairs");
  const auto setaf = capability("setaf");
  const auto setab = capability("setab");
  const bool erases_in_colour = tigetflag("bce") > 0;
  const bool by_number =
      colours >= 8 && setaf && setab && !capability("scp") && !capability("initp");
  const bool standard = by_number && sets_standard_sgr_colours(*setaf, *setab);
  const int wanted_colours = standard ? 16 : colours;
  const int wanted_pairs = by_number ? pairs_needed(colour_depth(wanted_colours, 1 << 15)) : 0;
  const bool colours_short = by_number && (colours < wanted_colours || pairs < wanted_pairs ||
                                           (standard && !capability("blink")));
  if (!colours_short && !erases_in_colour) return std::nullopt;

  TerminfoEntry entry = current_entry();
  auto set_number = [&](const char* name, int value) {
    const int i = index_of(numnames, NUMCOUNT, name);
    if (i >= 0) entry.numbers[static_cast<std::size_t>(i)] = value;
  };
  auto set_string = [&](const char* name, std::optional<std::string> value) {
    const int i = index_of(strnames, STRCOUNT, name);
    if (i >= 0) entry.strings[static_cast<std::size_t>(i)] = std::move(value);
  };
  if (const int i = index_of(boolnames, BOOLCOUNT, "bce"); i >= 0) {
    entry.booleans[static_cast<std::size_t>(i)] = 0;
  }
  if (colours_short) {
    set_number("colors", wanted_colours);
    set_number("pairs", std::max(pairs, wanted_pairs));
  }
  if (standard) {
    set_string("setaf", std::string(kSixteenColourSetaf));
    set_string("setab", std::string(kSixteenColourSetab));
    if (!capability("blink")) set_string("blink", std::string("\x1b[5m"));
  }
  return entry;
}

// A folder holding one compiled description, removed again when curses has read it.
class PrivateTerminfo {
 public:
  PrivateTerminfo(const std::string& term, const TerminfoEntry& entry) {
    const std::string compiled = compiled_terminfo(entry);
    if (compiled.empty() || term.find('/') != std::string::npos) return;
    // In the user's TMPDIR when there is one, else in memory where the system has it.
    const char* const bases[] = {std::getenv("TMPDIR"), std::getenv("XDG_RUNTIME_DIR"), "/dev/shm",
                                 "/tmp"};
    for (const char* base : bases) {
      if (base == nullptr || *base == '\0') continue;
      std::string folder = std::string(base) + "/pagorin-terminfo-XXXXXX";
      if (::mkdtemp(folder.data()) != nullptr) {
        folder_ = folder;
        break;
      }
    }
    if (folder_.empty()) return;
    // The database's folder for the first letter of the name (Linux file names tell
    // case apart, so no folder by its hex code is needed).
    const std::string letter_dir = folder_ + "/" + std::string(1, term[0]);
    if (::mkdir(letter_dir.c_str(), 0700) != 0) return;
    dirs_.push_back(letter_dir);
    const std::string file = letter_dir + "/" + term;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    files_.push_back(file);
    const bool written =
        ::write(fd, compiled.data(), compiled.size()) == static_cast<ssize_t>(compiled.size());
    if (::close(fd) == 0 && written) ready_ = true;
  }
  ~PrivateTerminfo() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    for (const std::string& d : dirs_) ::rmdir(d.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  PrivateTerminfo(const PrivateTerminfo&) = delete;
  PrivateTerminfo& operator=(const PrivateTerminfo&) = delete;

  bool ready() const { return ready_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<std::string> dirs_;
  std::vector<std::string> files_;
  bool ready_ = false;
};

// Sets an environment variable for the life of this object, then puts back what was.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = std::string(old);
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Curses says only that it found no description when it could not open one: whether
// the process is out of file descriptors is asked here. EMFILE or ENFILE when it is,
// else the errno given.
int file_table_error(int error) {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    return error;
  }
  return errno == EMFILE || errno == ENFILE ? errno : error;
}

// Rows are compared as the bytes they are: a cell is three bytes with no padding.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);
bool same_row(const CellRow& a, const CellRow& b) {
  return std::memcmp(a.data(), b.data(), sizeof(CellRow)) == 0;
}

// Writes all of it to the terminal, in as few writes as the system allows.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone: nothing more can be shown
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

// Where tputs puts what it writes: the output waiting for the terminal.
std::string* g_pending = nullptr;
int append_pending(int c) {
  if (g_pending != nullptr) g_pending->push_back(static_cast<char>(c));
  return c;
}

bool terminal_size(int& height, int& width) {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  height = size.ws_row;
  width = size.ws_col;
  return true;
}

}  // namespace

struct TerminalDevice::Curses {
  SCREEN* screen = nullptr;
  bool utf8 = false;
  bool line_drawing = false;  // the terminal has a line-drawing set (for non-UTF-8)
  ColourDepth depth = ColourDepth::kMonochrome;
  bool cursor_hidden = false;
  // Curses writes into this file in memory, which never blocks however much a frame
  // holds; what it wrote for a frame goes to the terminal in one write.
  int frame_file = -1;
  std::FILE* frame_out = nullptr;
  std::string pending;  // taken from the file, not yet written to the terminal
  termios shell_modes{};
  termios program_modes{};
  bool have_modes = false;
  std::optional<KeyDecoder> decoder;
  // The rows as curses has them (it keeps them converted), so that a frame converts and
  // hands over only the rows that changed.
  CellGrid drawn{};
  std::array<bool, kScreenRows> drawn_valid{};
  std::string keypad_start, keypad_stop, show_cursor, hide_cursor, plain_attributes, ring;

  // Takes everything curses has written so far, and starts the file again for what comes.
  void collect() {
    std::fflush(frame_out);
    const off_t size = ::lseek(frame_file, 0, SEEK_CUR);
    if (size <= 0) return;
    const std::size_t had = pending.size();
    pending.resize(had + static_cast<std::size_t>(size));
    const ssize_t got =
        ::pread(frame_file, pending.data() + had, static_cast<std::size_t>(size), 0);
    pending.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    ::lseek(frame_file, 0, SEEK_SET);  // what lies beyond is written over next time
  }
  // Sends it, and what the program added after it, to the terminal in one write.
  void forward() {
    collect();
    if (!pending.empty()) write_all(STDOUT_FILENO, pending.data(), pending.size());
    pending.clear();
  }
  void discard() {
    collect();
    pending.clear();
  }
  // Adds a capability's string (its padding worked out) after what curses wrote so far.
  void put(const std::string& capability_string) {
    if (capability_string.empty()) return;
    collect();
    g_pending = &pending;
    tputs(capability_string.c_str(), 1, append_pending);
    g_pending = nullptr;
  }

  // A cell as curses takes it. Under UTF-8 a cell's colours and attributes depend on its
  // colours alone, so they are worked out once per pair of colours and only the glyph
  // is put in; other locales may draw a byte from the line-drawing set, so each cell is
  // made whole.
  cchar_t cell(const Cell& c) {
    if (!utf8) return make_cell(c);
    std::optional<cchar_t>& styled = styled_blank[c.fg % kForegrounds][c.bg % kBackgrounds];
    if (!styled) styled = make_cell(Cell{' ', c.fg, c.bg});
    cchar_t out = *styled;
    out.chars[0] = static_cast<wchar_t>(cp437_glyph(c.byte));
    return out;
  }

  cchar_t make_cell(const Cell& c) {
    const CellStyle style = cell_style(c, depth);
    attr_t attr = A_NORMAL;
    if (style.bold) attr |= A_BOLD;
    if (style.blink) attr |= A_BLINK;
    if (style.reverse) attr |= A_REVERSE;
    const short pair = depth == ColourDepth::kMonochrome ? 0 : pair_of(style.fg, style.bg);
    wchar_t text[2] = {0, 0};
    if (utf8) {
      text[0] = static_cast<wchar_t>(cp437_glyph(c.byte));
    } else if (const char code = line_drawing ? cp437_line_drawing(c.byte) : 0) {
      text[0] = static_cast<wchar_t>(code);
      attr |= A_ALTCHARSET;
    } else {
      text[0] = static_cast<wchar_t>(cp437_ascii_stand_in(c.byte));
    }
    cchar_t out;
    setcchar(&out, text, attr, pair, nullptr);
    return out;
  }

  static constexpr int kForegrounds = 32;
  static constexpr int kBackgrounds = 16;
  std::optional<cchar_t> styled_blank[kForegrounds][kBackgrounds];
  std::array<bool, pairs_needed(ColourDepth::kSixteen)> pair_ready{};

  void set_up_colours() {
    if (!has_colors() || start_color() != OK) return;
    // Pair 0 becomes the terminal's own default colours, which the console never uses:
    // every cell names its colours.
    use_default_colors();
    depth = colour_depth(COLORS, COLOR_PAIRS);
  }

  // The pair of these terminal colours, set up the first time it is wanted (setting up
  // all of them costs curses more than a frame).
  short pair_of(int fg, int bg) {
    const int pair = colour_pair(fg, bg);
    if (!pair_ready[pair]) {
      init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
      pair_ready[pair] = true;
    }
    return static_cast<short>(pair);
  }
};

TerminalDevice::TerminalDevice(bool utf8) : curses_(std::make_unique<Curses>()) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  const char* term_variable = std::getenv("TERM");
  if (term_variable == nullptr || *term_variable == '\0') {
    throw TerminalUnavailable("TERM is not set");
  }
  const std::string term = term_variable;
  // The terminal's own size holds, whatever these say.
  ::unsetenv("LINES");
  ::unsetenv("COLUMNS");

  // Our handlers first: curses then leaves these signals alone.
  install_signal_handlers();
  if (signal_wake_fd() < 0) {
    throw TerminalUnavailable(std::string("cannot start: ") + std::strerror(errno));
  }

  // The description is read and judged before curses starts, so that nothing is written
  // to a terminal the program cannot use.
  int setup_result = 0;
  errno = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &setup_result) != OK) {
    throw TerminalUnavailable(setup_failure(term, setup_result, file_table_error(errno)));
  }
  if (!capability("cup")) {
    del_curterm(cur_term);
    throw TerminalUnavailable("terminal type '" + term + "' cannot place the cursor");
  }
  KeyDecoder decoder(utf8);
  for (const DescribedKey& k : described_keys()) {
    if (const auto bytes = capability(k.capability)) decoder.add_sequence(*bytes, k.key);
  }
  curses_->decoder.emplace(std::move(decoder));
  const std::optional<TerminfoEntry> widened = widened_entry();
  del_curterm(cur_term);

  curses_->frame_file = ::memfd_create("pagorin-frame", MFD_CLOEXEC);
  if (curses_->frame_file < 0) {
    throw TerminalUnavailable(std::string("cannot start: ") + std::strerror(errno));
  }
  curses_->frame_out = ::fdopen(curses_->frame_file, "w");
  if (curses_->frame_out == nullptr) {
    ::close(curses_->frame_file);
    curses_->frame_file = -1;
    throw TerminalUnavailable(std::string("cannot start: ") + std::strerror(errno));
  }

  curses_->utf8 = utf8;
  {
    std::optional<PrivateTerminfo> private_description;
    std::optional<ScopedEnvironment> database;
    if (widened) {
      private_description.emplace(term, *widened);
      if (private_description->ready()) {
        database.emplace("TERMINFO", private_description->folder().c_str());
      }
    }
    // Curses writes to a file, not to the terminal, so it cannot ask that for the
    // size: it is told one here and given the real one below.
    const std::string start_rows = std::to_string(kStartRows);
    const std::string start_columns = std::to_string(kStartColumns);
    ScopedEnvironment rows_variable("LINES", start_rows.c_str());
    ScopedEnvironment columns_variable("COLUMNS", start_columns.c_str());
    errno = 0;
    curses_->screen = newterm(term.c_str(), curses_->frame_out, stdin);
  }
  const int newterm_error = file_table_error(errno);
  if (curses_->screen == nullptr) {
    throw TerminalUnavailable(newterm_error == EMFILE || newterm_error == ENFILE
                                  ? std::string("cannot start: ") + std::strerror(newterm_error)
                                  : "terminal type '" + term + "' is not usable");
  }

  // The terminal's modes are the program's own business: curses talks to a file.
  if (::tcgetattr(STDIN_FILENO, &curses_->shell_modes) == 0) {
    curses_->have_modes = true;
    termios& modes = curses_->program_modes;
    modes = curses_->shell_modes;
    // Keys as they are typed, not echoed; Ctrl-S and Ctrl-Q are keys like any other, not
    // flow control, which would freeze the view; Enter is 13. Ctrl-C, Ctrl-\ and Ctrl-Z
    // keep their signals.
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    // Curses moves the cursor with line feeds and tabs, which must arrive as they are.
    modes.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL | ONLRET | TABDLY));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  }
  nonl();
  typeahead(-1);  // curses must not look for keys while it draws
  int height = kScreenRows, width = kScreenColumns;
  if (terminal_size(height, width)) resizeterm(height, width);
  curses_->set_up_colours();
  curses_->line_drawing = capability("smacs").has_value() && capability("acsc").has_value();
  curses_->keypad_start = capability("smkx").value_or("");
  curses_->keypad_stop = capability("rmkx").value_or("");
  curses_->show_cursor = capability("cnorm").value_or("");
  curses_->hide_cursor = capability("civis").value_or("");
  curses_->cursor_hidden = !curses_->hide_cursor.empty();
  curses_->plain_attributes = capability("sgr0").value_or("");
  curses_->ring = capability("bel").value_or("\a");
  // The first refresh would enter the alternate screen: what curses wrote so far is
  // dropped, and the first frame clears the screen from home on the normal screen.
  refresh();
  curses_->discard();
  clearok(curscr, TRUE);
  curses_->put(curses_->keypad_start);
  curses_->put(curses_->hide_cursor);
  erase();
  refresh();  // the screen is cleared before anything else happens
  curses_->forward();
}

TerminalDevice::~TerminalDevice() {
  end();
  if (curses_->screen != nullptr) delscreen(curses_->screen);
  if (curses_->frame_out != nullptr) std::fclose(curses_->frame_out);  // closes the file
}

void TerminalDevice::show(const CellGrid& cells, int cursor_row, int cursor_column) {
  frame_ = cells;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!ended_) draw();
}

void TerminalDevice::draw() {
  Curses& c = *curses_;
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    erase();
    const std::vector<std::string> notice = size_notice(COLS, LINES);
    for (std::size_t i = 0; i < notice.size(); ++i) {
      mvaddnstr(static_cast<int>(i), 0, notice[i].c_str(), COLS);
    }
    c.drawn_valid.fill(false);
    refresh();
    c.forward();
    return;
  }
  scroll_text_rows_if_moved();
  // Only the rows that changed go to curses, which keeps them.
  cchar_t row[kScreenColumns];
  for (int r = 0; r < kScreenRows; ++r) {
    if (c.drawn_valid[r] && same_row(c.drawn[r], frame_[r])) continue;
    for (int col = 0; col < kScreenColumns; ++col) row[col] = c.cell(frame_[r][col]);
    mvadd_wchnstr(r, 0, row, kScreenColumns);
  }
  for (int r = 0; r < kScreenRows; ++r) {
    c.drawn[r] = frame_[r];
    c.drawn_valid[r] = true;
  }
  if (c.cursor_hidden) {
    const int column = cursor_column_ > kScreenColumns ? kScreenColumns : cursor_column_;
    move(cursor_row_ - 1, column - 1);
  } else {
    move(kScreenRows - 1, kScreenColumns - 1);  // a cursor that shows covers the least here
  }
  refresh();
  if (!c.cursor_hidden) {
    // Where curses reckons it already stands after the last cell it wrote, it sends no
    // move; a terminal's idea of that spot may differ by a row. Sent outright, the
    // cursor is where curses believes it is.
    c.put(tparm(cursor_address, kScreenRows - 1, kScreenColumns - 1));
  }
  c.forward();
}

// When the text rows (2 to 25) moved up or down by one row since the last frame, curses'
// own copy of them is scrolled as well, so only the row that came in and the bar are
// handed over again; curses sends the terminal a scroll for it.
void TerminalDevice::scroll_text_rows_if_moved() {
  Curses& c = *curses_;
  constexpr int kFirst = 1;  // the first text row, counted from 0
  constexpr int kLast = kScreenRows - 1;
  for (int r = kFirst; r <= kLast; ++r) {
    if (!c.drawn_valid[r]) return;
  }
  auto moved = [&](int by) {
    for (int r = kFirst; r <= kLast; ++r) {
      const int from = r + by;
      if (from >= kFirst && from <= kLast && !same_row(frame_[r], c.drawn[from])) return false;
    }
    return true;
  };
  int by = 0;
  if (moved(1)) {
    by = 1;
  } else if (moved(-1)) {
    by = -1;
  }
  if (by == 0) return;
  wsetscrreg(stdscr, kFirst, kLast);
  scrollok(stdscr, TRUE);
  wscrl(stdscr, by);
  scrollok(stdscr, FALSE);
  wsetscrreg(stdscr, 0, LINES - 1);
  if (by > 0) {
    for (int r = kFirst; r < kLast; ++r) c.drawn[r] = c.drawn[r + 1];
    c.drawn_valid[kLast] = false;
  } else {
    for (int r = kLast; r > kFirst; --r) c.drawn[r] = c.drawn[r - 1];
    c.drawn_valid[kFirst] = false;
  }
}

void TerminalDevice::redraw_all() {
  erase();
  clearok(curscr, TRUE);
  curses_->drawn_valid.fill(false);
  draw();
}

void TerminalDevice::bell() {
  curses_->put(curses_->ring);
  curses_->forward();
}

bool TerminalDevice::handle_signals() {
  const PendingSignals pending = take_signals();
  if (pending.ending != 0) throw RunInterrupted{pending.ending};
  if (pending.stopped) suspend();
  const bool disturbed = pending.stopped || pending.resized;
  if (disturbed) {
    int height = LINES, width = COLS;
    if (terminal_size(height, width)) resizeterm(height, width);
    curses_->discard();  // what resizeterm wrote is superseded by the redraw
    redraw_all();
    input_fresh_ = false;
  }
  return disturbed;
}

int TerminalDevice::take_input(std::deque<Key>& keys, std::size_t limit) {
  handle_signals();
  return take_keys(keys, limit);
}

// Reads what the terminal has for us, into the free part of input_, waiting at most
// timeout_ms for the first byte. Whether anything came.
bool TerminalDevice::read_more(int timeout_ms) {
  if (input_length_ == input_.size()) return false;
  pollfd fd = {STDIN_FILENO, POLLIN, 0};
  // A signal (a resize) cuts the wait short: it goes on for the time that is left. One
  // that ends the run is seen by the caller's next look.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int ready;
  while ((ready = ::poll(&fd, 1, timeout_ms)) < 0 && errno == EINTR && ending_signal() == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    timeout_ms = static_cast<int>(std::max<long long>(0, left.count()));
  }
  if (ready <= 0 || (fd.revents & POLLIN) == 0) return false;
  const ssize_t got =
      ::read(STDIN_FILENO, input_.data() + input_length_, input_.size() - input_length_);
  if (got <= 0) return false;
  input_length_ += static_cast<std::size_t>(got);
  return true;
}

int TerminalDevice::take_keys(std::deque<Key>& keys, std::size_t limit) {
  int presses = 0;
  while (static_cast<std::size_t>(presses) < limit) {
    if (input_length_ == 0) {
      input_fresh_ = false;
      if (!read_more(0)) break;
    }
    const std::string_view bytes(input_.data(), input_length_);
    DecodedKey decoded = curses_->decoder->decode(bytes, false, input_fresh_);
    if (!decoded.found) {
      // The start of a sequence: the rest comes at once, or Esc stands alone.
      if (!read_more(input_length_ == 1 ? kEscapeDelayMs : kSequenceDelayMs)) {
        decoded = curses_->decoder->decode(bytes, true, input_fresh_);
      } else {
        continue;
      }
    }
    std::memmove(input_.data(), input_.data() + decoded.length, input_length_ - decoded.length);
    input_length_ -= decoded.length;
    keys.push_back(std::move(decoded.key));
    ++presses;
  }
  return presses;
}

int TerminalDevice::wait_input(std::deque<Key>& keys, std::size_t limit) {
  // Keys count as arriving together after an idle wait only when nothing (a stop, a
  // resize) came between: keys typed while the viewer was stopped piled up.
  bool disturbed = false;
  for (;;) {
    if (handle_signals()) disturbed = true;
    // What is already here is taken; for anything more the wait below asks the terminal.
    if (input_length_ > 0) {
      const int presses = take_keys(keys, limit);
      if (presses > 0) return presses;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw RunInterrupted{SIGHUP};
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      throw RunInterrupted{SIGHUP};  // the terminal went away
    }
    if (handle_signals()) disturbed = true;  // a signal that came with the keys
    if ((fds[0].revents & POLLIN) != 0 && input_length_ == 0) {
      const ssize_t got = ::read(STDIN_FILENO, input_.data(), input_.size());
      if (got > 0) {
        input_length_ = static_cast<std::size_t>(got);
        input_fresh_ = !disturbed;
      }
    }
  }
}

// The terminal as the shell had it, with the cursor visible where end() would leave it.
void TerminalDevice::give_terminal_back() {
  Curses& c = *curses_;
  c.put(c.plain_attributes);
  c.put(c.keypad_stop);
  c.put(c.show_cursor);
  place_cursor_after_console();
  c.forward();
  if (c.have_modes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &c.shell_modes);
}

void TerminalDevice::take_terminal_again() {
  Curses& c = *curses_;
  if (c.have_modes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &c.program_modes);
  c.put(c.keypad_start);
  c.put(c.hide_cursor);
  c.forward();
}

// Ctrl-Z: the terminal goes back to the shell and the process stops; once continued,
// the program takes the terminal again and the caller redraws.
void TerminalDevice::suspend() {
  give_terminal_back();
  stop_until_continued();
  take_terminal_again();
}

void TerminalDevice::end() {
  if (ended_ || curses_->screen == nullptr) return;
  ended_ = true;
  // Not endwin: it would send the description's exit from the alternate screen, which
  // some clear the screen with. Nothing sent here clears or repaints.
  give_terminal_back();
}

// Puts the terminal's cursor where the console's cursor stands, at the start of the
// next row when it is not in column 1, so what the shell writes next covers nothing.
// The caller sends it.
void TerminalDevice::place_cursor_after_console() {
  int row = cursor_row_;
  if (cursor_column_ != 1) ++row;
  if (LINES < kScreenRows || COLS < kScreenColumns) row = LINES;  // below the notice
  Curses& c = *curses_;
  if (row > kScreenRows) {
    c.put(tparm(cursor_address, kScreenRows - 1, 0));
    c.pending += "\r\n";
  } else {
    c.put(tparm(cursor_address, row - 1, 0));
  }
}

void TerminalDevice::write_plain(std::string_view text) {
  write_all(STDOUT_FILENO, text.data(), text.size());
}

bool TerminalDevice::plain_is_console() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

void TerminalDevice::wait_plain_key() {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::usleep(250 * 1000);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  input_length_ = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // The wait ends with a key, or with a signal that ends the run (the terminal's modes
  // back first); Ctrl-Z stops; a resize changes nothing on a plain report.
  for (;;) {
    const PendingSignals pending = take_signals();
    if (pending.ending != 0) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      throw RunInterrupted{pending.ending};
    }
    if (pending.stopped) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      stop_until_continued();
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
    char byte;
    if ((fds[0].revents & POLLIN) != 0 && ::read(STDIN_FILENO, &byte, 1) == 1) break;
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace pagorin
