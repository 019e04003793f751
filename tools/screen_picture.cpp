/*
 * Runs the viewer in-process on a scripted console and draws the cells it leaves as an SVG
 * document. Key names become batches of keys, the batches drive `console_after`, and the grid it
 * returns goes to `svg_picture`, which appends to one string. The order of appending matters,
 * because SVG paints later elements over earlier ones: backgrounds, then block glyphs as
 * rectangles, then the text. The rectangles take their colours straight from the palette, while
 * the text takes them from style classes built from the same table, so the two agree.
 */
#include "screen_picture.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "viewer/command_text.h"
#include "viewer/run_viewer.h"

namespace pagorin::pictures {
namespace {

// Where the glyphs sit in their cells: a 15-pixel monospace font has an advance of
// about 9 pixels, and its box-drawing glyphs reach a little above and below the
// 16-pixel cell, so that lines and frames join from row to row.
constexpr int kFontSize = 15;
constexpr int kBaseline = 12;

// Indexed by PC colour number; `style_sheet` names its classes from the same index, so the order
// must not change.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// A foreground of 16 to 31 is the colour 16 lower, blinking.
constexpr int kBlinkOffset = 16;
// A background of 8 to 15 shows as the colour 8 lower.
constexpr int kBackgroundColours = 8;

// The block glyphs are drawn as rectangles, so that they fill their cells exactly
// whatever the font; their text is kept, unpainted, for reading and copying.
constexpr uint8_t kFullBlock = static_cast<uint8_t>(glyph::kFullBlock);
// `is_block` tests a range, so these codes must stay contiguous with the full block and the upper
// half must stay the highest.
constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kLeftHalf = 221;
constexpr uint8_t kRightHalf = 222;
constexpr uint8_t kUpperHalf = 223;

bool is_block(uint8_t b) { return b >= kFullBlock && b <= kUpperHalf; }
// Space, 0 and 255 leave no ink in code page 437, so their foreground can be ignored.
bool is_blank(uint8_t b) { return b == ' ' || b == 0 || b == 255; }
bool blinks(const Cell& c) { return c.fg >= kBlinkOffset; }
// Gives a palette index: foreground 20 is colour 4, blinking.
int shown_fg(const Cell& c) { return c.fg % kBlinkOffset; }
int shown_bg(const Cell& c) { return c.bg % kBackgroundColours; }

// Works one character at a time, so an ampersand it has just written is not escaped again.
void append_escaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
}

// Quotes can stay as they are here, because glyphs are written as element content and not inside
// an attribute.
void append_glyph(std::string& out, uint8_t byte) {
  switch (byte) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    default:
      append_glyph_utf8(out, byte);
  }
}

// The `blink` class is the one that `style_sheet` animates, so a blinking rectangle and the
// blinking text keep the same rhythm.
void append_rect(std::string& out, int x, int y, int width, int height, std::string_view colour,
                 bool blinking) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"";
  out += colour;
  out += blinking ? "\" class=\"blink\"/>\n" : "\"/>\n";
}

// Backgrounds first, in runs of one colour along each row.
void append_backgrounds(std::string& out, const CellGrid& cells) {
  for (int r = 0; r < kScreenRows; ++r) {
    int start = 0;
    // Runs one step past the last column to flush the final run; the column test comes first, so
    // no cell is read there. With background 1 in columns 0 to 9 and 0 in the rest, c = 10 writes
    // a rectangle 90 pixels wide at x = 0, and c = 80 writes one 630 wide at x = 90.
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (c < kScreenColumns && shown_bg(cells[r][c]) == shown_bg(cells[r][start])) continue;
      append_rect(out, start * kCellWidth, r * kCellHeight, (c - start) * kCellWidth, kCellHeight,
                  kPalette[shown_bg(cells[r][start])], false);
      start = c;
    }
  }
}

// Then the block glyphs in their foreground colours; full blocks in runs.
void append_blocks(std::string& out, const CellGrid& cells) {
  // Compares the raw foreground and not the shown colour, so a steady 4 and a blinking 20 stay in
  // separate runs.
  const auto same_full_block = [](const Cell& a, const Cell& b) {
    return a.byte == kFullBlock && b.byte == kFullBlock && a.fg == b.fg;
  };
  for (int r = 0; r < kScreenRows; ++r) {
    const int y = r * kCellHeight;
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell& cell = cells[r][c];
      if (!is_block(cell.byte)) continue;
      const std::string_view colour = kPalette[shown_fg(cell)];
      const int x = c * kCellWidth;
      // A 9-pixel cell has no exact half: the left half gets 4 pixels and the right half the
      // remaining 5, so that together they leave no gap.
      constexpr int kHalfWidth = kCellWidth / 2;
      constexpr int kHalfHeight = kCellHeight / 2;
      switch (cell.byte) {
        case kFullBlock: {
          int end = c + 1;
          while (end < kScreenColumns && same_full_block(cell, cells[r][end])) ++end;
          append_rect(out, x, y, (end - c) * kCellWidth, kCellHeight, colour, blinks(cell));
          // The loop's own increment then moves to the first cell after the run.
          c = end - 1;
          break;
        }
        case kLowerHalf:
          append_rect(out, x, y + kHalfHeight, kCellWidth, kHalfHeight, colour, blinks(cell));
          break;
        case kUpperHalf:
          append_rect(out, x, y, kCellWidth, kHalfHeight, colour, blinks(cell));
          break;
        case kLeftHalf:
          append_rect(out, x, y, kHalfWidth, kCellHeight, colour, blinks(cell));
          break;
        case kRightHalf:
          append_rect(out, x + kHalfWidth, y, kCellWidth - kHalfWidth, kCellHeight, colour,
                      blinks(cell));
          break;
      }
    }
  }
}

// The style class of a cell's glyph: its colour, whether it blinks, whether it is a
// block already painted as a rectangle.
std::string glyph_class(const Cell& cell) {
  // Never empty, which lets `append_row_text` use an empty class to mean that no span is open. A
  // full block with foreground 20 gives "c4 blink block".
  std::string name = "c" + std::to_string(shown_fg(cell));
  if (blinks(cell)) name += " blink";
  if (is_block(cell.byte)) name += " block";
  return name;
}

// Every glyph has its own x position, so the columns stay in line whatever the font's
// advance; blanks join the run before them, since their colour does not show.
void append_row_text(std::string& out, const CellRow& row, int r, const std::string& xs) {
  out += "<text id=\"row-" + std::to_string(r + 1) + "\" x=\"" + xs + "\" y=\"" +
         std::to_string(r * kCellHeight + kBaseline) + "\">";
  std::string open_class;
  for (const Cell& cell : row) {
    // The first cell opens a span even when it is blank, so the closing tag after the loop has a
    // match. Later, an A and a B in colour 7 with a red space between them share one span.
    if (open_class.empty() || !is_blank(cell.byte)) {
      const std::string wanted = glyph_class(cell);
      if (wanted != open_class) {
        if (!open_class.empty()) out += "</tspan>";
        out += "<tspan class=\"" + wanted + "\">";
        open_class = wanted;
      }
    }
    append_glyph(out, cell.byte);
  }
  out += "</tspan></text>\n";
}

std::string style_sheet() {
  std::string css =
      "text{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,"
      "Menlo,monospace;font-size:" +
      std::to_string(kFontSize) + "px;white-space:pre}\n";
  for (int c = 0; c < static_cast<int>(kPalette.size()); ++c) {
    css += ".c" + std::to_string(c) + "{fill:";
    css += kPalette[c];
    css += "}";
  }
  // With `step-end` the glyph shows for the first half of each second and is hidden for the
  // second. The text of a blinking block stays invisible throughout, since the keyframe also sets
  // its opacity to 0.
  css +=
      "\n.block{fill-opacity:0}\n"
      ".blink{animation:blink 1s step-end infinite}"
      "@keyframes blink{50%{fill-opacity:0}}\n";
  return css;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to `unsigned char` is needed because `std::tolower` is undefined for negative values,
  // which a plain `char` may hold.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

// Throws `std::out_of_range` outside 0 to 15; a negative number turns into a huge index and throws
// too.
std::string_view palette_colour(int c) { return kPalette.at(static_cast<std::size_t>(c)); }

// The viewer's exit status is dropped, and exceptions other than `ScriptEnded` reach the caller.
CellGrid console_after(std::string_view command_line, std::vector<KeyBatch> script) {
  ScriptedDevice device(std::move(script));
  TextScreen screen(device);
  try {
    run_viewer(CommandText(command_line), screen);
  } catch (const ScriptEnded&) {
    // The viewer waits for a key the script does not have: the picture is of now.
  }
  return screen.cells();
}

std::string svg_picture(const CellGrid& cells, std::string_view title) {
  // One list of x positions, "0 9 18" up to "711", serves each row. SVG hands them out character
  // by character, so a cell must add exactly one character to its row.
  std::string xs;
  for (int c = 0; c < kScreenColumns; ++c) {
    if (c > 0) xs += ' ';
    xs += std::to_string(c * kCellWidth);
  }
  const std::string w = std::to_string(kPictureWidth);
  const std::string h = std::to_string(kPictureHeight);

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" xml:space=\"preserve\">\n";
  out += "<title>";
  append_escaped(out, title);
  out += "</title>\n<style>\n" + style_sheet() + "</style>\n";
  out += "<g shape-rendering=\"crispEdges\">\n";
  append_backgrounds(out, cells);
  append_blocks(out, cells);
  out += "</g>\n<g>\n";
  for (int r = 0; r < kScreenRows; ++r) append_row_text(out, cells[r], r, xs);
  out += "</g>\n</svg>\n";
  return out;
}

// Names match in any case and are tried before the single-character rule.
Key key_named(std::string_view name) {
  static const std::array<std::pair<std::string_view, const Key*>, 10> kNamed = {{
      {"esc", &key::kEsc},
      {"up", &key::kUp},
      {"down", &key::kDown},
      {"left", &key::kLeft},
      {"right", &key::kRight},
      {"home", &key::kHome},
      {"end", &key::kEnd},
      {"pgup", &key::kPgUp},
      {"pgdn", &key::kPgDn},
      {"f1", &key::kF1},
  }};
  const std::string wanted = lower(name);
  for (const auto& [known, key] : kNamed) {
    if (wanted == known) return *key;
  }
  if (wanted == "enter") return "\r";
  if (wanted == "space") return " ";
  if (wanted == "tab") return "\t";
  if (wanted == "comma") return ",";
  // Takes `name` and not the lowered copy, so "Q" and "q" remain different keys. The size counts
  // bytes, so a character outside ASCII in UTF-8 is unknown.
  if (name.size() == 1) return Key(name);
  return {};
}

std::optional<KeyBatch> key_batch_named(std::string_view names, std::string* unknown) {
  KeyBatch batch;
  if (names.empty()) return batch;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = names.find(',', start);
    // For the last name `comma` is `npos`, and `substr` cuts the oversized count at the end of the
    // text. "Down,F1" gives "Down" from 0 and "F1" from 5; "Down," ends in an empty name, which
    // fails with an empty `*unknown`.
    const std::string_view name = names.substr(start, comma - start);
    Key key = key_named(name);
    if (key.empty()) {
      if (unknown != nullptr) *unknown = name;
      return std::nullopt;
    }
    batch.keys.push_back(std::move(key));
    if (comma == std::string_view::npos) return batch;
    start = comma + 1;
  }
}

const std::vector<GalleryPicture>& gallery() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; the views in it point to string literals.
  static const std::vector<GalleryPicture> pictures = {
      {"usage.svg", "pagorin started without a file: the usage page", "", {}},
      {"sample.svg",
       "The sample document in white on blue, with a title of its own",
       "/F15 /B1 /TPagorin Sample Document /Odocs\\sample.txt",
       {}},
      {"help.svg",
       "F1 on the sample document: the box of keys",
       "/Odocs\\sample.txt",
       {KeyBatch{{key::kF1}}}},
      {"error.svg", "The error report for a file that does not exist", "/Odocs\\missing.txt", {}},
  };
  return pictures;
}

// The script is passed by value, so the run works on a copy and the shared gallery entry can be
// drawn again.
std::string make_gallery_picture(const GalleryPicture& picture) {
  return svg_picture(console_after(picture.command_line, picture.script), picture.title);
}

}  // namespace pagorin::pictures
