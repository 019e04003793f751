// Pictures of the console: a run of the viewer, drawn as an SVG image.
//
// The viewer runs in-process on a scripted console, exactly as the tests run it; when
// the run ends, or waits for a key that the script does not have, the 80x25 cells as
// they then stand are drawn as a picture: each cell's code page 437 glyph in Unicode,
// in the colours of the PC palette, on a grid of 9x16-pixel cells. The gallery is the
// set of pictures kept in docs/pictures, made by `make pictures` and checked by the
// unit tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console_device.h"
#include "screen/scripted_device.h"

namespace pagorin::pictures {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kPictureWidth = kCellWidth * kScreenColumns;
constexpr int kPictureHeight = kCellHeight * kScreenRows;

// The colour of PC colour number c (0 to 15) as "#RRGGBB": the 16 standard VGA colours.
std::string_view palette_colour(int c);

// Runs the viewer with this command line (the text after the program's name) in the
// current directory, the first batch of keys typed ahead and each later one arriving
// when the viewer waits, and returns the console once the run has ended or waits for
// more keys than the script holds.
CellGrid console_after(std::string_view command_line, std::vector<KeyBatch> script = {});

// The cells as an SVG document. Row r of the console is the <text> element with
// id "row-r", holding its 80 glyphs in order; `title` becomes the picture's <title>.
std::string svg_picture(const CellGrid& cells, std::string_view title);

// A key by its name on a keyboard: Esc, Up, Down, Left, Right, Home, End, PgUp, PgDn,
// F1, Enter, Space, Tab, Comma, or one character typed as itself. Empty for an unknown
// name.
Key key_named(std::string_view name);

// One batch of keys given by their names joined by commas ("Down,F1"); an empty text is
// a batch without keys (nothing typed ahead). Empty, with the name that key_named does
// not know in *unknown, when a name is not a key.
std::optional<KeyBatch> key_batch_named(std::string_view names, std::string* unknown);

// One picture of the gallery.
struct GalleryPicture {
  std::string_view file;          // file name inside docs/pictures
  std::string_view title;         // what it shows, the picture's <title>
  std::string_view command_line;  // run from the top of the source tree
  std::vector<KeyBatch> script;
};

// The pictures of docs/pictures.
const std::vector<GalleryPicture>& gallery();

// The SVG of one gallery picture, made by a run in the current directory, which must
// be the top of the source tree.
std::string make_gallery_picture(const GalleryPicture& picture);

}  // namespace pagorin::pictures
