#include "terminal/key_decoder.h"

#include "screen/cp437.h"

namespace pagorin {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kDelete = '\x7f';
constexpr char kBackspace = '\b';

Key scan(char code) { return Key{'\0', code}; }

struct BuiltIn {
  const char* bytes;
  char scan_code;  // the extended key's scan code, or 0 for a character key
  char character;
};

// The PC's scan codes for the keys a terminal can send.
// clang-format off
constexpr char kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
               kF8 = 66, kF9 = 67, kF10 = 68, kF11 = '\x85', kF12 = '\x86';
constexpr char kHomeCode = 'G', kUpCode = 'H', kPgUpCode = 'I', kLeftCode = 'K',
               kCentreCode = 'L', kRightCode = 'M', kEndCode = 'O', kDownCode = 'P',
               kPgDnCode = 'Q', kInsertCode = 'R', kDeleteCode = 'S', kBackTabCode = 15;
// clang-format on

// clang-format off
const BuiltIn kBuiltIns[] = {
    // Cursor keys, in normal and in application mode.
    {"\x1b[A", kUpCode, 0}, {"\x1bOA", kUpCode, 0},
    {"\x1b[B", kDownCode, 0}, {"\x1bOB", kDownCode, 0},
    {"\x1b[C", kRightCode, 0}, {"\x1bOC", kRightCode, 0},
    {"\x1b[D", kLeftCode, 0}, {"\x1bOD", kLeftCode, 0},
    {"\x1b[E", kCentreCode, 0}, {"\x1bOE", kCentreCode, 0},
    // Home and End: xterm and VTE, the VT220 forms (Linux console, screen, tmux, PuTTY),
    // rxvt's.
    {"\x1b[H", kHomeCode, 0}, {"\x1bOH", kHomeCode, 0}, {"\x1b[1~", kHomeCode, 0},
    {"\x1b[7~", kHomeCode, 0},
    {"\x1b[F", kEndCode, 0}, {"\x1bOF", kEndCode, 0}, {"\x1b[4~", kEndCode, 0},
    {"\x1b[8~", kEndCode, 0},
    {"\x1b[2~", kInsertCode, 0}, {"\x1b[3~", kDeleteCode, 0},
    {"\x1b[5~", kPgUpCode, 0}, {"\x1b[6~", kPgDnCode, 0},
    {"\x1b[Z", kBackTabCode, 0},
    // Function keys: xterm and VTE (SS3 P to S), rxvt and PuTTY (CSI 11~ to 14~), the
    // Linux console (CSI [A to [E), and the common CSI 15~ to 24~.
    {"\x1bOP", kF1, 0}, {"\x1bOQ", kF2, 0}, {"\x1bOR", kF3, 0}, {"\x1bOS", kF4, 0},
    {"\x1b[P", kF1, 0},  // kitty's, with its keyboard protocol on
    {"\x1b[11~", kF1, 0}, {"\x1b[12~", kF2, 0}, {"\x1b[13~", kF3, 0}, {"\x1b[14~", kF4, 0},
    {"\x1b[[A", kF1, 0}, {"\x1b[[B", kF2, 0}, {"\x1b[[C", kF3, 0}, {"\x1b[[D", kF4, 0},
    {"\x1b[[E", kF5, 0},
    {"\x1b[15~", kF5, 0}, {"\x1b[17~", kF6, 0}, {"\x1b[18~", kF7, 0}, {"\x1b[19~", kF8, 0},
    {"\x1b[20~", kF9, 0}, {"\x1b[21~", kF10, 0}, {"\x1b[23~", kF11, 0},
    {"\x1b[24~", kF12, 0},
    // The numeric keypad in application mode: the PC keypad without Num Lock.
    {"\x1bOw", kHomeCode, 0}, {"\x1bOx", kUpCode, 0}, {"\x1bOy", kPgUpCode, 0},
    {"\x1bOt", kLeftCode, 0}, {"\x1bOu", kCentreCode, 0}, {"\x1bOv", kRightCode, 0},
    {"\x1bOq", kEndCode, 0}, {"\x1bOr", kDownCode, 0}, {"\x1bOs", kPgDnCode, 0},
    {"\x1bOp", kInsertCode, 0}, {"\x1bOn", kDeleteCode, 0},
    {"\x1bOM", 0, '\r'}, {"\x1bOj", 0, '*'}, {"\x1bOk", 0, '+'}, {"\x1bOl", 0, ','},
    {"\x1bOm", 0, '-'}, {"\x1bOo", 0, '/'}, {"\x1bOX", 0, '='},
};
// clang-format on

// The keys a terminal description may name, and the console's key for each.
const DescribedKey kDescribedKeys[] = {
    {"kcuu1", key::kUp},
    {"kcud1", key::kDown},
    {"kcub1", key::kLeft},
    {"kcuf1", key::kRight},
    {"khome", key::kHome},
    {"kend", key::kEnd},
    {"kpp", key::kPgUp},
    {"knp", key::kPgDn},
    {"ka1", key::kHome},
    {"ka3", key::kPgUp},
    {"kc1", key::kEnd},
    {"kc3", key::kPgDn},
    {"kb2", scan(kCentreCode)},
    {"kich1", scan(kInsertCode)},
    {"kdch1", scan(kDeleteCode)},
    {"kcbt", scan(kBackTabCode)},
    {"kent", Key(1, '\r')},
    {"kf1", key::kF1},
    {"kf2", scan(kF2)},
    {"kf3", scan(kF3)},
    {"kf4", scan(kF4)},
    {"kf5", scan(kF5)},
    {"kf6", scan(kF6)},
    {"kf7", scan(kF7)},
    {"kf8", scan(kF8)},
    {"kf9", scan(kF9)},
    {"kf10", scan(kF10)},
    {"kf11", scan(kF11)},
    {"kf12", scan(kF12)},
    // Shifted keys the PC knows but the viewer does not use: taken whole, as one key.
    {"kIC", key::kUnused},
    {"kDC", key::kUnused},
    {"kHOM", key::kUnused},
    {"kEND", key::kUnused},
    {"kPRV", key::kUnused},
    {"kNXT", key::kUnused},
    {"kRIT", key::kUnused},
    {"kLFT", key::kUnused},
};

bool is_csi_parameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_csi_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_csi_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The length of a control sequence (CSI) at the start of bytes, 0 when the bytes end
// before its final byte. rxvt ends its shifted keys with "$" right after the parameters
// (ESC [ 6 $ for Shift+PgDn), which is taken as their final byte.
std::size_t csi_length(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && is_csi_parameter(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i < bytes.size() && i > 2 && bytes[i] == '$') return i + 1;
  while (i < bytes.size() && is_csi_intermediate(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i < bytes.size() && is_csi_final(static_cast<unsigned char>(bytes[i]))) return i + 1;
  return 0;
}

// The numbers of a control sequence's parameters: groups cut by ';', each of
// sub-parameters cut by ':', 0 where one is left out. Empty when a byte is neither.
std::vector<std::vector<int>> csi_parameters(std::string_view sequence) {
  std::vector<std::vector<int>> groups(1, std::vector<int>(1, 0));
  constexpr int kLargest = 0x110000;  // beyond every code point
  for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
    const char c = sequence[i];
    if (c >= '0' && c <= '9') {
      int& n = groups.back().back();
      n = std::min(n * 10 + (c - '0'), kLargest);
    } else if (c == ';') {
      groups.emplace_back(1, 0);
    } else if (c == ':') {
      groups.back().push_back(0);
    } else {
      return {};
    }
  }
  return groups;
}

// kitty's keyboard protocol, which an earlier program may have left on: a key as
// ESC [ code ; modifiers u, or the legacy forms of the function keys with modifiers
// (ESC [ 1 ; modifiers A). The modifiers are one more than a bit mask; a sub-parameter
// after them is the event: 1 a press, 2 a repeat, 3 a release.
constexpr int kShift = 1, kCtrl = 4, kLocks = 64 | 128;  // (Alt is 2) Caps Lock, Num Lock
constexpr int kRelease = 3;
// The codes of the keys kitty names by number (its "functional" keys).
constexpr int kEscapeCode = 27, kEnterCode = 13, kTabCode = 9, kBackspaceCode = 127;
constexpr int kFirstModifierCode = 57441, kLastModifierCode = 57452;  // Shift ... Meta
struct KittyKey {
  int code;
  const char* legacy;  // the same key without modifiers, as the table above has it
};
const KittyKey kKittyKeys[] = {
    {57399, "Op"},  {57400, "Oq"},  {57401, "Or"}, {57402, "Os"}, {57403, "Ot"},
    {57404, "Ou"},  {57405, "Ov"},  {57406, "Ow"}, {57407, "Ox"}, {57408, "Oy"},
    {57414, "OM"},  {57417, "[D"},  {57418, "[C"}, {57419, "[A"}, {57420, "[B"},
    {57421, "[5~"}, {57422, "[6~"}, {57423, "[H"}, {57424, "[F"}, {57425, "[2~"},
    {57426, "[3~"},
};

// The key of a typed character beyond ASCII, by its code page 437 byte. A character
// whose glyph sits at a control byte (← is 27, ☺ is 1) is no control key: typed, it
// would act as Esc or Ctrl-A. It is "?", as a character without a glyph is.
Key character_key(uint8_t glyph) {
  if (glyph < ' ' || glyph == static_cast<uint8_t>(kDelete)) glyph = '?';
  return Key(1, static_cast<char>(glyph));
}

// How far the start of a control sequence goes that never got its final byte.
std::size_t unfinished_csi_length(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && (is_csi_parameter(static_cast<unsigned char>(bytes[i])) ||
                              is_csi_intermediate(static_cast<unsigned char>(bytes[i])))) {
    ++i;
  }
  return i;
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {
  for (const BuiltIn& b : kBuiltIns) {
    sequences_.push_back({b.bytes, b.scan_code != 0 ? scan(b.scan_code) : Key(1, b.character)});
  }
}

void KeyDecoder::add_sequence(std::string_view bytes, const Key& key) {
  // Any string but Esc alone, which is the Esc key, and a printable character alone,
  // which stays that character: also a control character (adm3a's Down is a line feed,
  // dm1520's Right is the quit character) or a two-byte sequence (vt52's ESC A).
  if (bytes.empty() || bytes == std::string_view(&kEscape, 1)) return;
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= ' ' && bytes[0] != kDelete) {
    return;
  }
  for (Sequence& s : sequences_) {
    if (s.bytes == bytes) {
      s.key = key;
      return;
    }
  }
  sequences_.push_back({std::string(bytes), key});
}

std::span<const DescribedKey> described_keys() { return kDescribedKeys; }

DecodedKey KeyDecoder::decode(std::string_view bytes, bool complete, bool chords) const {
  if (bytes.empty()) return {};
  if (bytes[0] == kEscape) return decode_escape(bytes, complete, chords);
  // A key that the description names by other bytes than an Esc (a control character).
  const Match m = longest_match(bytes);
  if (m.longer_possible && !complete) return {};
  if (m.sequence != nullptr) return {true, m.sequence->key, m.sequence->bytes.size()};
  return decode_character(bytes, complete);
}

KeyDecoder::Match KeyDecoder::longest_match(std::string_view bytes) const {
  Match m;
  for (const Sequence& s : sequences_) {
    if (bytes.starts_with(s.bytes)) {
      if (m.sequence == nullptr || s.bytes.size() > m.sequence->bytes.size()) m.sequence = &s;
    } else if (s.bytes.starts_with(bytes)) {
      m.longer_possible = true;
    }
  }
  return m;
}

DecodedKey KeyDecoder::decode_kitty(std::string_view sequence) const {
  const std::vector<std::vector<int>> p = csi_parameters(sequence);
  if (p.empty() || p.size() > 3) return {};
  const char final_byte = sequence.back();
  const int modifiers = p.size() > 1 ? std::max(p[1][0] - 1, 0) & ~kLocks : 0;
  const int event = p.size() > 1 && p[1].size() > 1 ? p[1][1] : 1;
  DecodedKey decoded{true, key::kUnused, sequence.size()};
  if (event == kRelease) {
    decoded.press = false;  // only presses are keys
    return decoded;
  }
  // xterm's modifyOtherKeys spells the same as ESC [ 27 ; modifiers ; code ~.
  constexpr int kOtherKey = 27;
  const bool other_key = final_byte == '~' && p.size() == 3 && p[0][0] == kOtherKey;
  const int code = other_key ? p[2][0] : p[0][0];
  std::string legacy;
  if (final_byte == 'u' || other_key) {
    if (code >= kFirstModifierCode && code <= kLastModifierCode) {
      decoded.press_only = true;  // Shift, Ctrl or Alt alone: a press, no key
      return decoded;
    }
    if ((modifiers & ~kShift) == kCtrl && ((code >= 'a' && code <= 'z') || code == '\\')) {
      // Ctrl and a letter (or \\) is its control character, so that Ctrl-C and Ctrl-\\
      // still stop the run.
      decoded.key = Key(1, static_cast<char>(code & 0x1f));
      return decoded;
    }
    if ((modifiers & ~kShift) != 0) return decoded;  // a chord: one unused key
    switch (code) {
      case kEscapeCode:
        decoded.key = modifiers == 0 ? key::kEsc : key::kUnused;
        return decoded;
      case kEnterCode:
        decoded.key = Key(1, '\r');
        return decoded;
      case kTabCode:
        decoded.key = Key(1, '\t');
        return decoded;
      case kBackspaceCode:
        decoded.key = Key(1, kBackspace);
        return decoded;
      default:
        break;
    }
    for (const KittyKey& k : kKittyKeys) {
      if (k.code == code) legacy = k.legacy;
    }
    if (legacy.empty()) {
      // A character key, reported as its code point (the shifted one when given).
      const int shown = modifiers == kShift && p[0].size() > 1 && p[0][1] > 0 ? p[0][1] : code;
      if (shown >= ' ' && shown != kBackspaceCode) {
        decoded.key = character_key(cp437_from_unicode(static_cast<char32_t>(shown)));
      }
      return decoded;
    }
  } else if (final_byte == '~') {
    legacy = "\x1b[" + std::to_string(code) + "~";
  } else if (code <= 1) {
    legacy = std::string("\x1b[") + final_byte;  // ESC [ 1 ; m A, and ESC [ 1 ; m P for F1
  }
  if (legacy.empty() || modifiers != 0) return decoded;
  for (const Sequence& s : sequences_) {
    if (s.bytes == legacy) decoded.key = s.key;
  }
  return decoded;
}

DecodedKey KeyDecoder::decode_character(std::string_view bytes, bool complete) const {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead == static_cast<unsigned char>(kDelete)) return {true, Key(1, kBackspace), 1};
  if (lead < 0x80 || !utf8_) return {true, Key(1, static_cast<char>(lead)), 1};
  const Utf8Character c = next_utf8_character(bytes);
  if (c.cut_short && !complete) return {};
  // A malformed character (a stray byte, one cut short) is one key "?" of the bytes
  // it took.
  return {true, character_key(cp437_from_utf8(c)), c.length};
}

DecodedKey KeyDecoder::decode_escape(std::string_view bytes, bool complete, bool chords) const {
  // The longest known sequence that the bytes begin with; and whether more bytes could
  // still make a longer known one.
  const Match m = longest_match(bytes);
  if (m.longer_possible && !complete) return {};
  if (m.sequence != nullptr) return {true, m.sequence->key, m.sequence->bytes.size()};

  if (bytes.size() >= 2 && bytes[1] == '[') {
    if (const std::size_t length = csi_length(bytes); length > 0) {
      if (const DecodedKey kitty = decode_kitty(bytes.substr(0, length)); kitty.found) {
        return kitty;
      }
      return {true, key::kUnused, length};  // a control sequence nobody here knows
    }
    if (!complete) return {};
    // A sequence cut short (a slow link): some key, never an Esc that would end the run.
    if (const std::size_t length = unfinished_csi_length(bytes); length > 2 || !chords) {
      return {true, key::kUnused, length};
    }
  } else if (bytes.size() >= 2 && bytes[1] == 'O') {
    if (bytes.size() >= 3) return {true, key::kUnused, 3};
    if (!complete) return {};
  }
  if (bytes.size() == 1) {
    if (!complete) return {};
    return {true, key::kEsc, 1};
  }
  // Esc and another key at once.
  const DecodedKey next = decode(bytes.substr(1), complete, false);
  if (!next.found) return {};
  const bool next_is_escape_alone = bytes[1] == kEscape && next.length == 1;
  if (!chords || next_is_escape_alone) return {true, key::kEsc, 1};
  return {true, key::kUnused, 1 + next.length};
}

}  // namespace pagorin
