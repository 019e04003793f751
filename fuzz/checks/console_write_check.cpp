/*
 * Turns an input's bytes into a series of console calls, makes each one on both the text screen
 * and a reference model, and stops at the first disagreement. After each call the cursor, colours,
 * bell count and cells of the two are compared, and then limits are checked on the screen alone.
 * State carries over from call to call, so a failure may depend on the calls before it. An empty
 * string means agreement throughout; otherwise the text names the call's number and kind and what
 * differed.
 */
#include <sstream>
#include <string>

#include "checks/byte_source.h"
#include "checks/checks.h"
#include "model/viewer_error.h"
#include "reference/console_model.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"

namespace pagorin::fuzz {
namespace {

// The column reported once column 80 has been written and the wrap has not happened yet, so a
// cursor column runs from 1 to 81.
constexpr int kPending = kScreenColumns + 1;
constexpr int kLastRow = kScreenRows;
constexpr std::size_t kLongestText = 200;

enum Op : uint8_t {
  kWriteText,
  kWriteLine,
  kMoveTo,
  kSetColors,
  kClearScreen,
  kWriteNumber,
  kWriteNumberLine,
  kFillRow,
  kOpCount,
};

// Indexes by Op value without a bounds check, so the names must stay in the order of the enum and
// a new Op needs its name at the same place.
const char* op_name(int op) {
  static const char* const kNames[] = {"write_text",        "write_line",           "move_to",
                                       "set_colors",        "clear_screen",         "write_number",
                                       "write_number_line", "fill row to column 80"};
  return kNames[op];
}

// The bytes fill_row must not send as they are, since it expects one cell per byte.
bool acts(uint8_t b) { return b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31); }

std::string cell_text(const Cell& c) {
  return "byte " + std::to_string(c.byte) + " in " + std::to_string(c.fg) + "/" +
         std::to_string(c.bg);
}

// The colours the console writes and clears in next: what a clear of a copy of it leaves.
Cell pen_of(const TextScreen& screen) {
  // Clearing a copy leaves the cells and cursor of the screen under test alone, so this can run
  // between calls.
  TextScreen probe = screen;
  probe.clear_screen();
  return probe.cells()[0][0];
}

// The first cell where two grids differ, or an empty text.
std::string first_difference(const CellGrid& got, const CellGrid& want) {
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      if (!(got[r][c] == want[r][c])) {
        return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + " holds " +
               cell_text(got[r][c]) + ", expected " + cell_text(want[r][c]);
      }
    }
  }
  return {};
}

class Session {
 public:
  Session() : screen_(device_) {}

  std::string run(ByteSource& in) {
    for (int step = 1; !in.empty(); ++step) {
      // The remainder keeps op within the names and the switch: byte 10 gives 10 % 8 = 2, kMoveTo.
      const int op = in.byte() % kOpCount;
      // Copied before the call, because the screen's own row may change during it.
      const CellRow last_row_before = screen_.cells()[kLastRow - 1];
      const int row_before = screen_.cursor_row();
      std::string failure = apply(op, in);
      if (failure.empty()) failure = compare();
      if (failure.empty()) failure = check_invariants();
      // kFillRow is left out because it moves the cursor itself, perhaps to row 25, and checks the
      // whole grid on its own.
      if (failure.empty() && writes(op) && op != kFillRow && row_before != kLastRow) {
        // The cursor never reaches row 25 but through move_to, so a write that starts
        // elsewhere must leave row 25 as it was: it never scrolls.
        if (!(screen_.cells()[kLastRow - 1] == last_row_before)) {
          failure = "row 25 changed although the cursor was on row " + std::to_string(row_before);
        }
      }
      if (!failure.empty()) {
        return "call " + std::to_string(step) + " (" + op_name(op) + "): " + failure;
      }
    }
    return {};
  }

 private:
  static bool writes(int op) {
    return op == kWriteText || op == kWriteLine || op == kWriteNumber || op == kWriteNumberLine ||
           op == kFillRow;
  }

  std::string apply(int op, ByteSource& in) {
    switch (op) {
      case kWriteText: {
        const std::string_view text = in.text(kLongestText);
        screen_.write_text(text);
        model_.write_text(text);
        return {};
      }
      case kWriteLine: {
        const std::string_view text = in.text(kLongestText);
        screen_.write_line(text);
        model_.write_line(text);
        return {};
      }
      case kMoveTo: {
        // Gives rows -3 to 28 and columns -3 to 86, so both sides of the valid ranges are tried:
        // byte 0 asks for row -3, byte 28 for row 25.
        const int row = in.byte() % 32 - 3;
        const int column = in.byte() % 90 - 3;
        // The model's call is an argument, so it has run before the screen's, which waits in the
        // lambda for refused_alike to catch its error.
        return refused_alike([&] { screen_.move_to(row, column); }, model_.move_to(row, column));
      }
      case kSetColors: {
        // Foregrounds run from -4 to 35 and backgrounds from -4 to 19, past both ends of the 0 to
        // 31 and 0 to 15 that cells may hold.
        const int fg = in.byte() % 40 - 4;
        const int bg = in.byte() % 24 - 4;
        return refused_alike([&] { screen_.set_colors(fg, bg); }, model_.set_colors(fg, bg));
      }
      case kClearScreen:
        screen_.clear_screen();
        model_.clear_screen();
        return {};
      case kWriteNumber: {
        const int16_t n = in.short_value();
        screen_.write_number(n);
        model_.write_number(n);
        return {};
      }
      case kWriteNumberLine: {
        const int16_t n = in.short_value();
        screen_.write_number_line(n);
        model_.write_number_line(n);
        return {};
      }
      case kFillRow:
        return fill_row(in);
      default:
        return "unknown call";
    }
  }

  // Writes glyphs from a column up to column 80 exactly: the cursor must then be
  // pending on that row, and nothing may have scrolled.
  std::string fill_row(ByteSource& in) {
    // A full copy, needed later to show that cells outside the filled stretch kept their contents.
    const CellGrid before = screen_.cells();
    const int row = in.byte() % kScreenRows + 1;
    const int column = in.byte() % kScreenColumns + 1;
    std::string glyphs;
    // Makes 81 - column glyphs: from column 78 that is three, for columns 78, 79 and 80.
    for (int c = column; c <= kScreenColumns; ++c) {
      const uint8_t b = in.byte();
      // Setting bit 0x40 moves an acting byte out of that set while still using up one input byte:
      // 13 becomes 77, the letter M.
      glyphs += static_cast<char>(acts(b) ? b | 0x40 : b);
    }
    screen_.move_to(row, column);
    model_.move_to(row, column);
    screen_.write_text(glyphs);
    model_.write_text(glyphs);
    if (screen_.cursor_row() != row || screen_.cursor_column() != kPending) {
      return "after filling row " + std::to_string(row) + " from column " + std::to_string(column) +
             " the cursor is at " + cursor_text() + ", not pending past column 80 of that row";
    }
    const CellGrid& cells = screen_.cells();
    const Cell pen = pen_of(screen_);
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        // Glyph 0 belongs to the starting column, and the index is worked out just for written
        // cells, so c - column cannot go negative.
        const bool written = r == row && c >= column;
        const Cell want = written ? Cell{static_cast<uint8_t>(glyphs[c - column]), pen.fg, pen.bg}
                                  : before[r - 1][c - 1];
        if (!(cells[r - 1][c - 1] == want)) {
          return "filling row " + std::to_string(row) + " from column " + std::to_string(column) +
                 " changed row " + std::to_string(r) + " column " + std::to_string(c) + " to " +
                 cell_text(cells[r - 1][c - 1]) + ", expected " + cell_text(want) +
                 " (the row scrolled?)";
        }
      }
    }
    return {};
  }

  // Code 0 stands for a call that raised nothing. When the model accepts, the call must raise
  // nothing; when it refuses, the call must raise kIllegalFunctionCall, and another code counts as
  // a failure too. That a refused call left the state alone is checked afterwards by compare.
  template <typename Call>
  std::string refused_alike(Call call, bool model_accepts) {
    int code = 0;
    try {
      call();
    } catch (const ViewerError& e) {
      code = e.code();
    }
    if (model_accepts && code != 0) return "refused with " + std::to_string(code);
    if (!model_accepts && code != error_code::kIllegalFunctionCall) {
      return code == 0 ? std::string("accepted a value the console refuses")
                       : "refused with " + std::to_string(code) + ", not 5";
    }
    return {};
  }

  std::string cursor_text() const {
    return "row " + std::to_string(screen_.cursor_row()) + " column " +
           std::to_string(screen_.cursor_column());
  }

  std::string compare() const {
    if (screen_.cursor_row() != model_.row() || screen_.cursor_column() != model_.column()) {
      return "the cursor is at " + cursor_text() + ", expected row " +
             std::to_string(model_.row()) + " column " + std::to_string(model_.column());
    }
    if (const Cell pen = pen_of(screen_); pen.fg != model_.fg() || pen.bg != model_.bg()) {
      return "the colours are " + std::to_string(pen.fg) + "/" + std::to_string(pen.bg) +
             ", expected " + std::to_string(model_.fg()) + "/" + std::to_string(model_.bg());
    }
    if (device_.bells() != model_.bells()) {
      return "the bell rang " + std::to_string(device_.bells()) + " times, expected " +
             std::to_string(model_.bells());
    }
    if (screen_.cells() == model_.cells()) return {};
    return first_difference(screen_.cells(), model_.cells());
  }

  // Doesn't consult the model, so it still catches a bad state that screen and model share.
  std::string check_invariants() const {
    if (screen_.cursor_row() < 1 || screen_.cursor_row() > kScreenRows ||
        screen_.cursor_column() < 1 || screen_.cursor_column() > kPending) {
      return "the cursor left the console: " + cursor_text();
    }
    for (const CellRow& row : screen_.cells()) {
      for (const Cell& cell : row) {
        if (cell.fg > 31 || cell.bg > 15) return "a cell holds " + cell_text(cell);
      }
    }
    return {};
  }

  // Must stay declared before screen_: members are built in declaration order, and screen_ is
  // constructed from it.
  ScriptedDevice device_;
  TextScreen screen_;
  reference::ConsoleModel model_;
};

}  // namespace

// Each input gets a fresh session. Refusals from the move_to and set_colors calls are handled
// inside it, so a ViewerError arriving here came from a call that should raise none.
std::string check_console_writes(std::string_view input) {
  ByteSource in(input);
  Session session;
  try {
    return session.run(in);
  } catch (const ViewerError& e) {
    return "a write raised ViewerError " + std::to_string(e.code());
  }
}

}  // namespace pagorin::fuzz
