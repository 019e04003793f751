// The page window filled from the file.
//
// Its lines are counted once; then, for the first page and after every vertical move,
// the file is opened anew, the lines above the top line are read and thrown away, and
// only the lines on screen are kept, in the slots of the page window.
#pragma once

#include <cstdint>
#include <string>

#include "document/line_reader.h"
#include "model/page_window.h"
#include "model/viewer_state.h"

namespace pagorin {

// The number of lines of the file (at most kMaxLineCount).
int16_t count_lines(const std::string& file_name, LineReader& reader);

// The first load of a named file: sets line_count and page_rows and fills slots 1 to
// page_rows with the first lines of the file.
void load_document(ViewerState& state, PageWindow& window, LineReader& reader);

// Refills slots 1 to page_rows with the lines from top_line down. Trusts line_count:
// a file that got shorter since it was counted fails with ViewerError 62.
void load_page(const ViewerState& state, PageWindow& window, LineReader& reader);

}  // namespace pagorin
