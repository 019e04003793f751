/*
 * Runs the counting and loading functions on real files in a temporary directory, with a real
 * LineReader, and compares the window's slots with numbered lines. A file is rewritten under the
 * same name between loads to show what a reload notices. Comparing the lowest free descriptor
 * before and after a call shows whether the file was closed again.
 */
#include "document/page_loading.h"

#include <gtest/gtest.h>

#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "test_support.h"

namespace pagorin {
namespace {

std::string numbered_lines(int count, const char* terminator = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + terminator;
  return text;
}

// Slots come back padded to 300 bytes, so the padding has to go before a comparison with the short
// expected text.
std::string trimmed(std::string_view slot) {
  while (!slot.empty() && slot.back() == ' ') slot.remove_suffix(1);
  return std::string(slot);
}

// The cases fix what ends a line: a carriage return does, with or without a line feed, while ten
// lines ended by line feeds alone count as one. A 0x1A byte at the start leaves nothing to count,
// and a last line without a terminator still counts.
TEST(PageLoading, CountLines) {
  testing::TempDir dir;
  LineReader reader;
  const struct {
    std::string bytes;
    int count;
    // clang-format off
  } cases[] = {
      {"", 0},
      {"\x1a" "abc\r\n", 0},
      {"one", 1},
      {"one\r\n", 1},
      {"one\r\n\r\n", 2},
      {numbered_lines(24), 24},
      {numbered_lines(10, "\n"), 1},
      {numbered_lines(10, "\r"), 10},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string path = dir.write("f.txt", c.bytes);
    const int free_fd = testing::lowest_free_descriptor();
    EXPECT_EQ(count_lines(path, reader), c.count) << c.bytes;
    EXPECT_EQ(testing::lowest_free_descriptor(), free_fd) << c.bytes << ": left open";
  }
}

TEST(PageLoading, AFileOfMoreThan32767LinesIsViewedAsItsFirst32767) {
  testing::TempDir dir;
  LineReader reader;
  EXPECT_EQ(count_lines(dir.write("a.txt", numbered_lines(32767)), reader), 32767);
  EXPECT_EQ(count_lines(dir.write("b.txt", numbered_lines(40000)), reader), 32767);
}

TEST(PageLoading, LoadDocumentFillsTheFirstPage) {
  testing::TempDir dir;
  LineReader reader;
  for (const auto& [lines, rows] : {std::pair{0, 0}, {10, 10}, {24, 24}, {25, 24}}) {
    ViewerState state;
    state.file_name = dir.write("f.txt", numbered_lines(lines));
    state.top_line = 99;  // not looked at by the first load
    PageWindow window;
    load_document(state, window, reader);
    EXPECT_EQ(state.line_count, lines);
    EXPECT_EQ(state.page_rows, rows);
    for (int r = 1; r <= rows; ++r) {
      EXPECT_EQ(trimmed(window.slot_text(r)), "line " + std::to_string(r));
    }
  }
}

TEST(PageLoading, LoadPageRereadsFromTheTopLine) {
  testing::TempDir dir;
  LineReader reader;
  ViewerState state;
  state.file_name = dir.write("f.txt", numbered_lines(100));
  PageWindow window;
  const int free_fd = testing::lowest_free_descriptor();
  load_document(state, window, reader);
  state.top_line = 77;
  load_page(state, window, reader);
  EXPECT_EQ(trimmed(window.slot_text(1)), "line 77");
  EXPECT_EQ(trimmed(window.slot_text(24)), "line 100");
  EXPECT_EQ(testing::lowest_free_descriptor(), free_fd) << "left open";
}

TEST(PageLoading, AFileThatChangedAfterItWasCounted) {
  testing::TempDir dir;
  LineReader reader;
  ViewerState state;
  state.file_name = dir.write("f.txt", numbered_lines(30));
  PageWindow window;
  load_document(state, window, reader);
  state.top_line = 7;

  dir.write("f.txt", numbered_lines(40));  // longer: the count stays
  load_page(state, window, reader);
  EXPECT_EQ(trimmed(window.slot_text(24)), "line 30");

  dir.write("f.txt", "changed\r\n" + numbered_lines(29));  // new text, same line numbers
  load_page(state, window, reader);
  EXPECT_EQ(trimmed(window.slot_text(1)), "line 6");

  dir.write("f.txt", numbered_lines(20));  // shorter: 62
  const int free_fd = testing::lowest_free_descriptor();
  try {
    load_page(state, window, reader);
    FAIL() << "a short file was read";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 62);
  }
  EXPECT_EQ(testing::lowest_free_descriptor(), free_fd) << "left open";

  std::filesystem::remove(state.file_name);  // deleted: 53
  try {
    load_page(state, window, reader);
    FAIL() << "a deleted file was read";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 53);
  }
}

}  // namespace
}  // namespace pagorin
