#include "screen/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The curses headers define macros that collide with ordinary names (erase, move,
// clear, lines, columns, ...): they stay inside this one file, after every other header.
#include <curses.h>
#include <term.h>
#undef bell  // the terminfo capability; the name is ConsoleDevice's

#include "screen/cp437.h"

namespace pagorin {
namespace {

// Esc alone acts after this many milliseconds without a following byte.
constexpr int kEscapeDelayMs = 25;

// PC colour numbers 0 to 7 in the terminal's ANSI order.
constexpr short kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The signals that end the run. They only set a flag (a byte down a pipe); the wait for
// input sees it and the run ends normally.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int g_signal_pipe[2] = {-1, -1};

extern "C" void note_signal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] ssize_t ignored = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

void install_signal_handlers() {
  if (g_signal_pipe[0] < 0) {
    if (::pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
      throw TerminalUnavailable("cannot create a pipe for signals");
    }
  }
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait for input must wake up
  for (int signo : kEndingSignals) {
    // A signal the caller ignores (nohup, a background job's SIGINT) stays ignored.
    struct sigaction before {};
    if (::sigaction(signo, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signo, &action, nullptr);
  }
  for (int signo : {SIGWINCH, SIGTSTP, SIGCONT}) ::sigaction(signo, &action, nullptr);
}

// What the signals that came since the last look ask for.
struct PendingSignals {
  int ending = 0;  // the first signal that ends the run, or 0
  bool suspended = false;
  bool resized = false;  // or continued after a stop: the terminal may have changed
};

PendingSignals take_signals() {
  PendingSignals pending;
  unsigned char signals[64];
  ssize_t got;
  while ((got = ::read(g_signal_pipe[0], signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (signals[i] == SIGWINCH || signals[i] == SIGCONT) {
        pending.resized = true;
      } else if (signals[i] == SIGTSTP) {
        pending.suspended = true;
      } else if (pending.ending == 0) {
        pending.ending = signals[i];
      }
    }
  }
  return pending;
}

// Ctrl-S and Ctrl-Q are keys like any other, not the terminal's flow control, which
// would freeze the view until Ctrl-Q. Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals.
void allow_every_key() {
  termios modes {};
  if (::tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
  ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();  // curses restores these modes after a stop
}

// Stops the process as Ctrl-Z would have without our handler, and returns once it is
// continued.
void stop_until_continued() {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &plain, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

// What a terminal without a UTF-8 locale shows: the line-drawing set where it has the
// shape (the letter is the terminal's alternate-set code), otherwise an ASCII stand-in.
char line_drawing_code(uint8_t b) {
  switch (b) {
    case 179: case 186: return 'x';
    case 180: case 181: case 182: case 185: return 'u';
    case 183: case 184: case 187: case 191: return 'k';
    case 188: case 189: case 190: case 217: return 'j';
    case 192: case 200: case 211: case 212: return 'm';
    case 193: case 202: case 207: case 208: return 'v';
    case 194: case 203: case 209: case 210: return 'w';
    case 195: case 198: case 199: case 204: return 't';
    case 196: case 205: return 'q';
    case 197: case 206: case 215: case 216: return 'n';
    case 201: case 213: case 214: case 218: return 'l';
    case 219: case 220: case 221: case 222: case 223: case 254: return '0';
    case 176: return 'h';
    case 177: case 178: return 'a';
    case 248: return 'f';
    case 241: return 'g';
    case 249: case 250: case 7: return '~';
    case 243: return 'y';
    case 242: return 'z';
    case 227: return '{';
    case 156: return '}';
    case 24: return '-';
    case 25: return '.';
    case 26: return '+';
    case 27: return ',';
    case 4: return '`';
    default: return 0;
  }
}

char ascii_stand_in(uint8_t b) {
  static constexpr char kLow[] = " @@****.o.Oooff*><|!PS-|^v><L-^v";
  static constexpr char kHigh[] =
      "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>"
      "################" "################" "################"
      "aBGpSsmtFTOd8fEn" "=+><||/=o.. n2# ";
  if (b < 32) return kLow[b];
  if (b == 127) return '^';
  if (b < 128) return static_cast<char>(b);
  return kHigh[b - 128];
}

// Codes of our own for keypad keys that stand for a character: the code minus this.
constexpr int kTextKey = 0x7000;
constexpr int kAsciiEnd = 0x80;

// An extended key the viewer has no use for. An Alt (Meta) chord is one too: the
// terminal sends Esc and the key together, the PC knows the chord as an extended key,
// and it must not end the run as an Esc would.
const Key kUnusedKey("\0\0", 2);
constexpr wint_t kEscape = 27;

struct KeyName {
  int code;
  const char* text;
  std::size_t length;
};

#define PAGORIN_SCAN(c) "\0" c, 2
const KeyName kKeyNames[] = {
    {KEY_UP, PAGORIN_SCAN("H")},    {KEY_DOWN, PAGORIN_SCAN("P")},
    {KEY_LEFT, PAGORIN_SCAN("K")},  {KEY_RIGHT, PAGORIN_SCAN("M")},
    {KEY_HOME, PAGORIN_SCAN("G")},  {KEY_END, PAGORIN_SCAN("O")},
    {KEY_PPAGE, PAGORIN_SCAN("I")}, {KEY_NPAGE, PAGORIN_SCAN("Q")},
    {KEY_A1, PAGORIN_SCAN("G")},    {KEY_A3, PAGORIN_SCAN("I")},
    {KEY_C1, PAGORIN_SCAN("O")},    {KEY_C3, PAGORIN_SCAN("Q")},
    {KEY_B2, PAGORIN_SCAN("L")},    {KEY_IC, PAGORIN_SCAN("R")},
    {KEY_DC, PAGORIN_SCAN("S")},    {KEY_BTAB, PAGORIN_SCAN("\x0F")},
    {KEY_F(1), PAGORIN_SCAN(";")},  {KEY_F(2), PAGORIN_SCAN("<")},
    {KEY_F(3), PAGORIN_SCAN("=")},  {KEY_F(4), PAGORIN_SCAN(">")},
    {KEY_F(5), PAGORIN_SCAN("?")},  {KEY_F(6), PAGORIN_SCAN("@")},
    {KEY_F(7), PAGORIN_SCAN("A")},  {KEY_F(8), PAGORIN_SCAN("B")},
    {KEY_F(9), PAGORIN_SCAN("C")},  {KEY_F(10), PAGORIN_SCAN("D")},
    {KEY_F(11), PAGORIN_SCAN("\x85")}, {KEY_F(12), PAGORIN_SCAN("\x86")},
    {KEY_ENTER, "\r", 1},           {KEY_BACKSPACE, "\b", 1},
};
#undef PAGORIN_SCAN

// Sequences that common terminals (xterm, tmux and screen, the Linux console, rxvt) send
// for the keys the viewer knows, whatever the terminal description says.
const KeyName kExtraSequences[] = {
    {KEY_UP, "\x1b[A", 3},     {KEY_UP, "\x1bOA", 3},     {KEY_DOWN, "\x1b[B", 3},
    {KEY_DOWN, "\x1bOB", 3},   {KEY_RIGHT, "\x1b[C", 3},  {KEY_RIGHT, "\x1bOC", 3},
    {KEY_LEFT, "\x1b[D", 3},   {KEY_LEFT, "\x1bOD", 3},   {KEY_HOME, "\x1b[H", 3},
    {KEY_HOME, "\x1bOH", 3},   {KEY_HOME, "\x1b[1~", 4},  {KEY_HOME, "\x1b[7~", 4},
    {KEY_END, "\x1b[F", 3},    {KEY_END, "\x1bOF", 3},    {KEY_END, "\x1b[4~", 4},
    {KEY_END, "\x1b[8~", 4},   {KEY_PPAGE, "\x1b[5~", 4}, {KEY_NPAGE, "\x1b[6~", 4},
    {KEY_F(1), "\x1bOP", 3},   {KEY_F(1), "\x1b[11~", 5}, {KEY_F(1), "\x1b[[A", 4},
    // The numeric keypad in application mode (which keypad mode turns on) sends these:
    // the keys act as the PC's keypad without Num Lock, as printed on them.
    {KEY_A1, "\x1bOw", 3},     {KEY_UP, "\x1bOx", 3},     {KEY_A3, "\x1bOy", 3},
    {KEY_LEFT, "\x1bOt", 3},   {KEY_B2, "\x1bOu", 3},     {KEY_RIGHT, "\x1bOv", 3},
    {KEY_C1, "\x1bOq", 3},     {KEY_DOWN, "\x1bOr", 3},   {KEY_C3, "\x1bOs", 3},
    {KEY_IC, "\x1bOp", 3},     {KEY_DC, "\x1bOn", 3},     {KEY_ENTER, "\x1bOM", 3},
    {kTextKey + '*', "\x1bOj", 3}, {kTextKey + '+', "\x1bOk", 3},
    {kTextKey + '-', "\x1bOm", 3}, {kTextKey + '/', "\x1bOo", 3},
    {kTextKey + '=', "\x1bOX", 3},
};

struct KeypadName {
  const char* name;
  int code;
};

const KeypadName kKeypadNames[] = {
    {"ka2", KEY_UP},          {"kc2", KEY_DOWN},        {"kb1", KEY_LEFT},
    {"kb3", KEY_RIGHT},       {"kpZRO", KEY_IC},        {"kpDOT", KEY_DC},
    {"kpADD", kTextKey + '+'}, {"kpSUB", kTextKey + '-'}, {"kpMUL", kTextKey + '*'},
    {"kpDIV", kTextKey + '/'}, {"kpCMA", kTextKey + ','},
};

std::string notice_text(int height, int width) {
  return "pagorin needs a terminal of at least 80x25; this one is " +
         std::to_string(width) + "x" + std::to_string(height) + ".";
}

int put_stdout(int c) { return std::putchar(c); }

}  // namespace

struct TerminalDevice::Curses {
  SCREEN* screen = nullptr;
  bool utf8 = false;
  bool colour = false;
  bool sixteen_colours = false;
  short pair_of[16][8] = {};
  short next_pair = 1;

  short pair_for(int fg, int bg) {
    if (!colour) return 0;
    short& pair = pair_of[fg][bg];
    if (pair == 0) {
      if (next_pair >= COLOR_PAIRS) return 1;
      init_pair(next_pair, static_cast<short>(fg), static_cast<short>(bg));
      pair = next_pair++;
    }
    return pair;
  }

  cchar_t cell(const Cell& c) {
    attr_t attr = A_NORMAL;
    int fg = c.fg;
    if (fg >= 16) {
      attr |= A_BLINK;
      fg -= 16;
    }
    int terminal_fg = kAnsiColour[fg % 8] + (fg >= 8 ? 8 : 0);
    const int terminal_bg = kAnsiColour[c.bg % 8];
    if (!sixteen_colours && terminal_fg >= 8) {
      attr |= A_BOLD;
      terminal_fg -= 8;
    }
    if (!colour && c.bg % 8 != 0) attr |= A_REVERSE;
    wchar_t text[2] = {0, 0};
    if (utf8) {
      text[0] = static_cast<wchar_t>(cp437_glyph(c.byte));
    } else if (const char code = line_drawing_code(c.byte)) {
      text[0] = static_cast<wchar_t>(code);
      attr |= A_ALTCHARSET;
    } else {
      text[0] = static_cast<wchar_t>(ascii_stand_in(c.byte));
    }
    cchar_t out;
    setcchar(&out, text, attr, pair_for(terminal_fg, terminal_bg), nullptr);
    return out;
  }
};

TerminalDevice::TerminalDevice(bool utf8) : curses_(std::make_unique<Curses>()) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw TerminalUnavailable("TERM is not set");

  // A terminal that cannot place the cursor cannot show the console. Asked before
  // curses starts, so that nothing is written to it.
  int setup_error = 0;
  if (setupterm(term, STDOUT_FILENO, &setup_error) != OK) {
    throw TerminalUnavailable(std::string("unknown or unusable terminal type '") + term + "'");
  }
  const char* cup = tigetstr("cup");
  const bool places_cursor = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!places_cursor) {
    throw TerminalUnavailable(std::string("terminal type '") + term +
                              "' cannot place the cursor");
  }

  // Our handlers first: ncurses then leaves these signals alone.
  install_signal_handlers();
  curses_->utf8 = utf8;
  curses_->screen = newterm(nullptr, stdout, stdin);
  if (curses_->screen == nullptr) {
    throw TerminalUnavailable(std::string("unknown or unusable terminal type '") + term + "'");
  }
  cbreak();
  noecho();
  nonl();
  allow_every_key();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(0);
  if (has_colors()) {
    start_color();
    // Pair 0 becomes the terminal's own default colours, which the console never uses:
    // without this, curses takes light grey on black for the default and draws those
    // cells in whatever colours the terminal happens to default to.
    use_default_colors();
    curses_->colour = true;
    curses_->sixteen_colours = COLORS >= 16;
  }
  // No alternate screen: the first refresh enters it, so leave it straight away and
  // never enter it again; the last frame then stays on the terminal after the end.
  refresh();
  if (exit_ca_mode != nullptr) {
    putp(exit_ca_mode);  // through stdio, so flush it before curses writes again
    std::fflush(stdout);
    // Back on the normal screen the cursor is wherever the shell left it, and the
    // screen holds the shell's text: the first frame clears it and starts from home.
    clearok(curscr, TRUE);
  }
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
  for (const KeyName& k : kExtraSequences) {
    const std::string sequence(k.text, k.length);
    if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), k.code);
  }
}

TerminalDevice::~TerminalDevice() {
  end();
  if (curses_->screen != nullptr) delscreen(curses_->screen);
}

void TerminalDevice::show(const CellGrid& cells, int cursor_row, int cursor_column) {
  frame_ = cells;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!ended_) draw();
}

void TerminalDevice::draw() {
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    erase();
    const std::string notice = notice_text(LINES, COLS);
    mvaddnstr(0, 0, notice.c_str(), COLS);
    refresh();
    return;
  }
  cchar_t row[kScreenColumns];
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) row[c] = curses_->cell(frame_[r][c]);
    mvadd_wchnstr(r, 0, row, kScreenColumns);
  }
  const int column = cursor_column_ > kScreenColumns ? kScreenColumns : cursor_column_;
  move(cursor_row_ - 1, column - 1);
  refresh();
}

void TerminalDevice::bell() { ::beep(); }

bool TerminalDevice::handle_signals() {
  const PendingSignals pending = take_signals();
  if (pending.ending != 0) throw ConsoleInterrupted{pending.ending};
  if (pending.suspended) suspend();
  const bool redraw = pending.suspended || pending.resized;
  if (redraw) {
    reset_prog_mode();
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    erase();
    clearok(curscr, TRUE);
    draw();
  }
  return redraw;
}

int TerminalDevice::take_input(std::deque<Key>& keys) { return take_keys(keys, false); }

// With `chords`, an Esc followed at once by a character is one Alt chord. That holds
// only for the first keys after an idle wait: keys that piled up while the viewer was
// busy (or stopped) come one right after the other whatever time there was between
// them, and an Esc among them is an Esc.
int TerminalDevice::take_keys(std::deque<Key>& keys, bool chords) {
  if (handle_signals()) chords = false;
  int presses = 0;
  wint_t ch;
  int kind;
  // Whether the last key taken was an Esc: ncurses hands over an Esc with a character
  // right behind it (within its escape delay) as the two, one after the other.
  bool after_escape = false;
  while ((kind = wget_wch(stdscr, &ch)) != ERR) {
    if (kind == KEY_CODE_YES) {
      after_escape = false;
      if (ch == KEY_RESIZE) continue;
      keys.push_back(function_key(static_cast<int>(ch)));
    } else if (chords && after_escape && ch != kEscape) {
      after_escape = false;
      keys.back() = kUnusedKey;  // Alt and a key: one press, not two
      continue;
    } else {
      after_escape = ch == kEscape;
      if (ch < kAsciiEnd) {
        keys.push_back(Key(1, static_cast<char>(ch)));
      } else if (curses_->utf8) {
        keys.push_back(Key(1, static_cast<char>(cp437_from_unicode(ch))));
      } else {
        keys.push_back(Key(1, static_cast<char>(ch & 0xFF)));
      }
    }
    ++presses;
  }
  return presses;
}

// The console's key for a curses key code.
Key TerminalDevice::function_key(int code) {
  // Keypad keys some terminal descriptions name as extended capabilities (xterm's):
  // curses gives them codes of its own, known only by name.
  if (code > KEY_MAX) {
    if (const char* name = keyname(code)) {
      for (const KeypadName& k : kKeypadNames) {
        if (std::strcmp(name, k.name) == 0) code = k.code;
      }
    }
  }
  for (const KeyName& k : kKeyNames) {
    if (k.code == code) return Key(k.text, k.length);
  }
  if (code >= kTextKey && code < kTextKey + kAsciiEnd) {
    return Key(1, static_cast<char>(code - kTextKey));
  }
  return kUnusedKey;
}

int TerminalDevice::wait_input(std::deque<Key>& keys) {
  bool woken = false;
  for (;;) {
    const int presses = take_keys(keys, woken);
    if (presses > 0) return presses;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw ConsoleInterrupted{SIGHUP};
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      throw ConsoleInterrupted{SIGHUP};  // the terminal went away
    }
    woken = true;
  }
}

// Ctrl-Z: the terminal goes back to the shell's modes, with the cursor visible where
// end() would leave it, and the process stops; once continued, the caller takes the
// program's modes back and redraws. Not endwin: the refresh after it would enter the
// alternate screen again.
void TerminalDevice::suspend() {
  curs_set(1);
  place_cursor_after_console();
  def_prog_mode();
  reset_shell_mode();
  stop_until_continued();
  curs_set(0);
}

void TerminalDevice::end() {
  if (ended_ || curses_->screen == nullptr) return;
  ended_ = true;
  curs_set(1);
  endwin();
  // endwin leaves the cursor in the bottom row.
  place_cursor_after_console();
}

// Puts the terminal's cursor where the console's cursor stands, at the start of the
// next row when it is not in column 1, so what the shell writes next covers nothing.
void TerminalDevice::place_cursor_after_console() {
  int row = cursor_row_;
  if (cursor_column_ != 1) ++row;
  if (row > kScreenRows) {
    tputs(tparm(cursor_address, kScreenRows - 1, 0), 1, put_stdout);
    std::fputs("\n", stdout);
  } else {
    tputs(tparm(cursor_address, row - 1, 0), 1, put_stdout);
  }
  std::fflush(stdout);
}

void TerminalDevice::write_plain(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool TerminalDevice::plain_is_console() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

void TerminalDevice::wait_plain_key() {
  termios saved {};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::usleep(250 * 1000);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char byte;
  // A signal interrupts the read: one that ends the run ends it here too, with the
  // terminal's modes back; Ctrl-Z stops; a resize changes nothing on a plain report.
  while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    const PendingSignals pending = take_signals();
    if (pending.ending != 0) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      throw ConsoleInterrupted{pending.ending};
    }
    if (pending.suspended) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      stop_until_continued();
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace pagorin
