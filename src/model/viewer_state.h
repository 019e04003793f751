// The one record of the viewer's state, owned by run_viewer for the whole run.
#pragma once

#include <cstdint>
#include <string>

namespace pagorin {

struct ViewerState {
  // Number of the file line shown in text row 1: 1 to line_count - page_rows + 1.
  int16_t top_line = 0;
  // The first column of each line that is shown: 1 to 220.
  int16_t left_column = 0;
  // Lines counted in the file, 0 to 32,767; 1 in usage mode.
  int16_t line_count = 0;
  // Text rows in use, 0 to 24; 22 in usage mode.
  int16_t page_rows = 0;
  // Colours of the text rows, as the options gave them (the console checks them).
  int16_t text_fg = 0;
  int16_t text_bg = 0;
  // The text centred in the top bar.
  std::string title;
  // The file to view; empty means usage mode.
  std::string file_name;
  // Hides the position read-out and the exit hint.
  bool hide_status = false;
  // No file named: the usage page is shown and only Esc is handled.
  bool usage_mode = false;
};

}  // namespace pagorin
