#include "terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pagorin {
namespace {

// terminfo's parameter language, as far as the descriptions of these tests use it:
// %p1..%p9, %i, %'c', %{n}, arithmetic, comparisons and logic, %? %t %e %;, %c, and
// %d (and %x, %o, %s) with flags and widths. Variables (%P, %g) are kept as well.
std::string expand_terminfo(const std::string& format, long p1, long p2) {
  long params[9] = {p1, p2};
  long variables[52] = {};
  std::vector<long> stack;
  auto pop = [&stack]() -> long {
    if (stack.empty()) return 0;
    const long v = stack.back();
    stack.pop_back();
    return v;
  };
  auto variable = [&variables](char name) -> long& {
    return variables[name >= 'a' ? name - 'a' : 26 + name - 'A'];
  };
  // From just after a %t whose test failed (else_too) or a %e: on past the %e or %;
  // that ends this branch.
  auto skip = [&format](std::size_t i, bool else_too) {
    int depth = 0;
    while (i + 1 < format.size()) {
      if (format[i] != '%') {
        ++i;
        continue;
      }
      const char c = format[i + 1];
      i += 2;
      if (c == '?') ++depth;
      if (c == ';' && depth-- == 0) return i;
      if (c == 'e' && depth == 0 && else_too) return i;
    }
    return format.size();
  };
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i++];
      continue;
    }
    const char c = format[i + 1];
    i += 2;
    switch (c) {
      case '%':
        out += '%';
        break;
      case 'c': {
        const char byte = static_cast<char>(pop());
        out += byte == 0 ? '\200' : byte;  // as ncurses sends a NUL
        break;
      }
      case 'i':
        ++params[0], ++params[1];
        break;
      case 'p':
        stack.push_back(params[format[i++] - '1']);
        break;
      case 'P':
        variable(format[i++]) = pop();
        break;
      case 'g':
        stack.push_back(variable(format[i++]));
        break;
      case '\'':
        stack.push_back(static_cast<unsigned char>(format[i]));
        i += 2;
        break;
      case '{': {
        const std::size_t close = format.find('}', i);
        stack.push_back(std::stol(format.substr(i, close - i)));
        i = close + 1;
        break;
      }
      case '?':
      case ';':
        break;
      case 't':
        if (pop() == 0) i = skip(i, true);
        break;
      case 'e':
        i = skip(i, false);
        break;
      case '!':
        stack.push_back(!pop());
        break;
      case '~':
        stack.push_back(~pop());
        break;
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O': {
        const long b = pop(), a = pop();
        const long v = c == '+'   ? a + b
                       : c == '-' ? a - b
                       : c == '*' ? a * b
                       : c == '/' ? (b == 0 ? 0 : a / b)
                       : c == 'm' ? (b == 0 ? 0 : a % b)
                       : c == '&' ? a & b
                       : c == '|' ? a | b
                       : c == '^' ? a ^ b
                       : c == '=' ? a == b
                       : c == '<' ? a < b
                       : c == '>' ? a > b
                       : c == 'A' ? a && b
                                  : a || b;
        stack.push_back(v);
        break;
      }
      default: {  // [:][flags][width][.precision] then d, o, x, X or s
        const std::size_t start = i - 1;
        std::size_t end = start;
        while (end < format.size() &&
               std::string_view("doxXs").find(format[end]) == std::string_view::npos) {
          ++end;
        }
        std::string flags = format.substr(start, end - start);
        if (!flags.empty() && flags[0] == ':') flags.erase(0, 1);
        const char conversion = end < format.size() && format[end] != 's' ? format[end] : 'd';
        char text[64];
        std::snprintf(text, sizeof text, ("%" + flags + "l" + conversion).c_str(), pop());
        out += text;
        i = end + 1;
        break;
      }
    }
  }
  return out;
}

// A description filled by hand: its strings as terminfo spells them, its flags and its
// numbers.
class FakeDescription final : public TerminalDescription {
 public:
  FakeDescription(std::map<std::string, std::string> strings, std::set<std::string> flags = {},
                  std::map<std::string, int> numbers = {})
      : strings_(std::move(strings)), flags_(std::move(flags)), numbers_(std::move(numbers)) {}
  std::string string(const char* name) const override {
    const auto it = strings_.find(name);
    return it == strings_.end() ? std::string() : it->second;
  }
  bool flag(const char* name) const override { return flags_.contains(name); }
  int number(const char* name) const override {
    const auto it = numbers_.find(name);
    return it == numbers_.end() ? -1 : it->second;
  }
  std::string expand(const std::string& format, long p1, long p2) const override {
    return expand_terminfo(format, p1, p2);
  }

 private:
  std::map<std::string, std::string> strings_;
  std::set<std::string> flags_;
  std::map<std::string, int> numbers_;
};

FakeDescription fake(std::map<std::string, std::string> strings, std::set<std::string> flags = {},
                     std::map<std::string, int> numbers = {}) {
  return FakeDescription(std::move(strings), std::move(flags), std::move(numbers));
}

constexpr const char* kAnsiCup = "\x1b[%i%p1%d;%p2%dH";

TerminalCaps read(const FakeDescription& description, bool utf8 = true) {
  std::optional<TerminalCaps> caps = read_terminal_caps(description, utf8);
  EXPECT_TRUE(caps.has_value());
  return caps.value_or(TerminalCaps{});
}

TerminalCaps read(const char* term, bool utf8 = true) {
  std::string failure;
  std::optional<TerminalCaps> caps = read_terminal_caps(term, STDOUT_FILENO, utf8, failure);
  EXPECT_TRUE(caps.has_value()) << term << ": " << failure;
  return caps.value_or(TerminalCaps{});
}

// What tput sends for a capability of the description of `term` (its arguments in
// `args`): the oracle for the strings that the caps expand from the same description.
// Null when tput does not know the description.
std::optional<std::string> tput(const std::string& term, const std::string& args) {
  const std::string command = "tput -T '" + term + "' " + args + " 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
    bytes.append(buffer, got);
  }
  const int status = ::pclose(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return bytes;
}

// Whether this machine has the description (ncurses-term holds the older terminals').
bool described(const std::string& term) { return tput(term, "longname").has_value(); }

std::string address(const TerminalCaps& caps, int row, int column) {
  std::string out;
  caps.cursor_address.append(out, row, column);
  EXPECT_EQ(out.size(), caps.cursor_address.length(row, column));
  return out;
}

TEST(TerminalCaps, CommonDescriptions) {
  // What each description gives the renderer: colours, the ways to scroll the text rows
  // and to write the last cell, whether the cursor hides, and the cursor address read as
  // text around two numbers (vt100's padding taken out).
  struct Case {
    const char* term;
    ColourDepth depth;
    const char* yellow;  // the foreground of PC colour 14 (terminal colour 11)
    bool region, lines, rmam, xenl, hides, joinable;
  };
  const Case cases[] = {
      {"xterm-256color", ColourDepth::kSixteen, "\x1b[93m", true, true, true, true, true, true},
      // 8 colours with the standard strings: bright colours by SGR 90-97.
      {"xterm", ColourDepth::kSixteen, "\x1b[93m", true, true, true, true, true, true},
      {"linux", ColourDepth::kSixteen, "\x1b[93m", true, true, true, true, true, true},
      {"ansi", ColourDepth::kSixteen, "\x1b[93m", false, true, false, false, false, false},
      {"vt100", ColourDepth::kMonochrome, "", true, false, true, true, false, true},
      {"screen", ColourDepth::kSixteen, "\x1b[93m", true, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = read(c.term);
    EXPECT_EQ(caps.depth, c.depth);
    EXPECT_EQ(caps.foreground[11], c.yellow);
    EXPECT_EQ(!caps.scroll_region_text_rows.empty() && !caps.scroll_forward.empty(), c.region);
    EXPECT_EQ(!caps.delete_line.empty() && !caps.insert_line.empty(), c.lines);
    EXPECT_EQ(!caps.autowrap_off.empty(), c.rmam);
    EXPECT_EQ(caps.eat_newline_glitch, c.xenl);
    EXPECT_EQ(!caps.cursor_invisible.empty(), c.hides);
    EXPECT_EQ(caps.joinable_sgr, c.joinable);
    EXPECT_TRUE(caps.cursor_address.table.empty());
    EXPECT_EQ(address(caps, 0, 0), "\x1b[1;1H");
    EXPECT_EQ(address(caps, 24, 79), "\x1b[25;80H");
    EXPECT_TRUE(caps.cup_starts_with_csi);
    EXPECT_FALSE(caps.key_strings.empty());
    if (c.region) {
      EXPECT_EQ(caps.scroll_region_text_rows, "\x1b[2;25r");
      EXPECT_EQ(caps.scroll_region_all, "\x1b[r");
    }
  }
}

// xterm-color: 8 colours with the standard strings, and no blink.
FakeDescription xterm_color() {
  return fake({{"cup", kAnsiCup},
               {"setaf", "\x1b[3%p1%dm"},
               {"setab", "\x1b[4%p1%dm"},
               {"sgr0", "\x1b[m"},
               {"bold", "\x1b[1m"},
               {"rev", "\x1b[7m"}},
              {"am", "xenl"}, {{"colors", 8}});
}

TEST(TerminalCaps, BlinkForWidenedDescriptionsThatNameNone) {
  EXPECT_EQ(read(xterm_color()).blink, "\x1b[5m");
  EXPECT_EQ(read(xterm_color()).foreground[9], "\x1b[91m");
  EXPECT_EQ(read(xterm_color()).background[4], "\x1b[44m");
}

// A direct-colour description as xterm-direct (colons) or alacritty-direct (semicolons)
// spells it: values below 8 are its palette's, the rest are RGB.
FakeDescription direct(const std::string& sep, const std::string& space) {
  auto set = [&](char which) {
    return std::string("\x1b[%?%p1%{8}%<%t") + which + "%p1%d%e" + which + "8" + sep + space +
           "%p1%{65536}%/%d" + sep + "%p1%{256}%/%{255}%&%d" + sep + "%p1%{255}%&%d%;m";
  };
  return fake(
      {{"cup", kAnsiCup}, {"setaf", set('3')}, {"setab", set('4')}, {"sgr0", "\x1b(B\x1b[m"}},
      {"am", "xenl"}, {{"colors", 0x1000000}});
}

TEST(TerminalCaps, DirectColourGetsThePcPalette) {
  // xterm-direct names a colour by its RGB value; values below 8 are its palette's.
  const TerminalCaps caps = read(direct(":", "2::"));
  EXPECT_EQ(caps.depth, ColourDepth::kSixteen);
  EXPECT_EQ(caps.foreground[11], "\x1b[38:2::255:255:85m");  // yellow, PC colour 14
  EXPECT_EQ(caps.background[4], "\x1b[48:2::0:0:170m");      // blue, PC colour 1
  EXPECT_EQ(caps.foreground[3], "\x1b[38:2::170:85:0m");     // brown, PC colour 6
  // Black is RGB too, not the palette's colour 0 (the theme's black).
  EXPECT_EQ(caps.foreground[0], "\x1b[38:2::0:0:0m");
  EXPECT_EQ(caps.background[0], "\x1b[48:2::0:0:0m");
  EXPECT_FALSE(caps.joinable_sgr);
  const TerminalCaps semicolons = read(direct(";", "2;"));
  EXPECT_EQ(semicolons.foreground[0], "\x1b[38;2;0;0;0m");
  EXPECT_EQ(semicolons.background[1], "\x1b[48;2;170;0;0m");
}

TEST(TerminalCaps, APercentSpeltTwiceInAStringWithoutParametersIsOne) {
  // tvi950's rmacs is \E%%: sent as it is, the terminal would show a '%'.
  const FakeDescription tvi950 =
      fake({{"cup", "\x1b=%p1%' '%+%c%p2%' '%+%c"}, {"smacs", "\x1b$"}, {"rmacs", "\x1b%%"}});
  EXPECT_EQ(read(tvi950).exit_alt_charset, "\x1b%");
  EXPECT_EQ(read(tvi950).enter_alt_charset, "\x1b$");
  EXPECT_EQ(read("tvi950").exit_alt_charset, "\x1b%");  // the real one
  using StringField = std::string TerminalCaps::*;
  struct Case {
    const char* what;
    const char* name;
    std::string value;
    StringField field;
    std::string want;
  };
  const Case cases[] = {
      {"a '%' spelt once (tvi955)", "rmacs", "\x1b%", &TerminalCaps::exit_alt_charset, "\x1b%"},
      {"a '%' in a longer string (tek4107)", "sgr0", "\x1b%!1\x1b[m\x1b%!0",
       &TerminalCaps::attributes_off, "\x1b%!1\x1b[m\x1b%!0"},
      {"a program of terminfo's (ctrm)", "sgr0", "\x1b[m%{0}%PA", &TerminalCaps::attributes_off,
       "\x1b[m"},
  };
  for (const Case& c : cases) {
    const FakeDescription d =
        fake({{"cup", "\x1b=%p1%' '%+%c%p2%' '%+%c"}, {"smacs", "\x1b$"}, {c.name, c.value}});
    EXPECT_EQ(read(d).*c.field, c.want) << c.what;
  }
  // acsc is a table, never sent: its '%' is a character.
  const FakeDescription table = fake({{"cup", "\x1b=%p1%' '%+%c%p2%' '%+%c"},
                                      {"smacs", "\x1b$"},
                                      {"rmacs", "\x1b%"},
                                      {"acsc", "w%x*"}});
  EXPECT_EQ(read(table).alt_charset['w'], '%');
  EXPECT_EQ(read(table).alt_charset['x'], '*');
}

TEST(TerminalCaps, StandoutWhereThereIsNoReverse) {
  // Monochrome descriptions with standout and no rev still show reversed cells.
  const FakeDescription vt100_nav =
      fake({{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"}, {"smso", "\x1b[7m$<2>"}});
  const FakeDescription h19 = fake({{"cup", "\x1bY%p1%' '%+%c%p2%' '%+%c"}, {"smso", "\x1bp"}});
  EXPECT_EQ(read(vt100_nav).reverse, "\x1b[7m");
  EXPECT_EQ(read(h19).reverse, "\x1bp");
  EXPECT_EQ(read(xterm_color()).reverse, "\x1b[7m");  // rev itself where there is one
}

TEST(TerminalCaps, TheFakeDescriptionExpandsAsTerminfoDoes) {
  // The hand-filled descriptions of these tests are only as good as their expansion:
  // every format they use, expanded by terminfo's library and by the fake.
  int result = 0;
  const std::unique_ptr<TerminalDescription> terminfo =
      open_terminfo_description("xterm-256color", STDOUT_FILENO, result);
  ASSERT_NE(terminfo, nullptr);
  const FakeDescription xterm_direct = direct(":", "2::");
  const std::string formats[] = {
      kAnsiCup,
      "\x1b[%i%p1%d;%p2%dH$<5>",
      "\x1bY%p1%' '%+%c%p2%' '%+%c",
      "\x1b&a%p2%dc%p1%dY",
      "\x1b[%i%p1%03d;%p2%03dH",
      "\x1b[%p1%dC",
      "\x1b[62;%p1%dw",
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
      xterm_direct.string("setaf"),
      direct(";", "2;").string("setab"),
      "%p1%x/%p2%:-4d/%p1%p2%*%d/%p1%!%d/%p2%p1%m%d/%p1%PA%gA%d",
  };
  const long values[][2] = {{0, 0}, {3, 17}, {24, 79}, {7, 1}, {11, 0}, {255, 13}, {0x123456, 2}};
  for (const std::string& format : formats) {
    for (const auto& v : values) {
      EXPECT_EQ(expand_terminfo(format, v[0], v[1]), terminfo->expand(format, v[0], v[1]))
          << format << " with " << v[0] << ", " << v[1];
    }
  }
}

TEST(TerminalCaps, CursorAddressShapes) {
  struct {
    const char* name;
    const char* cup;
    bool as_table;
    const char* top_left;
    const char* bottom_right;
    const char* row_3_column_17;  // counted from 0
    bool csi;
  } cases[] = {
      {"ANSI, counted from 1", kAnsiCup, false, "\x1b[1;1H", "\x1b[25;80H", "\x1b[4;18H", true},
      {"ANSI with padding (vt100-nav)", "\x1b[%i%p1%d;%p2%dH$<5>", false, "\x1b[1;1H",
       "\x1b[25;80H", "\x1b[4;18H", true},
      {"the column first, from 0 (hp2621)", "\x1b&a%p2%dc%p1%dY", false, "\x1b&a0c0Y",
       "\x1b&a79c24Y", "\x1b&a17c3Y", false},
      {"characters offset by a blank (vt52)", "\x1bY%p1%' '%+%c%p2%' '%+%c", true, "\x1bY  ",
       "\x1bY8o", "\x1bY#1", false},
      {"numbers of three digits", "\x1b[%i%p1%03d;%p2%03dH", true, "\x1b[001;001H", "\x1b[025;080H",
       "\x1b[004;018H", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalCaps caps = read(fake({{"cup", c.cup}}));
    EXPECT_EQ(!caps.cursor_address.table.empty(), c.as_table);
    EXPECT_EQ(address(caps, 0, 0), c.top_left);
    EXPECT_EQ(address(caps, 24, 79), c.bottom_right);
    EXPECT_EQ(address(caps, 3, 17), c.row_3_column_17);
    EXPECT_EQ(caps.cup_starts_with_csi, c.csi);
  }
  // The table holds every cell of the console.
  const TerminalCaps vt52 = read(fake({{"cup", "\x1bY%p1%' '%+%c%p2%' '%+%c"}}));
  ASSERT_EQ(vt52.cursor_address.table.size(), std::size_t{kScreenRows * kScreenColumns});
  EXPECT_EQ(address(vt52, 24, 0), "\x1bY8 ");
  EXPECT_EQ(address(vt52, 0, 79), "\x1bY o");
}

TEST(TerminalCaps, WithoutACursorAddressThereIsNoTerminalToUse) {
  EXPECT_FALSE(read_terminal_caps(fake({{"clear", "\x1b[H\x1b[J"}}), true));
}

TEST(TerminalCaps, ColourStringsOfEachKindOfDescription) {
  struct {
    const char* name;
    FakeDescription description;
    ColourDepth depth;
    const char* red;          // foreground of terminal colour 1 (PC colour 4)
    const char* blue_back;    // background of terminal colour 4 (PC colour 1)
    const char* bright_cyan;  // foreground of terminal colour 14 (PC colour 11)
    bool joinable;
  } cases[] = {
      {"256 colours, its own strings",
       fake({{"cup", kAnsiCup},
             {"sgr0", "\x1b(B\x1b[m"},
             {"setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
             {"setab", "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"}},
            {}, {{"colors", 256}}),
       ColourDepth::kSixteen, "\x1b[31m", "\x1b[44m", "\x1b[96m", true},
      {"8 standard colours, widened", xterm_color(), ColourDepth::kSixteen, "\x1b[31m", "\x1b[44m",
       "\x1b[96m", true},
      {"8 colours of another form: bold for the bright ones",
       fake({{"cup", kAnsiCup},
             {"sgr0", "\x1b[m"},
             {"setaf", "\x1b[38;5;%p1%dm"},
             {"setab", "\x1b[48;5;%p1%dm"}},
            {}, {{"colors", 8}}),
       ColourDepth::kEightBold, "\x1b[38;5;1m", "\x1b[48;5;4m", "", true},
      {"setf and setb, red and blue swapped (wy370)",
       fake({{"cup", "\x1b[%i%p1%d;%p2%dH$<1>"},
             {"sgr0", "\x1b[m\x0f"},
             {"setf", "\x1b[61;%p1%dw"},
             {"setb", "\x1b[62;%p1%dw"}},
            {"am", "xenl"}, {{"colors", 64}}),
       ColourDepth::kSixteen, "\x1b[61;4w", "\x1b[62;1w", "\x1b[61;11w", false},
      {"colours named but no strings", fake({{"cup", kAnsiCup}}, {}, {{"colors", 8}}),
       ColourDepth::kMonochrome, "", "", "", false},
      {"no colours",
       fake({{"cup", kAnsiCup}, {"setaf", "\x1b[3%p1%dm"}, {"setab", "\x1b[4%p1%dm"}}),
       ColourDepth::kMonochrome, "", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalCaps caps = read(c.description);
    EXPECT_EQ(caps.depth, c.depth);
    EXPECT_EQ(caps.foreground[1], c.red);
    EXPECT_EQ(caps.background[4], c.blue_back);
    EXPECT_EQ(caps.foreground[14], c.bright_cyan);
    EXPECT_EQ(caps.joinable_sgr, c.joinable);
  }
}

TEST(TerminalCaps, CursorRightByACount) {
  struct {
    const char* name;
    std::map<std::string, std::string> strings;
    CountedSequence want;
  } cases[] = {
      {"cuf", {{"cuf", "\x1b[%p1%dC"}}, {"\x1b[", "C"}},
      {"cuf with padding", {{"cuf", "\x1b[%p1%dC$<2>"}}, {"\x1b[", "C"}},
      {"no cuf, only cuf1", {{"cuf1", "\x1b[C"}}, {}},
      {"a count that is not a decimal number", {{"cuf", "\x1b%p1%' '%+%cC"}}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.strings["cup"] = kAnsiCup;
    const TerminalCaps caps = read(fake(c.strings));
    EXPECT_EQ(caps.cursor_right_by.prefix, c.want.prefix);
    EXPECT_EQ(caps.cursor_right_by.suffix, c.want.suffix);
  }
}

TEST(TerminalCaps, OneStepOrACountOfOne) {
  // dl1, il1, ich1 and dch1, or else their counted forms for a count of 1.
  const TerminalCaps counted = read(fake({{"cup", kAnsiCup},
                                          {"dl", "\x1b[%p1%dM"},
                                          {"il", "\x1b[%p1%dL"},
                                          {"ich", "\x1b[%p1%d@"},
                                          {"dch", "\x1b[%p1%dP"}}));
  EXPECT_EQ(counted.delete_line, "\x1b[1M");
  EXPECT_EQ(counted.insert_line, "\x1b[1L");
  EXPECT_EQ(counted.insert_character, "\x1b[1@");
  EXPECT_EQ(counted.delete_character, "\x1b[1P");
  const TerminalCaps single =
      read(fake({{"cup", kAnsiCup}, {"dl1", "\x1b[M"}, {"dl", "\x1b[%p1%dM"}, {"ich1", "\x1b[@"}}));
  EXPECT_EQ(single.delete_line, "\x1b[M");
  EXPECT_EQ(single.insert_character, "\x1b[@");
  EXPECT_EQ(single.insert_line, "");
}

TEST(TerminalCaps, TheScrollRegion) {
  // ECMA-48's ESC [ r puts the region back to the whole terminal, whatever its size;
  // another terminal gets its csr for the rows its description names.
  const TerminalCaps ecma =
      read(fake({{"cup", kAnsiCup}, {"csr", "\x1b[%i%p1%d;%p2%dr$<2>"}}, {}, {{"lines", 24}}));
  EXPECT_EQ(ecma.scroll_region_text_rows, "\x1b[2;25r");
  EXPECT_EQ(ecma.scroll_region_all, "\x1b[r");
  const TerminalCaps other =
      read(fake({{"cup", "\x1bY%p1%' '%+%c%p2%' '%+%c"}, {"csr", "\x1b[%i%p1%d;%p2%dr"}}, {},
                {{"lines", 24}}));
  EXPECT_EQ(other.scroll_region_text_rows, "\x1b[2;25r");
  EXPECT_EQ(other.scroll_region_all, "\x1b[1;24r");
  const TerminalCaps none = read(fake({{"cup", kAnsiCup}}));
  EXPECT_EQ(none.scroll_region_text_rows, "");
  EXPECT_EQ(none.scroll_region_all, "");
}

TEST(TerminalCaps, TheResetOfTheOpening) {
  // The description's strings where it has them, ECMA-48's where its cup begins with
  // CSI; ASCII goes into G0 (ESC ( B) once.
  constexpr const char* kEcma48 = "\x1b[?5l\x1b[?6l\x1b[20l\x0f";
  const std::string csr = "\x1b[%i%p1%d;%p2%dr";
  struct {
    const char* name;
    FakeDescription description;
    std::string reset;
  } cases[] = {
      {"xterm: sgr0 and rmacs both hold ESC ( B",
       fake({{"cup", kAnsiCup},
             {"sgr0", "\x1b(B\x1b[m"},
             {"rmacs", "\x1b(B"},
             {"smam", "\x1b[?7h"},
             {"csr", csr}},
            {"am"}),
       std::string(kEcma48) + "\x1b(B\x1b[m" + "\x1b[4l\x1b[?7h\x1b[r"},
      {"vt100: enacs holds it",
       fake({{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"},
             {"sgr0", "\x1b[m\x0f$<2>"},
             {"rmacs", "\x0f"},
             {"enacs", "\x1b(B\x1b)0"},
             {"smam", "\x1b[?7h"},
             {"csr", csr}},
            {"am"}),
       std::string(kEcma48) + "\x1b[m\x0f" + "\x0f" + "\x1b(B\x1b)0" + "\x1b[4l\x1b[?7h\x1b[r"},
      {"linux: none holds it",
       fake({{"cup", kAnsiCup},
             {"sgr0", "\x1b[m\x0f"},
             {"rmacs", "\x0f"},
             {"enacs", "\x1b)0"},
             {"rmir", "\x1b[4l"},
             {"smam", "\x1b[?7h"},
             {"csr", csr}},
            {"am"}),
       std::string(kEcma48) + "\x1b(B" + "\x1b[m\x0f" + "\x0f" + "\x1b)0" +
           "\x1b[4l\x1b[?7h\x1b[r"},
      {"ansi: no smam, no csr, ECMA-48's instead",
       fake({{"cup", kAnsiCup}, {"sgr0", "\x1b[0;10m"}, {"rmacs", "\x1b[10m"}}, {"am"}),
       std::string(kEcma48) + "\x1b(B" + "\x1b[0;10m\x1b[10m" + "\x1b[4l\x1b[?7h\x1b[r"},
      {"without automatic margins, autowrap is left alone",
       fake({{"cup", kAnsiCup}, {"sgr0", "\x1b[m"}, {"smam", "\x1b[?7h"}}),
       std::string(kEcma48) + "\x1b(B" + "\x1b[m" + "\x1b[4l\x1b[r"},
      {"vt52: only its own strings",
       fake({{"cup", "\x1bY%p1%' '%+%c%p2%' '%+%c"}, {"rmacs", "\x1bG"}}), "\x1bG"},
      {"a cup of its own with csr: its region for its lines",
       fake({{"cup", "\x1b=%p1%' '%+%c%p2%' '%+%c"},
             {"sgr0", "\x1b(B"},
             {"rmacs", "\x1b(B"},
             {"csr", csr}},
            {}, {{"lines", 30}}),
       "\x1b(B\x1b[1;30r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.description).terminal_reset, c.reset);
  }
}

TEST(TerminalCaps, PaddingIsTakenOutOfEveryString) {
  // $<...> is padding, in a plain string and in one expanded; without the $, or with
  // anything but a delay inside, it is text.
  const TerminalCaps caps = read(fake({{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"},
                                       {"clear", "\x1b[H\x1b[J$<50>"},
                                       {"sgr0", "$<2*/>\x1b[m"},
                                       {"bold", "\x1b[1m<5>"},
                                       {"rev", "\x1b[7m$<x>"},
                                       {"bel", "\a$"},
                                       {"csr", "\x1b[%i%p1%d;%p2%dr$<2.5*>"}}));
  EXPECT_EQ(address(caps, 3, 17), "\x1b[4;18H");
  EXPECT_EQ(caps.clear_screen, "\x1b[H\x1b[J");
  EXPECT_EQ(caps.attributes_off, "\x1b[m");
  EXPECT_EQ(caps.bold, "\x1b[1m<5>");
  EXPECT_EQ(caps.reverse, "\x1b[7m$<x>");
  EXPECT_EQ(caps.bell, "\a$");
  EXPECT_EQ(caps.scroll_region_text_rows, "\x1b[2;25r");
}

TEST(TerminalCaps, GlyphsInTheLocalesCharacterSet) {
  // The tests run in the C locale: ASCII. The full block is a blank in swapped colours,
  // lines come from the terminal's own set, the rest are ASCII stand-ins.
  const TerminalCaps caps = read("xterm-256color", false);
  EXPECT_EQ(caps.glyphs.way[219], GlyphWay::kSwappedBlank);
  EXPECT_EQ(caps.glyphs.way[196], GlyphWay::kLineDrawing);
  EXPECT_EQ(caps.glyphs.byte[196], 'q');
  EXPECT_EQ(caps.glyphs.way[130], GlyphWay::kText);
  EXPECT_EQ(caps.glyphs.byte[130], 'e');  // é
  for (int b = 0; b < 256; ++b) {
    EXPECT_LT(static_cast<unsigned char>(caps.glyphs.byte[b]), 0x80) << b;
    EXPECT_GE(static_cast<unsigned char>(caps.glyphs.byte[b]), 0x20) << b;
  }
}

TEST(TerminalCaps, LineDrawingWhereTheLocaleIsNotUtf8) {
  const TerminalCaps caps = read("vt100", false);
  EXPECT_FALSE(caps.utf8);
  EXPECT_EQ(caps.enter_alt_charset, "\x0e");
  EXPECT_EQ(caps.enable_alt_charset, "\x1b(B\x1b)0");
  EXPECT_EQ(caps.alt_charset['q'], 'q');
  EXPECT_EQ(caps.alt_charset['x'], 'x');
  // ansi's set is the PC's own bytes; one that a terminal would act on is never used.
  const TerminalCaps ansi = read("ansi", false);
  EXPECT_EQ(ansi.alt_charset['q'], '\xc4');
  EXPECT_EQ(ansi.alt_charset['+'], 0);  // \020 in its acsc
  EXPECT_EQ(ansi.alt_charset['}'], 0);  // \234, ST to a terminal that reads 8-bit controls
}

TEST(TerminalCaps, OneMessagePerCause) {
  struct Case {
    std::string term;
    const char* message;
  };
  const Case cases[] = {
      {"no-such-terminal", "is not known"},
      {std::string(600, 'x'), "is not known"},
      {"dumb", "cannot place the cursor"},
  };
  for (const Case& c : cases) {
    std::string failure;
    EXPECT_FALSE(read_terminal_caps(c.term, STDOUT_FILENO, true, failure).has_value());
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
  }
}

TEST(TerminalCaps, PaddingIsTakenOut) {
  EXPECT_EQ(strip_padding("\x1b[H$<5>"), "\x1b[H");
  EXPECT_EQ(strip_padding("$<2*/>\x1b[m"), "\x1b[m");
  EXPECT_EQ(strip_padding("$<x>"), "$<x>");  // not padding
  EXPECT_EQ(strip_padding("$"), "$");
}

TEST(TerminalCaps, StandardSgrColourStrings) {
  EXPECT_TRUE(sets_standard_sgr_colours("\x1b[3%p1%dm", "\x1b[4%p1%dm"));  // xterm, linux
  EXPECT_FALSE(sets_standard_sgr_colours("\x1b[38;5;%p1%dm", "\x1b[48;5;%p1%dm"));
  EXPECT_FALSE(sets_standard_sgr_colours("\x1b[3%p1%dm", ""));
}

TEST(TerminalCaps, WidenedDescriptionsNumberTheBrightColoursFromDarkGrey) {
  // An 8-colour description with the standard strings sends what the same terminal's
  // 16-colour description sends for each of the 16 foregrounds and 8 backgrounds.
  const std::string wide = "xterm-16color";
  if (!described(wide)) GTEST_SKIP() << "no terminfo description of " << wide;
  for (const char* term : {"xterm", "xterm-color"}) {
    SCOPED_TRACE(term);
    const TerminalCaps caps = read(term);
    ASSERT_EQ(caps.depth, ColourDepth::kSixteen);
    for (int t = 0; t < 16; ++t) {
      EXPECT_EQ(caps.foreground[t], tput(wide, "setaf " + std::to_string(t))) << t;
      if (t < 8) {
        EXPECT_EQ(caps.background[t], tput(wide, "setab " + std::to_string(t))) << t;
      }
    }
  }
}

TEST(TerminalCaps, ACursorAddressOfCharacterCodesIsATableOfEveryPosition) {
  // vt52, adm3a and wy50 send the row and the column as one character each (%c), which
  // no text around two decimal numbers spells: every position is expanded once.
  const int positions[][2] = {{0, 0},   {0, 1},  {1, 0},  {0, 79},  {24, 0},
                              {24, 79}, {9, 10}, {10, 9}, {12, 40}, {23, 78}};
  for (const char* term : {"vt52", "adm3a", "wy50"}) {
    SCOPED_TRACE(term);
    if (!described(term)) GTEST_SKIP() << "no terminfo description of " << term;
    const TerminalCaps caps = read(term);
    EXPECT_EQ(caps.cursor_address.table.size(), std::size_t{kScreenRows * kScreenColumns});
    for (const auto& rc : positions) {
      const std::string args = "cup " + std::to_string(rc[0]) + " " + std::to_string(rc[1]);
      EXPECT_EQ(address(caps, rc[0], rc[1]), tput(term, args)) << args;
    }
  }
}

TEST(TerminalCaps, TheOlderColourStringsNumberRedAndBlueTheOtherWayRound) {
  // wy370 names its colours by setf and setb only, whose numbers go blue 1, red 4 (the
  // PC's order), where the terminal colours of setaf go red 1, blue 4.
  const std::string term = "wy370";
  if (!described(term)) GTEST_SKIP() << "no terminfo description of " << term;
  const TerminalCaps caps = read(term.c_str());
  ASSERT_EQ(caps.depth, ColourDepth::kSixteen);
  // The setf number of terminal colours 0 to 7: black, red, green, yellow, blue,
  // magenta, cyan, white.
  constexpr int kSetfNumber[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int t = 0; t < 16; ++t) {
    const std::string number = std::to_string(kSetfNumber[t % 8] + (t & 8));
    EXPECT_EQ(caps.foreground[t], tput(term, "setf " + number)) << t;
    if (t < 8) {
      EXPECT_EQ(caps.background[t], tput(term, "setb " + number)) << t;
    }
  }
  EXPECT_FALSE(caps.joinable_sgr);
}

}  // namespace
}  // namespace pagorin
