// What a terminal sends for a key, turned into the console's keys.
//
// A terminal delivers bytes: a character (UTF-8 where the locale says so), or an escape
// sequence for a function key, in the forms of xterm, VTE, tmux and screen, the Linux
// console, rxvt and PuTTY, and of the numeric keypad in application mode (which acts as
// the PC's keypad without Num Lock, as printed on its keys). The decoder knows those
// forms by heart and takes the ones the terminal's description names besides.
//
// Rules that a PC keyboard implies:
// - Esc alone is the Esc character; a key the viewer has no use for (Ctrl+Up, F5, a
//   sequence nobody knows) is one unused extended key, taken whole, so its bytes never
//   turn into an Esc and characters.
// - An Esc that arrives together with a following key is one Alt chord: one unused key.
//   That holds only for keys that arrived together after an idle wait; among keys that
//   piled up while the viewer was busy an Esc is an Esc, so an exit the user asked for
//   is never swallowed.
// - Backspace (127 or 8) is character 8, Enter is character 13.
// - Every key string of the description counts, also one that does not begin with Esc
//   (a control character: adm3a's Down is a line feed): it wins over a character.
// - kitty's keyboard protocol (ESC [ 27 u for Esc, and its forms with modifiers and
//   events), which an earlier program may have left on, is decoded: its releases are
//   no key, Ctrl and a letter is that letter's control character.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console_cells.h"

namespace pagorin {

struct DecodedKey {
  // False when the bytes are the start of a longer sequence that may still come: wait
  // for more (at most the escape delay), then decode again with `complete`.
  bool found = false;
  Key key;
  std::size_t length = 0;  // bytes taken
  // False for a key's release (kitty's protocol reports those too): the bytes are taken,
  // and they are no key and no press.
  bool press = true;
  // A press of Shift, Ctrl or Alt alone: it counts as a press, and delivers no key.
  bool press_only = false;
};

// A key a terminal description may name (terminfo's capability, such as "kf1"), and the
// console's key for it: what the terminal device hands to add_sequence.
struct DescribedKey {
  const char* capability;
  Key key;
};
std::span<const DescribedKey> described_keys();

class KeyDecoder {
 public:
  // `utf8`: bytes from 128 up are UTF-8 and become code page 437 characters; otherwise
  // each such byte is one character as it is.
  explicit KeyDecoder(bool utf8);

  // A sequence the terminal's description gives for a key; it wins over a built-in one.
  void add_sequence(std::string_view bytes, const Key& key);

  // Decodes the key at the start of `bytes`, which holds at least one byte. `complete`:
  // nothing more is coming soon, so a lone Esc or the start of a sequence is taken as
  // it stands. `chords`: these bytes arrived together after an idle wait.
  DecodedKey decode(std::string_view bytes, bool complete, bool chords) const;

 private:
  struct Sequence {
    std::string bytes;
    Key key;
  };
  struct Match {
    const Sequence* sequence = nullptr;  // the longest that the bytes begin with
    bool longer_possible = false;        // more bytes could still make a longer one
  };
  Match longest_match(std::string_view bytes) const;
  DecodedKey decode_kitty(std::string_view sequence) const;
  DecodedKey decode_escape(std::string_view bytes, bool complete, bool chords) const;
  DecodedKey decode_character(std::string_view bytes, bool complete) const;

  bool utf8_;
  std::vector<Sequence> sequences_;
};

}  // namespace pagorin
