#include "terminal/terminal_caps.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "process/process_limits.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_messages.h"

namespace pagorin {
namespace {

constexpr std::string_view kCsi = "\x1b[";
// setupterm keeps no name longer than this; a longer TERM names no known type.
constexpr std::size_t kLongestTerminalName = 512;

// The capabilities that take parameters, expanded where they are used.
constexpr std::string_view kParameterised[] = {"cup", "csr",   "cuf",   "dl",   "il",  "ich",
                                               "dch", "setaf", "setab", "setf", "setb"};

// acsc is a table of pairs of characters, never sent: a '%' in it is a character.
constexpr std::string_view kTable = "acsc";

// Whether a string without parameters still works on terminfo's stack or variables
// (ctrm's sgr0 sets %PA): only then is it expanded as a program.
bool runs_a_program(std::string_view s) {
  for (std::size_t at = s.find('%'); at != std::string_view::npos && at + 1 < s.size();
       at = s.find('%', at + 2)) {
    if (std::string_view("{Pg?").find(s[at + 1]) != std::string_view::npos) return true;
  }
  return false;
}

// Any other '%' is the character itself, and "%%" one of them (tvi950's rmacs is \E%%,
// tvi955's \E%, tek4107's sgr0 holds \E%!1).
std::string with_percent_signs(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  return out;
}

// The description's capabilities with their padding taken out, as the console uses them.
struct Description {
  const TerminalDescription& terminfo;

  // A string as the terminal is to get it. One without parameters may still hold a '%':
  // as a character, spelt once or as "%%", or, rarely, as a program of terminfo's.
  std::string string(const char* name) const {
    std::string s = terminfo.string(name);
    if (s.find('%') != std::string::npos && name != kTable &&
        std::find(std::begin(kParameterised), std::end(kParameterised), name) ==
            std::end(kParameterised)) {
      s = runs_a_program(s) ? terminfo.expand(s, 0, 0) : with_percent_signs(s);
    }
    return strip_padding(s);
  }
  bool flag(const char* name) const { return terminfo.flag(name); }
  int number(const char* name) const { return terminfo.number(name); }
  // A parameterised string expanded for these values.
  std::string expand(const std::string& format, long p1, long p2 = 0) const {
    if (format.empty()) return {};
    return strip_padding(terminfo.expand(format, p1, p2));
  }
  // The string that does a thing once (dl1), or else its counted form expanded for a
  // count of 1 (dl).
  std::string string_for_one(const char* single, const char* counted) const {
    std::string s = string(single);
    return s.empty() ? expand(string(counted), 1) : s;
  }
};

// Whether s is ESC [ digits-and-semicolons m.
bool is_sgr(std::string_view s) {
  if (s.size() < 3 || s.substr(0, 2) != kCsi || s.back() != 'm') return false;
  for (char c : s.substr(2, s.size() - 3)) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

struct DigitRun {
  std::size_t begin, end;
  int value;
};

std::vector<DigitRun> digit_runs(std::string_view s) {
  std::vector<DigitRun> runs;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] < '0' || s[i] > '9') {
      ++i;
      continue;
    }
    std::size_t j = i;
    int value = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && value < 100000) {
      value = value * 10 + (s[j] - '0');
      ++j;
    }
    runs.push_back({i, j, value});
    i = j;
  }
  return runs;
}

// The cursor address as pieces around two decimal numbers, when the description's cup
// has that shape for every position of the console; otherwise the table of positions.
CursorAddress cursor_address_of(const Description& d, const std::string& cup) {
  CursorAddress address;
  constexpr int kProbeRow = 3, kProbeColumn = 17;
  const std::string probe = d.expand(cup, kProbeRow, kProbeColumn);
  const std::vector<DigitRun> runs = digit_runs(probe);
  bool found = false;
  for (std::size_t i = 0; i < runs.size() && !found; ++i) {
    for (std::size_t j = i + 1; j < runs.size() && !found; ++j) {
      for (bool column_first : {false, true}) {
        CursorAddress candidate;
        candidate.prefix = probe.substr(0, runs[i].begin);
        candidate.separator = probe.substr(runs[i].end, runs[j].begin - runs[i].end);
        candidate.suffix = probe.substr(runs[j].end);
        candidate.column_first = column_first;
        const int first = runs[i].value, second = runs[j].value;
        candidate.row_base = (column_first ? second : first) - kProbeRow;
        candidate.column_base = (column_first ? first : second) - kProbeColumn;
        bool fits = true;
        const int checks[][2] = {{0, 0}, {24, 79}, {9, 10}, {10, 9}, {0, 79}, {24, 0}, {21, 68}};
        for (const auto& rc : checks) {
          std::string ours;
          candidate.append(ours, rc[0], rc[1]);
          if (ours != d.expand(cup, rc[0], rc[1])) {
            fits = false;
            break;
          }
        }
        if (fits) {
          address = candidate;
          found = true;
          break;
        }
      }
    }
  }
  if (!found) {
    address.table.reserve(kScreenRows * kScreenColumns);
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) address.table.push_back(d.expand(cup, r, c));
    }
  }
  return address;
}

// A one-count sequence as the text around its count, when it has that shape.
CountedSequence counted_sequence_of(const Description& d, const std::string& format) {
  CountedSequence sequence;
  if (format.empty()) return sequence;
  const std::string seven = d.expand(format, 7), thirteen = d.expand(format, 13);
  const std::size_t at = seven.find('7');
  if (at == std::string::npos || seven.find('7', at + 1) != std::string::npos) return sequence;
  CountedSequence candidate{seven.substr(0, at), seven.substr(at + 1)};
  std::string check;
  candidate.append(check, 13);
  if (check == thirteen && !candidate.empty()) sequence = candidate;
  return sequence;
}

// A direct colour's string. Direct-colour descriptions take values below 8 as palette
// colours (xterm-direct sends 0 as SGR 30, the theme's black, not the PC's): black is
// then spelt as the description spells every other RGB value, with its three parts 0.
std::string direct_colour(const Description& d, const std::string& format, int rgb) {
  constexpr int kPaletteValues = 8;
  if (rgb >= kPaletteValues) return d.expand(format, rgb);
  // The description's form for any RGB value, as the text around its three parts.
  auto spelt = [&d, &format](int value, int red, int green, int blue, std::string& pattern) {
    const std::string s = d.expand(format, value);
    const std::vector<DigitRun> runs = digit_runs(s);
    if (runs.size() < 3) return false;
    const DigitRun* parts = &runs[runs.size() - 3];
    if (parts[0].value != red || parts[1].value != green || parts[2].value != blue) return false;
    pattern = s.substr(0, parts[0].begin) + "0" +
              s.substr(parts[0].end, parts[1].begin - parts[0].end) + "0" +
              s.substr(parts[1].end, parts[2].begin - parts[1].end) + "0" + s.substr(parts[2].end);
    return true;
  };
  std::string black, check;
  if (spelt(0x0A0B0C, 10, 11, 12, black) && spelt(0x123456, 0x12, 0x34, 0x56, check) &&
      black == check) {
    return black;
  }
  return d.expand(format, rgb);
}

void read_colours(const Description& d, TerminalCaps& caps) {
  const int colours = d.number("colors");
  const std::string setaf = d.string("setaf"), setab = d.string("setab");
  const std::string setf = d.string("setf"), setb = d.string("setb");
  const bool direct = d.flag("RGB") || colours >= 0x1000000;
  if (!setaf.empty() && !setab.empty() && colours >= 8) {
    if (direct) {
      caps.depth = ColourDepth::kSixteen;
      for (int t = 0; t < 16; ++t) {
        caps.foreground[t] = direct_colour(d, setaf, pc_palette_rgb(t));
        caps.background[t] = direct_colour(d, setab, pc_palette_rgb(t));
      }
    } else if (colours < 16 && sets_standard_sgr_colours(setaf, setab)) {
      // Every terminal that takes SGR 30-37 takes 90-97 for the bright colours.
      caps.depth = ColourDepth::kSixteen;
      for (int t = 0; t < 16; ++t) {
        caps.foreground[t] = std::string(kCsi) + std::to_string(t < 8 ? 30 + t : 82 + t) + "m";
        caps.background[t] = std::string(kCsi) + std::to_string(t < 8 ? 40 + t : 92 + t) + "m";
      }
      if (caps.blink.empty()) caps.blink = "\x1b[5m";
    } else {
      caps.depth = colour_depth(colours);
      const int named = caps.depth == ColourDepth::kSixteen ? 16 : 8;
      for (int t = 0; t < named; ++t) {
        caps.foreground[t] = d.expand(setaf, t);
        caps.background[t] = d.expand(setab, t);
      }
    }
  } else if (!setf.empty() && !setb.empty() && colours >= 8) {
    // The older strings number red and blue the other way round.
    caps.depth = colour_depth(colours);
    const int named = caps.depth == ColourDepth::kSixteen ? 16 : 8;
    for (int t = 0; t < named; ++t) {
      const int swapped = (t & 8) | (t & 2) | ((t & 1) << 2) | ((t & 4) >> 2);
      caps.foreground[t] = d.expand(setf, swapped);
      caps.background[t] = d.expand(setb, swapped);
    }
  } else {
    caps.depth = ColourDepth::kMonochrome;
  }
}

// Whether every attribute and colour string the renderer may send is ESC [ params m.
bool all_joinable(const TerminalCaps& caps) {
  if (!caps.cup_starts_with_csi) return false;
  // sgr0 may also reset the character set (ESC ( B, SI): the renderer keeps track of
  // that itself, so a joined reset needs only its ESC [ m.
  const std::string_view off = caps.attributes_off;
  if (off.find("\x1b[m") == std::string_view::npos &&
      off.find("\x1b[0m") == std::string_view::npos) {
    return false;
  }
  for (const std::string* s : {&caps.bold, &caps.blink, &caps.reverse}) {
    if (!s->empty() && !is_sgr(*s)) return false;
  }
  const int named = caps.depth == ColourDepth::kSixteen     ? 16
                    : caps.depth == ColourDepth::kEightBold ? 8
                                                            : 0;
  for (int t = 0; t < named; ++t) {
    if (!is_sgr(caps.foreground[t]) || !is_sgr(caps.background[t])) return false;
  }
  return true;
}

void read_alt_charset(const Description& d, TerminalCaps& caps) {
  caps.enter_alt_charset = d.string("smacs");
  caps.exit_alt_charset = d.string("rmacs");
  caps.enable_alt_charset = d.string("enacs");
  const std::string acsc = d.string("acsc");
  if (caps.enter_alt_charset.empty()) return;
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(acsc[i]);
    const auto drawn = static_cast<unsigned char>(acsc[i + 1]);
    // A byte that a terminal would act on (C0, DEL, or C1 where it reads 8-bit
    // controls) is never sent as a glyph.
    if (letter < 128 && drawn >= 0x20 && drawn != 0x7f && !(drawn >= 0x80 && drawn <= 0x9f)) {
      caps.alt_charset[letter] = static_cast<char>(drawn);
    }
  }
}

}  // namespace

void CursorAddress::append(std::string& out, int row, int column) const {
  if (!table.empty()) {
    out += table[static_cast<std::size_t>(row * kScreenColumns + column)];
    return;
  }
  char digits[16];
  out += prefix;
  const int first = column_first ? column + column_base : row + row_base;
  const int second = column_first ? row + row_base : column + column_base;
  out.append(digits, std::to_chars(digits, digits + sizeof digits, first).ptr);
  out += separator;
  out.append(digits, std::to_chars(digits, digits + sizeof digits, second).ptr);
  out += suffix;
}

std::size_t CursorAddress::length(int row, int column) const {
  if (!table.empty()) return table[static_cast<std::size_t>(row * kScreenColumns + column)].size();
  auto width = [](int n) -> std::size_t { return n >= 100 ? 3 : n >= 10 ? 2 : 1; };
  return prefix.size() + separator.size() + suffix.size() + width(row + row_base) +
         width(column + column_base);
}

void CountedSequence::append(std::string& out, int count) const {
  char digits[16];
  out += prefix;
  out.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
  out += suffix;
}

std::string terminal_reset_of(const TerminalCaps& caps) {
  // ASCII as the G0 set: sent once, by the description's own strings where they hold it
  // (sgr0, rmacs or enacs), else by ECMA-48's.
  constexpr std::string_view kAsciiAsG0 = "\x1b(B";
  auto holds_ascii_as_g0 = [&](const std::string& s) {
    return s.find(kAsciiAsG0) != std::string::npos;
  };
  const bool described_ascii = holds_ascii_as_g0(caps.attributes_off) ||
                               holds_ascii_as_g0(caps.exit_alt_charset) ||
                               holds_ascii_as_g0(caps.enable_alt_charset);
  const bool follows_ecma48 = caps.cup_starts_with_csi;
  std::string out;
  if (follows_ecma48) {
    // No names in terminfo: screen-wide reverse video, origin mode and newline mode
    // (where a line feed also returns the carriage) off, the unshifted set (SI).
    out += "\x1b[?5l\x1b[?6l\x1b[20l\x0f";
    if (!described_ascii) out += kAsciiAsG0;
  }
  out += caps.attributes_off;
  // An rmacs that is only ESC ( B has nothing to add to an sgr0 that sent it.
  if (caps.exit_alt_charset != kAsciiAsG0 || !holds_ascii_as_g0(caps.attributes_off)) {
    out += caps.exit_alt_charset;
  }
  out += caps.enable_alt_charset;
  if (!caps.insert_mode_off.empty()) {
    out += caps.insert_mode_off;
  } else if (follows_ecma48) {
    out += "\x1b[4l";
  }
  if (caps.auto_margins) {
    if (!caps.autowrap_on.empty()) {
      out += caps.autowrap_on;
    } else if (follows_ecma48) {
      out += "\x1b[?7h";
    }
  }
  if (!caps.scroll_region_all.empty()) {
    out += caps.scroll_region_all;
  } else if (follows_ecma48) {
    // A description without csr (ansi) still meets terminals that took a region from an
    // earlier program; lines deleted at row 2 would move only the rows inside it.
    out += "\x1b[r";
  }
  return out;
}

std::string strip_padding(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t close = s.find('>', i + 2);
      if (close != std::string_view::npos) {
        const std::string_view inside = s.substr(i + 2, close - i - 2);
        if (!inside.empty() &&
            inside.find_first_not_of("0123456789.*/") == std::string_view::npos) {
          i = close;
          continue;
        }
      }
    }
    out += s[i];
  }
  return out;
}

bool sets_standard_sgr_colours(std::string_view setaf, std::string_view setab) {
  return setaf == "\x1b[3%p1%dm" && setab == "\x1b[4%p1%dm";
}

std::optional<TerminalCaps> read_terminal_caps(const TerminalDescription& description, bool utf8) {
  const Description d{description};
  TerminalCaps caps;
  const std::string cup = d.string("cup");
  if (cup.empty()) return std::nullopt;
  caps.cup_starts_with_csi = cup.starts_with(kCsi);
  caps.cursor_address = cursor_address_of(d, cup);
  caps.carriage_return = d.string("cr");
  if (caps.carriage_return.empty()) caps.carriage_return = "\r";
  caps.cursor_down = d.string("cud1");
  caps.cursor_left = d.string("cub1");
  caps.cursor_right_by = counted_sequence_of(d, d.string("cuf"));
  caps.cursor_invisible = d.string("civis");
  caps.cursor_normal = d.string("cnorm");

  caps.clear_screen = d.string("clear");
  const std::string csr = d.string("csr");
  if (!csr.empty()) {
    caps.scroll_region_text_rows = d.expand(csr, 1, kScreenRows - 1);
    // Back to the whole terminal: whatever its size where ECMA-48's defaults hold; else
    // as many rows as the description names.
    caps.scroll_region_all = caps.cup_starts_with_csi
                                 ? std::string(kCsi) + "r"
                                 : d.expand(csr, 0, std::max(d.number("lines"), 1) - 1);
  }
  caps.scroll_forward = d.string("ind");
  caps.scroll_reverse = d.string("ri");
  caps.delete_line = d.string_for_one("dl1", "dl");
  caps.insert_line = d.string_for_one("il1", "il");

  caps.auto_margins = d.flag("am");
  caps.eat_newline_glitch = d.flag("xenl");
  caps.autowrap_off = d.string("rmam");
  caps.autowrap_on = d.string("smam");
  caps.insert_character = d.string_for_one("ich1", "ich");
  caps.delete_character = d.string_for_one("dch1", "dch");
  caps.insert_mode_on = d.string("smir");
  caps.insert_mode_off = d.string("rmir");

  caps.attributes_off = d.string("sgr0");
  caps.bold = d.string("bold");
  caps.blink = d.string("blink");
  caps.reverse = d.string("rev");
  // Standout is reverse video on the terminals that have it but no rev (vt100-nav, h19,
  // hp).
  if (caps.reverse.empty()) caps.reverse = d.string("smso");
  read_colours(d, caps);
  caps.joinable_sgr = all_joinable(caps);

  caps.utf8 = utf8;
  read_alt_charset(d, caps);
  if (!utf8) {
    caps.glyphs =
        make_glyph_set(locale_bytes(), caps.enter_alt_charset.empty() ? nullptr : &caps.alt_charset,
                       caps.depth == ColourDepth::kSixteen || !caps.reverse.empty());
  }

  caps.keypad_on = d.string("smkx");
  caps.keypad_off = d.string("rmkx");
  caps.bell = d.string("bel");
  if (caps.bell.empty()) caps.bell = "\a";
  for (const DescribedKey& k : described_keys()) {
    std::string bytes = d.string(k.capability);
    if (!bytes.empty()) caps.key_strings.emplace_back(std::move(bytes), k.key);
  }
  caps.terminal_reset = terminal_reset_of(caps);
  return caps;
}

std::optional<TerminalCaps> read_terminal_caps(const std::string& term, int fd, bool utf8,
                                               std::string& failure) {
  if (term.size() > kLongestTerminalName) {
    failure = setup_failure(term, 0, 0);
    return std::nullopt;
  }
  int result = 0;
  errno = 0;
  const std::unique_ptr<TerminalDescription> description =
      open_terminfo_description(term.c_str(), fd, result);
  if (description == nullptr) {
    int error = errno;
    if (const int shortage = out_of_files(); shortage != 0) error = shortage;
    failure = setup_failure(term, result, error);
    return std::nullopt;
  }
  std::optional<TerminalCaps> caps = read_terminal_caps(*description, utf8);
  if (!caps) failure = "terminal type '" + term + "' cannot place the cursor";
  return caps;
}

}  // namespace pagorin
