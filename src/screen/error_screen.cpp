/*
 * Draws a failure's code and message over the whole console, waits for a key and hands the code
 * back as the exit status. report_failure tries this drawn report first and turns to the plain one
 * when drawing throws. Both take their wording from one table, own_message, which gives no text
 * for a code without an entry so that each report can word that case itself.
 */
#include "screen/error_screen.h"

#include <cmath>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "model/viewer_error.h"
#include "screen/box.h"
#include "screen/text_screen.h"

namespace pagorin {
namespace {

constexpr std::string_view kBanner = "... ---  OLM VIEWER --- ...";
constexpr std::string_view kCodeLabel = "ERROR NUMBER: ";
constexpr std::string_view kInstructions1 =
    "Please write down where the error occured, how it manifested itself,";
constexpr std::string_view kInstructions2 =
    " the error code and line number if given, and send it via Email to  ";
constexpr std::string_view kContactAddress = "olm-viewer@example.org";
constexpr int kContactIndent = 23;

constexpr int kBannerRow = 2;
constexpr int kBannerColumn = 27;
constexpr int kCodeRow = 7;
constexpr int kCodeColumn = 32;
constexpr int kBoxTop = 10;
constexpr int kInstructionRow = 20;
constexpr int kInstructionColumn = 8;
constexpr int kBoxCentre = 40;
constexpr int kBoxPadding = 4;  // two blanks on each side of the message

constexpr std::string_view kOtherError = "Other error";
constexpr std::string_view kUnprintableError = "Unprintable error";

// The message of a code that has one of its own.
std::optional<std::string_view> own_message(int16_t code) {
  switch (code) {
    case error_code::kSyntaxError:
      return "Syntax error";
    case error_code::kIllegalFunctionCall:
      return "Illegal function call";
    case error_code::kOverflow:
      return "Overflow";
    case error_code::kOutOfMemory:
      return "Out of memory";
    case error_code::kOutOfStringSpace:
      return "Out of string space";
    case error_code::kInternalError:
      return "Internal error";
    case error_code::kFileNotFound:
      return "File not found";
    case error_code::kBadFileMode:
      return "Bad file mode";
    default:
      return std::nullopt;
  }
}

}  // namespace

bool has_error_message(int16_t code) { return own_message(code).has_value(); }

std::string_view error_message(int16_t code) { return own_message(code).value_or(kOtherError); }

int error_box_column(std::size_t length) {
  // Floating-point division keeps the half that integer division would drop, and nearbyint sends
  // it to the even column in the default rounding mode: length 11 gives 40 - 7.5 = 32.5, hence 32,
  // and length 21 gives 27.5, hence 28.
  const float width = static_cast<float>(length + kBoxPadding);
  return static_cast<int>(std::nearbyint(kBoxCentre - width / 2));
}

int show_error_screen(int16_t code, TextScreen& screen) {
  screen.set_text_mode();

  // The whole grid is painted first, because the later writes colour just the cells they cover;
  // this also removes whatever the console showed before.
  screen.set_colors(kBlue, kBlue);
  const std::string blank_row(kScreenColumns, ' ');
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.move_to(row, 1);
    screen.write_text(blank_row);
  }

  screen.set_colors(kYellow, kBlue);
  screen.move_to(kBannerRow, kBannerColumn);
  screen.write_line(kBanner);

  const std::string_view message = error_message(code);

  screen.set_colors(kRed, kBlack);
  screen.move_to(kCodeRow, kCodeColumn);
  screen.write_text(kCodeLabel);
  screen.write_number_line(code);

  // For "File not found", 14 characters, inner is 18 and the box 20 cells wide, at columns 31 to
  // 50. error_box_column gets the bare length since it adds the padding itself.
  const std::size_t inner = message.size() + kBoxPadding;
  const std::string blank = boxed_row("", inner);
  const std::string box[] = {box_top(inner), blank, boxed_row(centred(message, inner), inner),
                             blank, box_bottom(inner)};
  const int column = error_box_column(message.size());
  screen.set_colors(kBlack, kLightGrey);
  for (int i = 0; i < static_cast<int>(std::size(box)); ++i) {
    screen.move_to(kBoxTop + i, column);
    screen.write_line(box[i]);
  }

  screen.set_colors(kWhite, kBlue);
  screen.move_to(kInstructionRow, kInstructionColumn);
  screen.write_line(kInstructions1);
  screen.move_to(kInstructionRow + 1, kInstructionColumn);
  screen.write_line(kInstructions2);
  screen.move_to(kInstructionRow + 2, kInstructionColumn);
  screen.write_line(std::string(kContactIndent, ' ') + std::string(kContactAddress));

  // A key typed ahead counts, so the report may close at once; a modifier pressed alone does not.
  screen.read_key();

  screen.set_colors(kLightGrey, kBlack);
  screen.clear_screen();
  screen.set_text_mode();
  return code;
}

int show_fatal_report(int16_t code, TextScreen& screen) {
  std::string text = "\n";
  // error_message would give "Other error" for a code without its own text, so the table is asked
  // first.
  text += has_error_message(code) ? error_message(code) : kUnprintableError;
  text += " in module PAGORIN at show_error_screen\n";
  screen.end_with_plain_report(text, "\nHit any key to return to system");
  return code;
}

int report_failure(int16_t code, TextScreen& screen) {
  try {
    return show_error_screen(code, screen);
  } catch (const ViewerError& again) {
    // The second failure's code replaces the first in both the text and the exit status.
    return show_fatal_report(again.code(), screen);
  } catch (const std::bad_alloc&) {
    // A bad_alloc carries no code of its own, so it is reported as "Out of string space".
    return show_fatal_report(error_code::kOutOfStringSpace, screen);
  }
}

}  // namespace pagorin
