// The lines on screen: the viewer's whole model of the document.
//
// The file is never held in memory. Its lines are counted once; then, for the first
// page and after every vertical move, the file is opened anew, the lines above the top
// line are read and thrown away, and only the lines on screen are kept, each in a fixed
// slot of 300 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "document/line_reader.h"

namespace pagorin {

struct ViewerState;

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

// The number of lines of the file (at most kMaxLineCount).
int16_t count_lines(const std::string& file_name, LineReader& reader);

// The first load of a named file: sets line_count and page_rows and fills slots 1 to
// page_rows with the first lines of the file.
void load_document(ViewerState& state, PageWindow& window, LineReader& reader);

// Refills slots 1 to page_rows with the lines from top_line down. Trusts line_count:
// a file that got shorter since it was counted fails with ViewerError 62.
void load_page(const ViewerState& state, PageWindow& window, LineReader& reader);

}  // namespace pagorin
