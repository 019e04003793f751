/*
 * Keeps every slot at its full width, blank from construction on, so a short line leaves nothing
 * of a longer one behind it.
 */
#include "model/page_window.h"

#include <algorithm>
#include <cstring>

namespace pagorin {

PageWindow::PageWindow() {
  for (LineSlot& slot : slots_) slot.text.fill(' ');
}

void PageWindow::store_line(int row, std::string_view text) {
  LineSlot& slot = slots_[row - 1];
  const std::size_t n = std::min<std::size_t>(text.size(), kSlotWidth);
  std::memcpy(slot.text.data(), text.data(), n);
  std::fill(slot.text.begin() + static_cast<std::ptrdiff_t>(n), slot.text.end(), ' ');
}

// The view points into the slot itself: a later store_line on that row changes what it shows.
std::string_view PageWindow::slot_text(int row) const {
  const LineSlot& slot = slots_[row - 1];
  return {slot.text.data(), slot.text.size()};
}

}  // namespace pagorin
