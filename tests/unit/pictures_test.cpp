// The pictures of the console in docs/pictures: the SVG drawing itself, and the
// committed pictures, which must be what the viewer shows today (run `make pictures`
// after a change to what it shows) and must hold the expected text on the expected rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen_picture.h"
#include "test_support.h"

namespace pagorin {
namespace {

using pictures::GalleryPicture;
using pictures::svg_picture;

// Checks SVG pictures of the console in two ways: by searching the document for exact fragments,
// and by reading a row's text back out of its markup. The drawing tests fill a CellGrid cell by
// cell, hand it to svg_picture and look at the result. The committed tests load saved files,
// compare them whole with newly made ones, and then look for known text at known columns. Reading
// back goes from picture_row, which splits a row into glyphs, to picture_text, which joins a range
// of columns; expected frame pieces are turned from code page 437 into UTF-8 so that both sides
// compare as the same bytes.
const std::filesystem::path kSourceDir = PAGORIN_SOURCE_DIR;

// A file that cannot be opened gives an empty string, since the stream has nothing to iterate
// over; the comparison of the committed pictures relies on this to report a missing one. Binary
// mode keeps the bytes as stored for an exact comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Row r of a picture as its glyphs, one UTF-8 character each, read from the <text>
// element of that row with its markup taken away and its entities decoded. Empty when
// the picture has no such row.
std::vector<std::string> picture_row(const std::string& svg, int row) {
  // The closing quote belongs to the search text: without it, a search for row 1 would also match
  // row-10 to row-19.
  const std::string open = "<text id=\"row-" + std::to_string(row) + "\"";
  const std::size_t start = svg.find(open);
  if (start == std::string::npos) return {};
  const std::size_t body = svg.find('>', start) + 1;
  const std::size_t end = svg.find("</text>", body);
  std::string text;
  for (std::size_t i = body; i < end; ++i) {
    if (svg[i] == '<') {
      // Lands on the tag's closing bracket, and the loop's own increment steps past it, so the
      // tspan markup leaves no trace in the text.
      i = svg.find('>', i);
    } else if (svg[i] == '&') {
      const std::size_t semi = svg.find(';', i);
      const std::string entity = svg.substr(i + 1, semi - i - 1);
      // An entity other than these three becomes a question mark, so an unexpected escape shows up
      // as a wrong glyph in the comparison.
      text += entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">" : "?";
      i = semi;
    } else {
      text += svg[i];
    }
  }
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the character takes. The full block is E2 96 88: 0xE2
    // lies below 0xF0, so three bytes form one glyph. This counts on valid UTF-8, where a glyph
    // never begins with a continuation byte.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    glyphs.push_back(text.substr(i, length));
    i += length;
  }
  return glyphs;
}

// Columns first..last (from 1) of a picture's row, as UTF-8 text.
std::string picture_text(const std::string& svg, int row, int first, int last) {
  const std::vector<std::string> glyphs = picture_row(svg, row);
  std::string text;
  // Columns past the end of the row are left out, so a short or absent row gives a shorter text
  // and a failed comparison instead of an access out of range.
  for (int c = first; c <= last && c <= static_cast<int>(glyphs.size()); ++c) {
    text += glyphs[static_cast<std::size_t>(c - 1)];
  }
  return text;
}

std::string glyphs_of(std::string_view cp437) { return cp437_to_utf8(cp437); }

// Encodes one code point of at most 0xFFFF, which covers the glyphs of code page 437. For example
// U+263A becomes E2 98 BA: 2 from the top four bits, 0x18 from the middle six and 0x3A from the
// last six.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The result is inner + 2 columns wide: 66 gives the 68 columns 8 to 75 of the key box, and 18
// gives the 20 columns 31 to 50 of the error box.
std::string frame(char left, char fill, char right, std::size_t inner) {
  return glyphs_of(std::string(1, left) + std::string(inner, fill) + std::string(1, right));
}

using namespace glyph;  // the frame pieces
const std::string kBar = "\u2588";

// ---- The drawing ------------------------------------------------------------------

CellGrid blank_console() { return CellGrid{}; }

TEST(ScreenPicture, IsAnSvgOf80By25CellsOfNineBySixteenPixels) {
  const std::string svg = svg_picture(blank_console(), "blank");
  // With position 0, rfind can match only at the very start, which makes this a test of how the
  // document begins.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(svg.find("width=\"720\" height=\"400\" viewBox=\"0 0 720 400\""), std::string::npos);
  EXPECT_NE(svg.find("<title>blank</title>"), std::string::npos);
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(picture_row(svg, r).size(), 80u) << "row " << r;
  }
  EXPECT_TRUE(picture_row(svg, 26).empty());
  // One x for each column, 9 apart: the last two are 78 * 9 = 702 and 79 * 9 = 711. Row 25 has its
  // top at 24 * 16 = 384, and its text baseline 12 pixels lower, at 396.
  EXPECT_NE(svg.find("<text id=\"row-25\" x=\"0 9 18 "), std::string::npos);
  EXPECT_NE(svg.find(" 702 711\" y=\"396\">"), std::string::npos);
}

TEST(ScreenPicture, EveryByteShowsAsItsCodePage437Glyph) {
  CellGrid cells = blank_console();
  // The 256 bytes fill three rows and 16 cells of a fourth; byte 200 goes to row index 2, column
  // index 40. Picture rows count from 1, hence the + 1 when reading back.
  for (int b = 0; b < 256; ++b) cells[b / 80][b % 80].byte = static_cast<uint8_t>(b);
  const std::string svg = svg_picture(cells, "all bytes");
  for (int b = 0; b < 256; ++b) {
    const std::vector<std::string> row = picture_row(svg, b / 80 + 1);
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(row[static_cast<std::size_t>(b % 80)], utf8(cp437_glyph(static_cast<uint8_t>(b))))
        << "byte " << b;
  }
  EXPECT_EQ(picture_text(svg, 1, 1, 4), " \u263A\u263B\u2665");  // byte 0 is a blank
  // No control character reaches the document, where it would not be well-formed XML.
  for (char ch : svg) {
    // The cast matters where char is signed: the bytes of UTF-8 glyphs would be negative there and
    // fail the comparison with 0x20.
    EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n') << int(ch);
  }
}

TEST(ScreenPicture, MarkupCharactersAreEscaped) {
  CellGrid cells = blank_console();
  const std::string text = "a<b & c>d \"q\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells[0][i].byte = static_cast<uint8_t>(text[i]);
  }
  const std::string svg = svg_picture(cells, "<&>");
  // The quotes must come back too, and picture_row decodes no entity for them, so they have to
  // stand in the text as they are.
  EXPECT_EQ(picture_text(svg, 1, 1, static_cast<int>(text.size())), text);
  EXPECT_NE(svg.find("<title>&lt;&amp;&gt;</title>"), std::string::npos);
  EXPECT_EQ(svg.find("a<b"), std::string::npos);
  EXPECT_EQ(svg.find("& c"), std::string::npos);
}

TEST(ScreenPicture, ThePaletteIsThePcsSixteenColours) {
  // The index is the colour number: bit 0 adds blue, bit 1 green, bit 2 red, and bit 3 brightens.
  // Number 5 is red and blue, #AA00AA. Number 6 breaks the pattern: it is brown, #AA5500, not
  // #AAAA00.
  const std::vector<std::string> expected = {
      "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
      "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(pictures::palette_colour(c), expected[c]) << c;
}

TEST(ScreenPicture, BackgroundsAreRowRunsAndBrightBackgroundsShowDarker) {
  CellGrid cells = blank_console();
  for (int c = 0; c < 10; ++c) cells[1][c].bg = 1;
  for (int c = 10; c < 20; ++c) cells[1][c].bg = 9;  // shows as 1 too
  cells[1][20].bg = 6;
  const std::string svg = svg_picture(cells, "backgrounds");
  // Columns 0 to 19 must join into one run of 20 * 9 = 180 pixels, although half of them store 9
  // and half store 1: runs go by the colour shown, not the number stored. Column 20 then takes 9
  // pixels, and the other 59 columns take 531.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"16\" width=\"180\" height=\"16\" fill=\"#0000AA\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"180\" y=\"16\" width=\"9\" height=\"16\" fill=\"#AA5500\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"189\" y=\"16\" width=\"531\" height=\"16\" fill=\"#000000\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"720\" height=\"16\" fill=\"#000000\"/>"),
            std::string::npos);
}

TEST(ScreenPicture, ForegroundsAreStyleClassesAndSixteenUpBlinks) {
  CellGrid cells = blank_console();
  cells[0][0] = Cell{'A', 14, 0};
  // Foregrounds from 16 up mean the colour less 16, blinking: 20 must come out as class c4
  // together with blink.
  cells[0][1] = Cell{'B', 16 + 4, 0};
  const std::string svg = svg_picture(cells, "colours");
  EXPECT_NE(svg.find("<tspan class=\"c14\">A</tspan><tspan class=\"c4 blink\">B"),
            std::string::npos);
  EXPECT_NE(svg.find(".c14{fill:#FFFF55}"), std::string::npos);
  EXPECT_NE(svg.find("@keyframes blink"), std::string::npos);
}

TEST(ScreenPicture, FullBlocksArePaintedAsRectanglesInTheirForeground) {
  CellGrid cells = blank_console();
  for (int c = 0; c < 80; ++c) cells[0][c] = Cell{static_cast<uint8_t>(glyph::kFullBlock), 7, 0};
  cells[2][5] = Cell{220, 4, 0};  // lower half block
  const std::string svg = svg_picture(cells, "bar");
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"720\" height=\"16\" fill=\"#AAAAAA\"/>"),
            std::string::npos);
  // Column index 5 starts at 45. Row index 2 starts at 32, and the lower half of its 16 pixels
  // begins at 40 and is 8 high.
  EXPECT_NE(svg.find("<rect x=\"45\" y=\"40\" width=\"9\" height=\"8\" fill=\"#AA0000\"/>"),
            std::string::npos);
  // The glyphs are still there as text, for reading and copying, but left unpainted.
  EXPECT_EQ(picture_text(svg, 1, 1, 80).size(), 80 * kBar.size());
  EXPECT_NE(svg.find("<tspan class=\"c7 block\">\u2588\u2588"), std::string::npos);
}

TEST(ScreenPicture, KeysAreNamedAsOnTheKeyboard) {
  struct Case {
    std::string_view name;
    Key key;
  };
  // Names match whatever their case, a single character stands for itself, and an unknown or empty
  // name gives an empty key.
  const std::vector<Case> cases = {
      {"Esc", key::kEsc},     {"up", key::kUp},     {"Down", key::kDown}, {"Left", key::kLeft},
      {"Right", key::kRight}, {"HOME", key::kHome}, {"End", key::kEnd},   {"PgUp", key::kPgUp},
      {"PgDn", key::kPgDn},   {"F1", key::kF1},     {"Enter", "\r"},      {"Space", " "},
      {"Comma", ","},         {"q", "q"},           {"bogus", ""},        {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pictures::key_named(c.name), c.key) << c.name;
}

TEST(ScreenPicture, ARunThatWaitsForMoreKeysIsDrawnAsItStands) {
  testing::TempDir dir;
  dir.write("a.txt", "first\r\nsecond\r\n");
  // Lets the command line name the file without a folder. Declared after dir, it is destroyed
  // first, so the old directory is current again before the temporary folder is removed.
  testing::InDirectory here(dir.path());
  const CellGrid viewing = pictures::console_after("/Oa.txt");
  EXPECT_EQ(testing::row_text(viewing, 2, 1, 6), "first ");
  EXPECT_EQ(testing::row_text(viewing, 3, 1, 6), "second");
  // After Esc the run has ended, and the console is blank.
  const CellGrid ended = pictures::console_after("/Oa.txt", {KeyBatch{{key::kEsc}}});
  EXPECT_EQ(testing::row_text(ended, 2), std::string(80, ' '));
}

// ---- The committed pictures -------------------------------------------------------

class CommittedPicture : public ::testing::Test {
 protected:
  static std::string committed(std::string_view file) {
    return read_file(kSourceDir / "docs" / "pictures" / file);
  }
};

TEST_F(CommittedPicture, EachIsWhatTheViewerShowsToday) {
  // The four tests below open one picture each by name. A picture added to the gallery changes
  // this count and has no check of its text until it gets a test of its own.
  ASSERT_EQ(pictures::gallery().size(), 4u);
  testing::InDirectory top(kSourceDir);
  for (const GalleryPicture& picture : pictures::gallery()) {
    const std::string saved = committed(picture.file);
    ASSERT_FALSE(saved.empty()) << "docs/pictures/" << picture.file << " is missing";
    // A comparison inside EXPECT_TRUE keeps a failure down to the message; EXPECT_EQ would print
    // both documents.
    EXPECT_TRUE(saved == pictures::make_gallery_picture(picture))
        << "docs/pictures/" << picture.file
        << " no longer matches what the viewer shows: run `make pictures`";
  }
}

TEST_F(CommittedPicture, TheUsagePage) {
  const std::string svg = committed("usage.svg");
  // The position text takes 21 columns here, which leaves two columns of bar before column 23. The
  // sample's three-digit line count makes it 23 columns long, with no bar in that range.
  EXPECT_EQ(picture_text(svg, 1, 1, 23), "Line 1 of  1  Pos  1 " + kBar + kBar);
  EXPECT_EQ(picture_text(svg, 1, 35, 44), "OLM Viewer");
  EXPECT_EQ(picture_text(svg, 1, 70, 80), "ESC - EXIT" + kBar);
  EXPECT_EQ(picture_text(svg, 3, 30, 54), "OLM Software's OLM Viewer");
  EXPECT_EQ(picture_text(svg, 9, 1, 50), "/F# - change the foreground text color to # (0-15)");
  EXPECT_EQ(picture_text(svg, 17, 1, 51), "PAGORIN /F15 /B1 /TMy Super Game Readme /Osuper.txt");
  EXPECT_EQ(picture_text(svg, 24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(picture_text(svg, 25, 1, 80), std::string(80, ' '));
}

TEST_F(CommittedPicture, TheSampleInItsOwnColoursAndTitle) {
  const std::string svg = committed("sample.svg");
  EXPECT_EQ(picture_text(svg, 1, 1, 23), "Line 1 of  110  Pos  1 ");
  EXPECT_EQ(picture_text(svg, 1, 27, 51), kBar + "PAGORIN SAMPLE DOCUMENT" + kBar);
  EXPECT_EQ(picture_text(svg, 2, 1, 80), "PAGORIN SAMPLE DOCUMENT" + std::string(57, ' '));
  EXPECT_EQ(picture_text(svg, 9, 1, 18), "Line   1: The quic");
  EXPECT_EQ(picture_text(svg, 25, 1, 18), "Line  17: The quic");
  // White on blue: the text rows' background and the text's colour.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"16\" width=\"720\" height=\"16\" fill=\"#0000AA\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<tspan class=\"c15\">PAGORIN SAMPLE DOCUMENT"), std::string::npos);
}

TEST_F(CommittedPicture, TheBoxOfKeysOverTheSample) {
  const std::string svg = committed("help.svg");
  EXPECT_EQ(picture_text(svg, 7, 8, 75), frame(kTopLeft, kHorizontal, kTopRight, 66));
  // The title has 14 characters, so 26 blanks on each side fill the 66 columns between the
  // borders.
  EXPECT_EQ(picture_text(svg, 8, 8, 75),
            glyphs_of(std::string(1, kVertical) + std::string(26, ' ') + "OLM READER 1.1" +
                      std::string(26, ' ') + std::string(1, kVertical)));
  EXPECT_EQ(picture_text(svg, 14, 8, 75),
            glyphs_of(std::string(1, kVertical) +
                      "    Controls: Cursor Up/Down -- Move 1 line Up/Down               " +
                      std::string(1, kVertical)));
  EXPECT_EQ(picture_text(svg, 17, 8, 75),
            glyphs_of(std::string(1, kVertical) +
                      "              PgUp/PgDn -- Move Up a page/Down a page             " +
                      std::string(1, kVertical)));
  EXPECT_EQ(picture_text(svg, 19, 8, 75), frame(kBottomLeft, kHorizontal, kBottomRight, 66));
  // The view shows around it.
  EXPECT_EQ(picture_text(svg, 1, 1, 23), "Line 1 of  110  Pos  1 ");
  EXPECT_EQ(picture_text(svg, 12, 1, 7), "Line   ");
  EXPECT_EQ(picture_text(svg, 20, 1, 18), "Line  12: The quic");
}

TEST_F(CommittedPicture, TheErrorReportForAMissingFile) {
  const std::string svg = committed("error.svg");
  EXPECT_EQ(picture_text(svg, 2, 27, 53), "... ---  OLM VIEWER --- ...");
  EXPECT_EQ(picture_text(svg, 7, 32, 49), "ERROR NUMBER:  53 ");
  EXPECT_EQ(picture_text(svg, 10, 31, 50), frame(kTopLeft, kHorizontal, kTopRight, 18));
  EXPECT_EQ(
      picture_text(svg, 12, 31, 50),
      glyphs_of(std::string(1, kVertical) + "  File not found  " + std::string(1, kVertical)));
  EXPECT_EQ(picture_text(svg, 14, 31, 50), frame(kBottomLeft, kHorizontal, kBottomRight, 18));
  EXPECT_EQ(picture_text(svg, 20, 8, 75),
            "Please write down where the error occured, how it manifested itself,");
  // The leading blanks are part of the check: nothing may stand to the left of column 31.
  EXPECT_EQ(picture_text(svg, 22, 1, 52), std::string(30, ' ') + "olm-viewer@example.org");
  EXPECT_EQ(picture_text(svg, 25, 1, 80), std::string(80, ' '));
  // Blue everywhere around the report.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"384\" width=\"720\" height=\"16\" fill=\"#0000AA\"/>"),
            std::string::npos);
}

}  // namespace
}  // namespace pagorin
