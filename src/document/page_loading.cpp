/*
 * Reads the file through the caller's LineReader in separate passes, each opened and closed by its
 * own OpenFile. load_document lets count_lines finish and close its pass before opening a second
 * one for the first page; load_page relies on the page_rows set there and skips down to top_line.
 */
#include "document/page_loading.h"

#include <algorithm>

#include "model/viewer_error.h"

namespace pagorin {
namespace {

// Closes the reader however the pass over the file ends.
class OpenFile {
 public:
  OpenFile(LineReader& reader, const std::string& file_name) : reader_(reader) {
    reader_.open(file_name);
  }
  ~OpenFile() { reader_.close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

 private:
  LineReader& reader_;
};

void read_rows(int rows, PageWindow& window, LineReader& reader) {
  char line[kSlotWidth];
  for (int row = 1; row <= rows; ++row) {
    const std::size_t kept = reader.read_line(line, kSlotWidth);
    window.store_line(row, std::string_view(line, kept));
  }
}

}  // namespace

int16_t count_lines(const std::string& file_name, LineReader& reader) {
  OpenFile file(reader, file_name);
  return static_cast<int16_t>(reader.skip_lines(kMaxLineCount));
}

void load_document(ViewerState& state, PageWindow& window, LineReader& reader) {
  state.line_count = count_lines(state.file_name, reader);
  // Capped so that read_rows stays within the window's slots: 25 lines give 24 rows, 10 lines give
  // 10.
  state.page_rows = static_cast<int16_t>(std::min<int>(kPageSlots, state.line_count));
  OpenFile file(reader, state.file_name);
  read_rows(state.page_rows, window, reader);
}

void load_page(const ViewerState& state, PageWindow& window, LineReader& reader) {
  const int skip = state.top_line - 1;
  const int rows = state.page_rows;
  OpenFile file(reader, state.file_name);
  // Lines above the page: the file is trusted to hold them, as it did when counted.
  if (reader.skip_lines(static_cast<std::size_t>(skip)) < static_cast<std::size_t>(skip)) {
    // Thrown before a slot is written, so the window still holds the former page.
    throw ViewerError(error_code::kInputPastEnd);
  }
  read_rows(rows, window, reader);
}

}  // namespace pagorin
