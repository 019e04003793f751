// The notice a long pass over the file shows: how far the reading is, and how to stop it.
//
// The viewer reads the whole file to count its lines before its first screen, and reads
// it again up to the lines on screen after a vertical move; on a file of gigabytes that
// takes seconds. Meanwhile the terminal device draws this notice over console row 25
// (see ConsoleDevice::between_steps): a bar across the whole row in the colours of the
// top bar, black on light grey, the reverse of the console's plain text, or light grey
// on black over a row that is itself black on light grey, so that it always stands
// apart from the text beneath it. Its words are the program's own, never a file's.
// While the terminal is smaller than the console, the text goes under the notice of the
// size, cut to the terminal's width.
#pragma once

#include <string>

#include "screen/console_cells.h"
#include "screen/console_device.h"

namespace pagorin {

// The notice's text, at most `width` characters (none when width is below 1): the
// longest of its forms that fits, from "Reading the file: 1.2 of 8.0 GiB (15%)   Ctrl-C
// stops and quits" down to "15% Ctrl-C quits", the shortest cut at the width. A file
// that gives no size, or has grown past the size it gave, shows the bytes read so far
// without a fraction. Only printable ASCII.
std::string progress_notice_text(const FileProgress& progress, int width);

// Console row 25 with the notice on it, over `beneath`, the row the console holds: the
// text from column 2, blanks to column 80, every cell in the notice's colours.
CellRow progress_notice_row(const FileProgress& progress, const CellRow& beneath);

}  // namespace pagorin
