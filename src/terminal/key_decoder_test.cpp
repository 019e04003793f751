#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagorin {
namespace {

using namespace key;

const Key kInsert = std::string("\0R", 2);
const Key kDelete = std::string("\0S", 2);
const Key kF2 = std::string("\0<", 2);
const Key kF5 = std::string("\0?", 2);
const Key kF10 = std::string("\0D", 2);
const Key kF12 = std::string("\0\x86", 2);
const Key kCentre = std::string("\0L", 2);

// Decodes every key in bytes that arrived together, as the terminal device does once
// the escape delay has run out.
std::vector<Key> keys_of(const KeyDecoder& decoder, std::string bytes, bool chords = true) {
  std::vector<Key> keys;
  while (!bytes.empty()) {
    const DecodedKey k = decoder.decode(bytes, true, chords);
    if (!k.found || k.length == 0) {
      keys.push_back("<stuck>");
      break;
    }
    keys.push_back(k.key);
    bytes.erase(0, k.length);
  }
  return keys;
}

struct SequenceCase {
  const char* terminal;
  std::string bytes;
  Key key;
};

TEST(KeyDecoder, TheSequencesOfCommonTerminals) {
  // clang-format off
  const SequenceCase cases[] = {
      {"xterm cursor", "\x1b[A", kUp},         {"xterm cursor", "\x1b[B", kDown},
      {"xterm cursor", "\x1b[C", kRight},      {"xterm cursor", "\x1b[D", kLeft},
      {"keypad mode", "\x1bOA", kUp},          {"keypad mode", "\x1bOB", kDown},
      {"keypad mode", "\x1bOC", kRight},       {"keypad mode", "\x1bOD", kLeft},
      {"xterm", "\x1b[H", kHome},              {"xterm", "\x1b[F", kEnd},
      {"xterm app", "\x1bOH", kHome},          {"xterm app", "\x1bOF", kEnd},
      {"linux/screen/putty", "\x1b[1~", kHome}, {"linux/screen/putty", "\x1b[4~", kEnd},
      {"rxvt", "\x1b[7~", kHome},              {"rxvt", "\x1b[8~", kEnd},
      {"vt220", "\x1b[5~", kPgUp},             {"vt220", "\x1b[6~", kPgDn},
      {"vt220", "\x1b[2~", kInsert},           {"vt220", "\x1b[3~", kDelete},
      {"xterm/vte F1", "\x1bOP", kF1},         {"rxvt/putty F1", "\x1b[11~", kF1},
      {"linux F1", "\x1b[[A", kF1},            {"linux F5", "\x1b[[E", kF5},
      {"xterm F2", "\x1bOQ", kF2},             {"F5", "\x1b[15~", kF5},
      {"F10", "\x1b[21~", kF10},               {"F12", "\x1b[24~", kF12},
      {"keypad 7", "\x1bOw", kHome},           {"keypad 8", "\x1bOx", kUp},
      {"keypad 9", "\x1bOy", kPgUp},           {"keypad 4", "\x1bOt", kLeft},
      {"keypad 5", "\x1bOu", kCentre},         {"keypad 6", "\x1bOv", kRight},
      {"keypad 1", "\x1bOq", kEnd},            {"keypad 2", "\x1bOr", kDown},
      {"keypad 3", "\x1bOs", kPgDn},           {"keypad 0", "\x1bOp", kInsert},
      {"keypad .", "\x1bOn", kDelete},         {"keypad Enter", "\x1bOM", "\r"},
      {"keypad +", "\x1bOk", "+"},             {"keypad -", "\x1bOm", "-"},
      {"keypad *", "\x1bOj", "*"},             {"keypad /", "\x1bOo", "/"},
      // Keys the PC knows but the viewer does not: one unused key, never Esc.
      {"xterm Ctrl+Up", "\x1b[1;5A", kUnused}, {"xterm Alt+Down", "\x1b[1;3B", kUnused},
      {"rxvt Shift+Up", "\x1b[a", kUnused},    {"rxvt Ctrl+Up", "\x1bOa", kUnused},
      {"xterm Shift+F1", "\x1b[1;2P", kUnused}, {"F13", "\x1b[25~", kUnused},
      {"focus report", "\x1b[I", kUnused},
      {"rxvt Shift+PgDn", "\x1b[6$", kUnused},
      {"rxvt Shift+Home", "\x1b[7$", kUnused},
      {"rxvt Shift+F12", "\x1b[24$", kUnused},
      {"rxvt Ctrl+Insert", "\x1b[2^", kUnused},
  };
  // clang-format on
  const KeyDecoder decoder(true);
  for (const SequenceCase& c : cases) {
    EXPECT_EQ(keys_of(decoder, c.bytes), std::vector<Key>{c.key}) << c.terminal;
  }
}

TEST(KeyDecoder, CharactersAndTheKeysThatSendThem) {
  const KeyDecoder utf8(true);
  EXPECT_EQ(keys_of(utf8, "a Z"), (std::vector<Key>{"a", " ", "Z"}));
  EXPECT_EQ(keys_of(utf8, "\r"), std::vector<Key>{"\r"});    // Enter
  EXPECT_EQ(keys_of(utf8, "\x7f"), std::vector<Key>{"\b"});  // Backspace
  EXPECT_EQ(keys_of(utf8, "\b"), std::vector<Key>{"\b"});
  EXPECT_EQ(keys_of(utf8, "\t"), std::vector<Key>{"\t"});
  EXPECT_EQ(keys_of(utf8, "\xC3\xA9"), std::vector<Key>{"\x82"});  // é in code page 437
  EXPECT_EQ(keys_of(utf8, "\xE2\x94\x80"), std::vector<Key>{"\xC4"});
  EXPECT_EQ(keys_of(utf8, "\xE4\xB8\xAD"), std::vector<Key>{"?"});  // no glyph for it
  EXPECT_EQ(keys_of(utf8,
                    "\xFF"
                    "a"),
            (std::vector<Key>{"?", "a"}));  // not UTF-8
  EXPECT_EQ(keys_of(utf8,
                    "\xC3"
                    "a"),
            (std::vector<Key>{"?", "a"}));  // cut short

  const KeyDecoder latin(false);
  EXPECT_EQ(keys_of(latin, "\xE9"), std::vector<Key>{"\xE9"});
}

struct KeysCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

// Each lead byte followed by four continuation bytes: the character takes as many as its
// lead announces, and every one left over is a stray byte of its own.
TEST(KeyDecoder, Utf8CharactersAtTheEdgesOfEachLeadRange) {
  const std::string more = "\x80\x80\x80\x80";
  // clang-format off
  const KeysCase cases[] = {
      {"ASCII ends at 7F", "\x7F" + more, {"\b", "?", "?", "?", "?"}},
      {"a lone continuation 80", "\x80" + more, {"?", "?", "?", "?", "?"}},
      {"a lone continuation BF", "\xBF" + more, {"?", "?", "?", "?", "?"}},
      {"C0 leads two bytes", "\xC0" + more, {"?", "?", "?", "?"}},
      {"C1 leads two bytes", "\xC1" + more, {"?", "?", "?", "?"}},
      {"C2 leads two bytes", "\xC2" + more, {"?", "?", "?", "?"}},
      {"DF leads two bytes", "\xDF" + more, {"?", "?", "?", "?"}},
      {"E0 leads three bytes", "\xE0" + more, {"?", "?", "?"}},
      {"EF leads three bytes", "\xEF" + more, {"?", "?", "?"}},
      {"F0 leads four bytes", "\xF0" + more, {"?", "?"}},
      {"F4 leads four bytes", "\xF4" + more, {"?", "?"}},
      {"F5 leads four bytes", "\xF5" + more, {"?", "?"}},
      {"F7 leads four bytes", "\xF7" + more, {"?", "?"}},
      {"F8 leads nothing", "\xF8" + more, {"?", "?", "?", "?", "?"}},
      {"FF leads nothing", "\xFF" + more, {"?", "?", "?", "?", "?"}},
      {"the last of two bytes with a glyph", "\xC3\xBF", {"\x98"}},  // y diaeresis
      // A glyph at a control byte (the bullet is 7) is no control key.
      {"the first of three bytes with a glyph", "\xE2\x80\xA2", {"?"}},  // bullet
      {"the last code point", "\xF4\x8F\xBF\xBF", {"?"}},
      // Where the decoders of the command line and of the keys used to disagree: an
      // overlong form is one character, and no character at all, never the one it
      // spells (the keys made E0 80 80 a byte 0, and the overlong e acute an e acute).
      {"an overlong slash is one key", "\xC0\xAF", {"?"}},
      {"an overlong byte 0 is no byte 0", "\xE0\x80\x80", {"?"}},
      {"an overlong e acute is no e acute", "\xE0\x83\xA9", {"?"}},
      {"a surrogate", "\xED\xA0\x80", {"?"}},
  };
  // clang-format on
  const KeyDecoder decoder(true);
  for (const KeysCase& c : cases) EXPECT_EQ(keys_of(decoder, c.bytes), c.keys) << c.name;
}

// Control sequences: parameter bytes 30 to 3F, then intermediate bytes 20 to 2F, then a
// final byte 40 to 7E. A sequence nobody here knows is one unused key, taken whole.
TEST(KeyDecoder, ControlSequencesAreTakenWhole) {
  // clang-format off
  const KeysCase cases[] = {
      {"parameters 0 to ?", "\x1b[0;9:<=>?A", {kUnused}},
      {"intermediate blank", "\x1b[1 A", {kUnused}},
      {"intermediate /", "\x1b[1/A", {kUnused}},
      {"intermediates without parameters", "\x1b[ !/A", {kUnused}},
      {"final @", "\x1b[1@" "a", {kUnused, "a"}},
      {"final ~", "\x1b[99~" "a", {kUnused, "a"}},
      {"a parameter after an intermediate ends it unfinished", "\x1b[ 1A", {kUnused, "A"}},
      {"byte 7F is no final", "\x1b[1\x7f", {kUnused, "\b"}},
      {"a control byte is no intermediate", "\x1b[1\x1f", {kUnused, "\x1f"}},
      {"byte 80 is no final", "\x1b[1\x80", {kUnused, "?"}},
      // rxvt's shifted keys end in "$" right after the parameters.
      {"rxvt Shift+PgDn, then a letter", "\x1b[6$" "a", {kUnused, "a"}},
      {"rxvt Shift+Up, then a letter", "\x1b[a" "a", {kUnused, "a"}},
      {"a $ without parameters is an intermediate", "\x1b[$a", {kUnused}},
  };
  // clang-format on
  const KeyDecoder decoder(true);
  for (const KeysCase& c : cases) EXPECT_EQ(keys_of(decoder, c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, EscAloneAndAltChords) {
  const KeyDecoder decoder(true);
  struct {
    const char* name;
    std::string bytes;
    bool chords;
    std::vector<Key> keys;
  } cases[] = {
      {"Esc alone", "\x1b", true, {kEsc}},
      {"Alt+x", "\x1bx", true, {kUnused}},
      {"Alt+Down as rxvt and PuTTY send it", "\x1b\x1b[B", true, {kUnused}},
      {"Alt+F1 the same way", "\x1b\x1bOP", true, {kUnused}},
      {"Alt+[ is no sequence", "\x1b[", true, {kUnused}},
      {"Alt+O is no sequence", "\x1bO", true, {kUnused}},
      {"Alt+é", "\x1b\xC3\xA9", true, {kUnused}},
      {"Esc Esc is two Escs", "\x1b\x1b", true, {kEsc, kEsc}},
      {"keys that piled up: Esc stays Esc", "\x1bx", false, {kEsc, "x"}},
      {"piled up: Esc then Down", "\x1b\x1b[B", false, {kEsc, kDown}},
      {"a sequence after a key", "q\x1b[Bq", true, {"q", kDown, "q"}},
      {"two sequences", "\x1b[B\x1b[A", true, {kDown, kUp}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(decoder, c.bytes, c.chords), c.keys) << c.name;
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilTheDelayRunsOut) {
  const KeyDecoder decoder(true);
  for (const std::string prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[",
                                   "\x1b\x1b", "\x1b\x1b[", "\xE2\x94"}) {
    EXPECT_FALSE(decoder.decode(prefix, false, true).found) << prefix.size();
  }
  const DecodedKey down = decoder.decode("\x1b[B", false, true);
  EXPECT_TRUE(down.found);
  EXPECT_EQ(down.key, kDown);
  EXPECT_EQ(down.length, 3u);
  // Once nothing more comes, what stands is taken as it is.
  EXPECT_EQ(decoder.decode("\x1b", true, true).key, kEsc);
  // The start of a sequence that never finished (a slow link) is no Esc, which would
  // end the run: it is one unused key.
  EXPECT_EQ(decoder.decode("\x1b[1;5", true, false).key, kUnused);
  EXPECT_EQ(decoder.decode("\x1b[1;5", true, false).length, 5u);
  EXPECT_EQ(decoder.decode("\x1b[", true, false).key, kUnused);
}

TEST(KeyDecoder, TheDescriptionsOwnSequencesWin) {
  KeyDecoder decoder(true);
  decoder.add_sequence("\x1b[11~", kF2);   // a description that names F1's bytes F2
  decoder.add_sequence("\x1b[200z", kUp);  // and one nobody else uses
  decoder.add_sequence("q", kDown);        // characters are never sequences
  EXPECT_EQ(keys_of(decoder, "\x1b[11~"), std::vector<Key>{kF2});
  EXPECT_EQ(keys_of(decoder, "\x1b[200z"), std::vector<Key>{kUp});
  EXPECT_EQ(keys_of(decoder, "q"), std::vector<Key>{"q"});
}

}  // namespace
}  // namespace pagorin

namespace pagorin {
namespace {

using namespace key;

// Keys as wy50, adm3a, tvi950, vt52 and dm1520 name them: control characters and
// two-byte sequences, which the decoder knows only from the description.
TEST(KeyDecoder, KeysThatDescriptionsNameWithoutAnEscapeSequence) {
  struct Described {
    const char* terminal;
    std::vector<std::pair<std::string, Key>> keys;
    std::string typed;
    std::vector<Key> want;
  };
  const Described cases[] = {
      {"wy50",
       {{"\n", kDown}, {"\x0c", kRight}, {"\x0b", kUp}, {"\b", kLeft}, {"\x01@\r", kF1}},
       "\n\x0c\x0b\b\x01@\r",
       {kDown, kRight, kUp, kLeft, kF1}},
      {"tvi950", {{"\x16", kDown}, {"\x1e", kHome}}, "\x16\x1e", {kDown, kHome}},
      {"vt52",
       {{"\x1b"
         "A",
         kUp},
        {"\x1b"
         "B",
         kDown},
        {"\x1bP", kF1}},
       "\x1b"
       "A\x1b"
       "B\x1bP",
       {kUp, kDown, kF1}},
      {"dm1520",
       {{"\x1c", kRight}, {"\x1f", kUp}, {"\x19", kHome}},
       "\x1c\x1f\x19",
       {kRight, kUp, kHome}},
      // The start of a longer key, alone, is the character it is.
      {"wy50 ^A alone", {{"\x01@\r", kF1}}, "\x01", {Key(1, '\x01')}},
      // A printable character stays itself, whatever a description says.
      {"printable", {{"q", kDown}}, "q", {Key(1, 'q')}},
  };
  for (const Described& c : cases) {
    KeyDecoder decoder(true);
    for (const auto& [bytes, k] : c.keys) decoder.add_sequence(bytes, k);
    EXPECT_EQ(keys_of(decoder, c.typed), c.want) << c.terminal;
  }
  // The start of a described key waits for the rest, as an escape sequence does.
  KeyDecoder decoder(true);
  decoder.add_sequence("\x01@\r", kF1);
  EXPECT_FALSE(decoder.decode("\x01@", false, true).found);
}

TEST(KeyDecoder, KittysKeyboardProtocol) {
  const KeyDecoder decoder(true);
  struct Case {
    const char* what;
    std::string bytes;
    Key key;
  };
  const Case cases[] = {
      {"Esc", "\x1b[27u", kEsc},
      {"Esc, no modifiers", "\x1b[27;1u", kEsc},
      {"Esc, a press event", "\x1b[27;1:1u", kEsc},
      {"Esc with Num Lock on", "\x1b[27;129u", kEsc},
      {"Shift+Esc", "\x1b[27;2u", kUnused},
      {"Enter", "\x1b[13u", Key(1, '\r')},
      {"Backspace", "\x1b[127u", Key(1, '\b')},
      {"Ctrl+C", "\x1b[99;5u", Key(1, '\x03')},
      {"Ctrl+\\", "\x1b[92;5u", Key(1, '\x1c')},
      {"Alt+x", "\x1b[120;3u", kUnused},
      {"a letter", "\x1b[97u", Key(1, 'a')},
      {"Shift and a letter", "\x1b[97:65;2u", Key(1, 'A')},
      {"F1", "\x1b[P", kF1},
      {"F1 with no modifiers", "\x1b[1;1P", kF1},
      {"Ctrl+F1", "\x1b[1;5P", kUnused},
      {"F2", "\x1b[Q", kUnused},
      {"Up, a repeat", "\x1b[1;1:2A", kUp},
      {"PgDn", "\x1b[6;1~", kPgDn},
      {"keypad Down", "\x1b[57420u", kDown},
      // The same keys in the form of xterm's modifyOtherKeys.
      {"modifyOtherKeys Ctrl+C", "\x1b[27;5;99~", Key(1, '\x03')},
      {"modifyOtherKeys Esc", "\x1b[27;1;27~", kEsc},
      {"modifyOtherKeys Alt+x", "\x1b[27;3;120~", kUnused},
  };
  for (const Case& c : cases) {
    const DecodedKey k = decoder.decode(c.bytes, true, true);
    EXPECT_TRUE(k.found && k.press && !k.press_only) << c.what;
    EXPECT_EQ(k.key, c.key) << c.what;
    EXPECT_EQ(k.length, c.bytes.size()) << c.what;
  }
  // A release is taken whole and is no key; Shift alone is a press without a key.
  const DecodedKey release = decoder.decode("\x1b[27;1:3u", true, true);
  EXPECT_TRUE(release.found && !release.press);
  EXPECT_EQ(release.length, 9u);
  EXPECT_FALSE(decoder.decode("\x1b[1;1:3B", true, true).press);
  const DecodedKey shift = decoder.decode("\x1b[57441u", true, true);
  EXPECT_TRUE(shift.found && shift.press && shift.press_only);
}

TEST(KeyDecoder, ACharacterWhoseGlyphIsAtAControlByteIsNoControlKey) {
  // ← is byte 27 in code page 437, ☺ byte 1: typed, they are characters, never Esc.
  const KeyDecoder decoder(true);
  EXPECT_EQ(keys_of(decoder, "\xe2\x86\x90"), std::vector<Key>{Key(1, '?')});
  EXPECT_EQ(keys_of(decoder, "\xe2\x98\xba"), std::vector<Key>{Key(1, '?')});
  EXPECT_EQ(keys_of(decoder, "\xc3\xa9"), std::vector<Key>{Key(1, '\x82')});  // é
}

// The decoder looks at the bytes it is given and no further: a sequence cut short at the
// end of a buffer is not completed by whatever lies after it in memory.
TEST(KeyDecoder, ASequenceCutShortIsReadNoFurtherThanItsBytes) {
  const KeyDecoder decoder(true);
  for (const std::string whole : {"\x1b[6~", "\x1b[6$", "\x1b[27u", "\x1b[1;5A"}) {
    for (std::size_t cut = 2; cut < whole.size(); ++cut) {
      const DecodedKey k = decoder.decode(std::string_view(whole.data(), cut), true, false);
      EXPECT_TRUE(k.found) << cut;
      EXPECT_LE(k.length, cut) << "of " << whole.size() - 1 << " bytes, cut at " << cut;
      EXPECT_NE(k.key, kPgDn);
    }
  }
}

}  // namespace
}  // namespace pagorin
