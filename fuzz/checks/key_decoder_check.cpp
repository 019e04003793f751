// The key decoder on arbitrary terminal input: it always makes progress, it hands out
// only keys a PC keyboard delivers, an Esc key only ever comes from an Esc byte standing
// alone or from a report of the Esc key itself, and how the bytes are cut into reads
// changes nothing.
#include <charconv>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "screen/console_cells.h"
#include "terminal/key_decoder.h"

namespace pagorin::fuzz {
namespace {

// Whether these bytes stand for the Esc key: an Esc byte alone, or a report of the Esc
// key's code, 27, in kitty's keyboard protocol (ESC [ 27 u, with modifiers and an event
// after it) or in xterm's modifyOtherKeys form (ESC [ 27 ; modifiers ; 27 ~).
bool stands_for_esc(std::string_view bytes) {
  if (bytes == "\x1b") return true;
  if (bytes.size() < 4 || !bytes.starts_with("\x1b[")) return false;
  const char final_byte = bytes.back();
  std::vector<int> fields;  // each parameter's first number; sub-parameters after ':' left out
  std::string_view rest = bytes.substr(2, bytes.size() - 3);
  while (true) {
    const std::string_view field = rest.substr(0, rest.find(';'));
    const std::string_view number = field.substr(0, field.find(':'));
    int value = 0;  // a number left out is its default, as a terminal reads it
    if (!number.empty()) {
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), value);
      if (end != number.data() + number.size()) return false;
      if (error == std::errc::result_out_of_range) value = -1;  // too long to be 27
      if (error != std::errc{} && error != std::errc::result_out_of_range) return false;
    }
    fields.push_back(value);
    if (field.size() == rest.size()) break;
    rest.remove_prefix(field.size() + 1);
  }
  constexpr int kEscCode = 27;
  if (final_byte == 'u') return fields.size() <= 3 && fields[0] == kEscCode;
  return final_byte == '~' && fields.size() == 3 && fields[0] == kEscCode && fields[2] == kEscCode;
}

struct Decoded {
  std::vector<Key> keys;
  std::string failure;
};

// Decodes bytes that arrive `chunk` at a time; a sequence that is cut by the end of
// what has arrived waits for the next chunk, and the last one is complete.
Decoded decode_stream(const KeyDecoder& decoder, std::string_view input, std::size_t chunk,
                      bool chords) {
  Decoded out;
  std::string pending;
  std::size_t next = 0;
  while (next < input.size() || !pending.empty()) {
    if (pending.empty() || next < input.size()) {
      const std::size_t take = std::min(chunk, input.size() - next);
      pending.append(input.substr(next, take));
      next += take;
    }
    const bool complete = next == input.size();
    while (!pending.empty()) {
      const DecodedKey k = decoder.decode(pending, complete, chords);
      if (!k.found) {
        if (complete) out.failure = "nothing found in complete input";
        break;
      }
      if (k.length == 0 || k.length > pending.size()) {
        out.failure =
            "took " + std::to_string(k.length) + " of " + std::to_string(pending.size()) + " bytes";
        return out;
      }
      const bool valid = k.key.size() == 1 || (k.key.size() == 2 && k.key[0] == '\0');
      if (!valid) {
        out.failure = "a key no PC keyboard delivers";
        return out;
      }
      if (k.key == key::kEsc && !stands_for_esc(std::string_view(pending).substr(0, k.length))) {
        out.failure = "Esc from bytes that do not stand for the Esc key";
        return out;
      }
      out.keys.push_back(k.key);
      pending.erase(0, k.length);
    }
    if (!out.failure.empty()) return out;
  }
  return out;
}

}  // namespace

std::string check_key_decoder(std::string_view input) {
  if (input.empty()) return {};
  // The first byte chooses the character set and whether the bytes came together.
  const bool utf8 = (input[0] & 1) != 0;
  const bool chords = (input[0] & 2) != 0;
  const std::string_view bytes = input.substr(1);
  const KeyDecoder decoder(utf8);
  const Decoded whole = decode_stream(decoder, bytes, bytes.size() + 1, chords);
  if (!whole.failure.empty()) return "all at once: " + whole.failure;
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    const Decoded cut = decode_stream(decoder, bytes, chunk, chords);
    if (!cut.failure.empty()) return "in pieces of " + std::to_string(chunk) + ": " + cut.failure;
    if (cut.keys != whole.keys) {
      return "pieces of " + std::to_string(chunk) + " give other keys than the whole";
    }
  }
  return {};
}

}  // namespace pagorin::fuzz
