// The lines on screen: the viewer's whole model of the document.
//
// The file is never held in memory: only the lines on screen are kept, each in a fixed
// slot of 300 bytes (document/page_loading.h fills them from the file).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pagorin {

constexpr int kSlotWidth = 300;
constexpr int kPageSlots = 24;
// line_count is a signed 16-bit number: a longer file is viewed as its first lines.
constexpr int kMaxLineCount = 32767;

// A line's first 300 bytes, filled up with blanks.
struct LineSlot {
  std::array<char, kSlotWidth> text;
};

class PageWindow {
 public:
  PageWindow();

  // Puts the first 300 bytes of text into slot `row` (1 to 24) and blanks the rest.
  void store_line(int row, std::string_view text);
  // All 300 bytes of slot `row`, trailing blanks included.
  std::string_view slot_text(int row) const;

 private:
  std::array<LineSlot, kPageSlots> slots_;
};

}  // namespace pagorin
