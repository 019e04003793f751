/*
 * Pins down the notice's wording and its place on the console row. The first test feeds byte
 * counts and widths to progress_notice_text and compares whole strings, so a change to wording,
 * rounding or the choice of form shows up here. The second takes that text as given and checks
 * only what progress_notice_row adds: position, blanks and colours.
 */
#include "terminal/progress_notice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pagorin {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
// Signed, unlike the counts above, because a file size may be -1 for a file that gives none.
constexpr int64_t k8GiB = int64_t{8} << 30;

struct TextCase {
  const char* name;
  FileProgress progress;
  int width;
  const char* text;
};

TEST(ProgressNotice, TheLongestFormThatFitsTheWidth) {
  // clang-format off
  const TextCase cases[] = {
      {"an 8 GiB file at 15%", {1288490188, k8GiB}, 78,
       "Reading the file: 1.1 of 8.0 GiB (14%)   Ctrl-C stops and quits"},
      {"at the start", {0, k8GiB}, 78,
       "Reading the file: 0.0 of 8.0 GiB (0%)   Ctrl-C stops and quits"},
      {"all read", {8 * kGiB, k8GiB}, 78,
       "Reading the file: 8.0 of 8.0 GiB (100%)   Ctrl-C stops and quits"},
      {"a file of megabytes is told in MiB", {300 * kMiB, 900 * kMiB}, 78,
       "Reading the file: 300.0 of 900.0 MiB (33%)   Ctrl-C stops and quits"},
      {"a file of terabytes in TiB", {kGiB << 10, int64_t{3} << 40}, 78,
       "Reading the file: 1.0 of 3.0 TiB (33%)   Ctrl-C stops and quits"},
      {"the largest size there is", {uint64_t{1} << 62, INT64_MAX}, 78,
       "Reading the file: 4194304.0 of 8388607.9 TiB (50%)   Ctrl-C stops and quits"},
      {"a terminal 40 wide", {2 * kGiB, k8GiB}, 40, "Reading 2.0/8.0 GiB 25%  Ctrl-C quits"},
      {"a terminal 20 wide", {2 * kGiB, k8GiB}, 20, "25% Ctrl-C quits"},
      {"a terminal 10 wide: cut", {2 * kGiB, k8GiB}, 10, "25% Ctrl-C"},
      {"no width", {2 * kGiB, k8GiB}, 0, ""},
      {"a file of no size: the bytes so far", {1536 * kMiB, -1}, 78,
       "Reading the file: 1.5 GiB so far   Ctrl-C stops and quits"},
      {"no size, 40 wide", {1536 * kMiB, -1}, 40, "Reading 1.5 GiB  Ctrl-C quits"},
      {"no size, 20 wide", {1536 * kMiB, -1}, 20, "1.5 GiB Ctrl-C quits"},
      {"no size, a few KiB", {2560, -1}, 78,
       "Reading the file: 2.5 KiB so far   Ctrl-C stops and quits"},
      {"a file that grew past its size: no fraction", {9 * kGiB, k8GiB}, 78,
       "Reading the file: 9.0 GiB so far   Ctrl-C stops and quits"},
  };
  // clang-format on
  for (const TextCase& c : cases) {
    const std::string text = progress_notice_text(c.progress, c.width);
    EXPECT_EQ(text, c.text) << c.name;
    // A negative width cast straight to size_t would be a huge limit that any text meets; max
    // makes it 0.
    EXPECT_LE(text.size(), static_cast<std::size_t>(std::max(c.width, 0))) << c.name;
  }
}

// Filled with 'x' so that a cell let through from beneath would show among the blanks.
CellRow row_in(uint8_t fg, uint8_t bg) {
  CellRow row;
  row.fill(Cell{'x', fg, bg});
  return row;
}

TEST(ProgressNotice, ARowAcrossTheConsoleInColoursApartFromTheTextBeneath) {
  const FileProgress progress{2 * kGiB, k8GiB};
  const std::string text = progress_notice_text(progress, kScreenColumns - 2);
  const struct {
    const char* name;
    CellRow beneath;
    uint8_t fg, bg;
  } cases[] = {
      {"over the cleared screen: black on light grey", row_in(7, 0), 0, 7},
      {"over text in yellow on blue", row_in(14, 1), 0, 7},
      {"over text in black on light grey: the other way round", row_in(0, 7), 7, 0},
  };
  for (const auto& c : cases) {
    const CellRow row = progress_notice_row(progress, c.beneath);
    std::string shown;
    for (const Cell& cell : row) {
      shown += static_cast<char>(cell.byte);
      EXPECT_EQ(cell.fg, c.fg) << c.name;
      EXPECT_EQ(cell.bg, c.bg) << c.name;
    }
    // One blank, the 63 characters of text, then 16 blanks: 80 cells.
    EXPECT_EQ(shown, " " + text + std::string(kScreenColumns - 1 - text.size(), ' ')) << c.name;
  }
}

}  // namespace
}  // namespace pagorin
