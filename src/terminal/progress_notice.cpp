#include "terminal/progress_notice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace pagorin {
namespace {

constexpr uint8_t kNoticeInk = 0;    // black
constexpr uint8_t kNoticePaper = 7;  // light grey

struct Unit {
  uint64_t bytes;
  const char* name;
};
constexpr std::array<Unit, 4> kUnits = {{
    {uint64_t{1} << 10, "KiB"},
    {uint64_t{1} << 20, "MiB"},
    {uint64_t{1} << 30, "GiB"},
    {uint64_t{1} << 40, "TiB"},
}};

// The largest unit that `bytes` holds at least once (KiB at the least).
const Unit& unit_for(uint64_t bytes) {
  const Unit* unit = &kUnits.front();
  for (const Unit& u : kUnits) {
    if (bytes >= u.bytes) unit = &u;
  }
  return *unit;
}

// bytes in the unit, with one decimal, rounded down: "1.2". Digits only, whatever the
// locale.
std::string in_unit(uint64_t bytes, const Unit& unit) {
  const uint64_t whole = bytes / unit.bytes;
  const uint64_t tenths = bytes % unit.bytes * 10 / unit.bytes;
  return std::to_string(whole) + "." + std::to_string(tenths);
}

}  // namespace

std::string progress_notice_text(const FileProgress& progress, int width) {
  if (width < 1) return {};
  const uint64_t read = progress.bytes_read;
  const bool sized = progress.file_size > 0 && read <= static_cast<uint64_t>(progress.file_size);
  std::array<std::string, 3> forms;
  if (sized) {
    const auto size = static_cast<uint64_t>(progress.file_size);
    const Unit& unit = unit_for(size);
    constexpr uint64_t kLargest = UINT64_MAX / 100;  // read * 100 fits up to this size
    const uint64_t percent = size <= kLargest ? read * 100 / size : read / (size / 100);
    const std::string of = in_unit(read, unit) + " of " + in_unit(size, unit) + " " + unit.name;
    const std::string cent = std::to_string(percent) + "%";
    forms = {"Reading the file: " + of + " (" + cent + ")   Ctrl-C stops and quits",
             "Reading " + in_unit(read, unit) + "/" + in_unit(size, unit) + " " + unit.name + " " +
                 cent + "  Ctrl-C quits",
             cent + " Ctrl-C quits"};
  } else {
    const Unit& unit = unit_for(read);
    const std::string so_far = in_unit(read, unit) + " " + unit.name;
    forms = {"Reading the file: " + so_far + " so far   Ctrl-C stops and quits",
             "Reading " + so_far + "  Ctrl-C quits", so_far + " Ctrl-C quits"};
  }
  const auto fits = static_cast<std::size_t>(width);
  for (const std::string& form : forms) {
    if (form.size() <= fits) return form;
  }
  return forms.back().substr(0, fits);
}

CellRow progress_notice_row(const FileProgress& progress, const CellRow& beneath) {
  // Over a row already in the notice's colours (text the user asked to see black on
  // light grey) the notice takes them the other way round.
  const bool clash = std::any_of(beneath.begin(), beneath.end(), [](const Cell& c) {
    return c.fg == kNoticeInk && c.bg == kNoticePaper;
  });
  const uint8_t ink = clash ? kNoticePaper : kNoticeInk;
  const uint8_t paper = clash ? kNoticeInk : kNoticePaper;
  CellRow row;
  row.fill(Cell{' ', ink, paper});
  const std::string text = progress_notice_text(progress, kScreenColumns - 2);
  for (std::size_t i = 0; i < text.size(); ++i) row[i + 1].byte = static_cast<uint8_t>(text[i]);
  return row;
}

}  // namespace pagorin
