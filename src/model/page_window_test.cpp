/*
 * Checks both sides of the 300-byte slot width, then the padding of short and empty text.
 */
#include "model/page_window.h"

#include <gtest/gtest.h>

#include <string>

namespace pagorin {
namespace {

TEST(PageWindow, StoreLineCutsTo300AndFillsWithBlanks) {
  PageWindow window;
  window.store_line(1, std::string(300, 'x'));
  EXPECT_EQ(window.slot_text(1), std::string(300, 'x'));
  window.store_line(2, std::string(301, 'y'));
  EXPECT_EQ(window.slot_text(2), std::string(300, 'y'));
  window.store_line(3, "hello");
  EXPECT_EQ(window.slot_text(3), "hello" + std::string(295, ' '));
  // Reuses the row that held "hello", so the old text must be blanked too.
  window.store_line(3, "");
  EXPECT_EQ(window.slot_text(3), std::string(300, ' '));
}

}  // namespace
}  // namespace pagorin
