#include "screen/text_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/viewer_error.h"

namespace pagorin {
namespace {

constexpr int kMaxForeground = 31;  // 16 to 31 blink
constexpr int kMaxBackground = 15;  // 8 to 15 show as 0 to 7

enum : uint8_t {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kHome = 11,
  kFormFeed = 12,
  kCarriageReturn = 13,
  kCursorRight = 28,
  kCursorLeft = 29,
  kCursorUp = 30,
  kCursorDown = 31,
};

bool is_tab_stop(int column) { return column <= kLastTabStop && (column - 1) % kTabWidth == 0; }

// The bytes the console acts on, as a table: writing a text asks it for every byte.
constexpr std::array<bool, 256> kActingBytes = [] {
  std::array<bool, 256> acts{};
  for (uint8_t b : {kBell, kTab, kLineFeed, kHome, kFormFeed, kCarriageReturn, kCursorRight,
                    kCursorLeft, kCursorUp, kCursorDown}) {
    acts[b] = true;
  }
  return acts;
}();

}  // namespace

bool console_acts_on(uint8_t byte) { return kActingBytes[byte]; }

TextScreen::TextScreen(ConsoleDevice& device) : device_(device) {}

void TextScreen::set_text_mode() {}

void TextScreen::clear_screen() {
  for (int row = 1; row <= kScreenRows; ++row) blank_row(row);
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
}

void TextScreen::set_colors(int fg, int bg) {
  if (fg < 0 || fg > kMaxForeground || bg < 0 || bg > kMaxBackground) {
    throw ViewerError(error_code::kIllegalFunctionCall);
  }
  fg_ = static_cast<uint8_t>(fg);
  bg_ = static_cast<uint8_t>(bg);
}

void TextScreen::move_to(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    throw ViewerError(error_code::kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
  pending_wrap_ = false;
}

void TextScreen::write_text(std::string_view s) {
  const int cells_left = pending_wrap_ ? 0 : kScreenColumns + 1 - column_;
  if (cursor_column() > 1 && s.size() > static_cast<std::size_t>(cells_left)) {
    line_break();
  }
  std::size_t i = 0;
  while (i < s.size()) {
    const auto byte = static_cast<uint8_t>(s[i]);
    if (console_acts_on(byte)) {
      act_on(byte);
      ++i;
      continue;
    }
    // A run of glyphs goes straight into the row, up to the row's end at the most: the
    // same as one put_glyph after the other.
    if (pending_wrap_) line_break();
    const std::size_t room = static_cast<std::size_t>(kScreenColumns + 1 - column_);
    const std::size_t most = std::min(room, s.size() - i);
    std::size_t run = 1;  // s[i] is a glyph
    while (run < most && !kActingBytes[static_cast<uint8_t>(s[i + run])]) ++run;
    Cell* cell = &cells_[row_ - 1][column_ - 1];
    for (std::size_t k = 0; k < run; ++k) cell[k] = Cell{static_cast<uint8_t>(s[i + k]), fg_, bg_};
    i += run;
    if (run == room) {
      column_ = kScreenColumns;
      pending_wrap_ = true;  // the glyph went into column 80
    } else {
      column_ += static_cast<int>(run);
    }
  }
}

void TextScreen::write_line(std::string_view s) {
  write_text(s);
  line_break();
}

void TextScreen::write_number(int16_t n) {
  const int value = n;
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  write_text(text);
}

void TextScreen::write_number_line(int16_t n) {
  write_number(n);
  line_break();
}

Key TextScreen::poll_key() {
  // Asked every turn, even with keys queued: a signal that ends the run or a resize must
  // not wait behind keys typed ahead. A key is taken from the device only when none is
  // queued, so keys typed ahead wait in the device, however many there are.
  device_.take_input(keys_, keys_.empty() ? 1 : 0);
  if (keys_.empty()) return {};
  Key k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::size_t TextScreen::queue_room() const {
  return keys_.size() < kKeyQueueCapacity ? kKeyQueueCapacity - keys_.size() : 0;
}

void TextScreen::wait_key() {
  // Everything typed so far counts as typed ahead: only a press after this point ends
  // the wait.
  device_.take_input(keys_, queue_room());
  present();
  device_.wait_input(keys_, std::max<std::size_t>(queue_room(), 1));
}

Key TextScreen::read_key() {
  if (keys_.empty()) device_.take_input(keys_, 1);
  while (keys_.empty()) {
    present();
    device_.wait_input(keys_, 1);
  }
  Key k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void TextScreen::wait_for_input() {
  if (!keys_.empty()) return;
  present();
  device_.wait_input(keys_, 1);
}

void TextScreen::present() { device_.show(cells_, row_, cursor_column()); }

void TextScreen::restore_cells(const CellGrid& saved, int top, int left, int bottom, int right) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      cells_[row - 1][column - 1] = saved[row - 1][column - 1];
    }
  }
}

void TextScreen::put_glyph(uint8_t byte) {
  if (pending_wrap_) line_break();
  cells_[row_ - 1][column_ - 1] = Cell{byte, fg_, bg_};
  if (column_ == kScreenColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void TextScreen::act_on(uint8_t byte) {
  switch (byte) {
    case kBell:
      device_.bell();
      break;
    case kTab:
      do {
        put_glyph(' ');
      } while (!pending_wrap_ && !is_tab_stop(column_));
      break;
    case kLineFeed:
    case kCarriageReturn:
      line_break();
      break;
    case kHome:
      row_ = 1;
      column_ = 1;
      pending_wrap_ = false;
      break;
    case kFormFeed:
      for (int row = 1; row <= kScrollRows; ++row) blank_row(row);
      row_ = 1;
      column_ = 1;
      pending_wrap_ = false;
      break;
    case kCursorRight:
      // Moving right off the row's end comes back in at its first column.
      column_ = (pending_wrap_ || column_ == kScreenColumns) ? 1 : column_ + 1;
      pending_wrap_ = false;
      break;
    case kCursorLeft:
      if (pending_wrap_) {
        column_ = kScreenColumns;
      } else {
        column_ = column_ == 1 ? kScreenColumns : column_ - 1;
      }
      pending_wrap_ = false;
      break;
    case kCursorUp:
      if (row_ != kScreenRows && row_ > 1) --row_;
      break;
    case kCursorDown:
      if (row_ < kScrollRows) ++row_;
      break;
    default:
      break;
  }
}

void TextScreen::line_break() {
  pending_wrap_ = false;
  column_ = 1;
  if (row_ >= kScrollRows) {
    scroll_text_rows();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

void TextScreen::scroll_text_rows() {
  for (int row = 1; row < kScrollRows; ++row) cells_[row - 1] = cells_[row];
  blank_row(kScrollRows);
}

void TextScreen::blank_row(int row) { cells_[row - 1].fill(Cell{' ', fg_, bg_}); }

void TextScreen::end_with_plain_report(std::string_view report, std::string_view prompt) {
  device_.end();
  give_plain_report(device_.plain_report(), report, prompt);
}

}  // namespace pagorin
