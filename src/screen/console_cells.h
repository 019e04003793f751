// The console model's own vocabulary: the 80x25 grid of cells and the keys.
//
// These types belong to the model (TextScreen) and everything that draws on it. A device
// that shows the console or delivers its keys depends on them; they depend on nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pagorin {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// One character cell: a code page 437 byte and its PC colours (foreground 0 to 31,
// where 16 to 31 blink; background 0 to 15).
struct Cell {
  uint8_t byte = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

using CellRow = std::array<Cell, kScreenColumns>;
using CellGrid = std::array<CellRow, kScreenRows>;

// A key as the console delivers it: one character for an ordinary key (Esc is "\x1b"),
// or character 0 followed by the scan code for an extended key.
using Key = std::string;

namespace key {
inline const Key kEsc = "\x1b";
inline const Key kUp = std::string("\0H", 2);
inline const Key kDown = std::string("\0P", 2);
inline const Key kLeft = std::string("\0K", 2);
inline const Key kRight = std::string("\0M", 2);
inline const Key kHome = std::string("\0G", 2);
inline const Key kEnd = std::string("\0O", 2);
inline const Key kPgUp = std::string("\0I", 2);
inline const Key kPgDn = std::string("\0Q", 2);
inline const Key kF1 = std::string("\0;", 2);
// An extended key the viewer has no use for: what a key the PC knows but the viewer
// ignores delivers (Ctrl+Up, F5, an Alt chord), so it neither acts nor ends the run.
inline const Key kUnused = std::string("\0\0", 2);
}  // namespace key

}  // namespace pagorin
