// The F1 box: the program's name, a credit line, the terms of use and the keys.
//
// Thirteen rows of 68 cells over the middle of the screen (rows 7 to 19, columns 8 to
// 75) in black on light grey. It waits for the next key press without taking the key,
// so the key loop handles the key that closed the box like any other.
#pragma once

#include <array>
#include <string>

namespace pagorin {

class TextScreen;

constexpr int kHelpTop = 7;
constexpr int kHelpLeft = 8;
constexpr int kHelpRows = 13;
constexpr int kHelpWidth = 68;

// The rows of the box as code page 437 bytes, top to bottom.
const std::array<std::string, kHelpRows>& help_box_rows();

// Draws the box, waits for a new key press, then puts back the cells that the box
// covered, so that nothing of it is left where the redraw does not reach.
void show_help_box(TextScreen& screen);

}  // namespace pagorin
