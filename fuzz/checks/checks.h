// The properties the fuzz targets assert, one function per target.
//
// Each takes the fuzzer's bytes, runs the viewer's code on them next to a slow reference
// written from the program's rules, and returns an empty text when every property holds,
// or a description of the first one that does not. The fuzz targets abort on a
// description; the regression tests replay saved inputs through the same functions.
#pragma once

#include <string>
#include <string_view>

namespace pagorin::fuzz {

// The bytes are a raw command line. get_command_text, the trimming and split_options
// agree with the reference; parse_options, run against a scripted console, sets the
// fields and echoes the options as the reference says, and fails only with ViewerError 6
// or 13, at the option the reference names. Taken as one argument typed in a UTF-8
// terminal, each character keeps its typed bytes, only a byte typed as itself acts on
// the console or cuts the text, and the file name is bytes the user typed.
std::string check_command_text(std::string_view input);

// The bytes are an option's number: read_option_number agrees with the reference
// reader, value for value and error for error.
std::string check_option_number(std::string_view input);

// The first byte picks where the file starts relative to the reader's block (and how
// much of each line is kept); the rest is the file. read_line, count_lines,
// load_document and load_page agree with the reference cutter, and count_lines is
// exactly the number of lines load_page can read.
std::string check_line_reader(std::string_view input);

// The bytes are a program of console calls (writes of arbitrary bytes, move_to,
// set_colors, numbers, clearing). After every call TextScreen agrees with the reference
// model, the cursor and colours stay in range, a row filled to column 80 has not
// scrolled, and row 25 changes only while the cursor is on it.
std::string check_console_writes(std::string_view input);

// The first byte picks UTF-8 or not and whether Alt chords count; the rest is what a
// terminal sent. The key decoder takes every byte, hands out only console keys, gives
// Esc only for a lone Esc byte, and gives the same keys however the bytes are cut into
// reads.
std::string check_key_decoder(std::string_view input);

// The bytes pick a terminal (a family of descriptions and what each leaves out, the
// locale's character set, and its size: 80x25 or larger), what an earlier program left
// on it, and a run of frames, mostly each made from the last as
// the viewer makes them (the text rows moved by a line or a column, a few cells or a
// row changed, a box drawn over), some drawn from nothing again (after a resize, a
// notice, or a suspend and resume). Fed to the reference terminal, the opening sequence and the
// frames are all sequences it knows; after each frame it shows every cell in the glyph
// and style the console model gives it (the bottom right cell only where the
// description has a way to write it; outside a UTF-8 locale, the locale's own character,
// the full block as a blank in swapped colours, line drawing or an ASCII stand-in), every
// cell outside the console blank in default colours, the cursor where the renderer
// promises it, the text rows' scroll region and no mode left on; row 1 never moves. After
// the closing sequence the cursor is below the console's, the cells outside the console
// are still blank, and the terminal's modes are its own again.
std::string check_frame_renderer(std::string_view input);

}  // namespace pagorin::fuzz
