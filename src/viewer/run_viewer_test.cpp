/*
 * Runs the whole viewer on scripted consoles and checks what a user would see: the frames drawn,
 * the last cells, the cursor and the exit status. The tests write real files into a temporary
 * directory that is also the current one, so a command line can name them without a path. Most go
 * through run_script, whose batches hand over keys in step with the viewer's waits. The tests of
 * slow passes use run_on_clock instead, where time moves only when the viewer reads the clock. A
 * script without Esc simply runs out, and the frames collected by then are the result.
 */
#include "viewer/run_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "document/line_reader.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "test_support.h"
#include "viewer/command_text.h"
#include "viewer/usage_text.h"

namespace pagorin {
namespace {

using testing::row_has_colours;
using testing::row_text;
using testing::run_script;
using testing::screen_dump;
using testing::ViewerRun;

// Numbers start at 1, so the text of a row tells which line of the file it shows. A count of 0
// gives an empty file.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

int shown_top_line(const ViewerRun& run) {
  const std::string row = row_text(run.frames.back(), 1);
  return std::stoi(row.substr(4));
}

// Works as shown_top_line does, but starts after "Pos", whose place in the row shifts with the
// width of the line numbers before it.
int shown_left_column(const ViewerRun& run) {
  const std::string row = row_text(run.frames.back(), 1);
  return std::stoi(row.substr(row.find("Pos") + 3));
}

// The order of the two members matters. They are built in the order declared, so the directory
// exists before it becomes the current one, and destroyed in reverse, so `here` goes before the
// directory it stands in.
class RunViewerTest : public ::testing::Test {
 protected:
  RunViewerTest() : here(dir.path()) {}
  void write(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }

  testing::TempDir dir;
  testing::InDirectory here;
};

// Each key arrives on its own, after the viewer has drawn and waits.
std::vector<KeyBatch> one_by_one(std::initializer_list<Key> keys) {
  // The empty first batch is a wait that brings no key, so the first screen becomes a frame of its
  // own: n keys give n + 1 frames.
  std::vector<KeyBatch> script = {{}};
  for (const Key& k : keys) script.push_back({{k}});
  return script;
}

// One case of the vertical key test. `tops` must have no more entries than `keys`, since entry i
// is looked up in frame i + 1.
struct KeyCase {
  const char* name;
  int lines;
  std::vector<Key> keys;
  std::vector<int> tops;  // top line after each key
};

// A page is 24 lines, so the last top line is lines - 24 + 1, but never under 1. With 30 lines
// that is 7, and PgDn from 1 stops there instead of at 25. With 49 lines the first PgDn reaches 25
// and the second is cut to 26. Files of 10 or 0 lines stay at 1.
TEST_F(RunViewerTest, VerticalKeysMoveTheTopLineWithinItsClamps) {
  using namespace key;
  // clang-format off
  const KeyCase cases[] = {
      {"PgDn from 1 with 30 lines stops at 7", 30, {kPgDn, kPgDn, kDown, kPgUp, kUp},
       {7, 7, 7, 1, 1}},
      {"10 lines never move", 10, {kPgDn, kDown, kUp, kPgUp}, {1, 1, 1, 1}},
      {"an empty file stays at 1", 0, {kPgDn, kDown, kUp, kPgUp}, {1, 1, 1, 1}},
      {"25 lines move by one", 25, {kDown, kDown, kPgUp, kPgDn}, {2, 2, 1, 2}},
      {"PgDn from 1 with 49 lines lands on 25, the last page exactly", 49, {kPgDn, kPgDn},
       {25, 26}},
      {"PgUp by a page", 100, {kPgDn, kPgDn, kPgUp, kDown, kUp}, {25, 49, 25, 26, 25}},
      {"the last lines of 32,767", 32767, {kPgDn, kPgDn}, {25, 49}},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    // The file is written in small letters and opened as F.TXT, so the run also depends on the
    // name being found whatever its case.
    write("f.txt", numbered_lines(c.lines));
    std::vector<KeyBatch> script = {{}};
    for (const Key& k : c.keys) script.push_back({{k}});
    const ViewerRun run = run_script("/OF.TXT", script);
    ASSERT_FALSE(run.finished) << c.name;
    const std::vector<CellGrid>& frames = run.frames;
    // Stops the test here if a frame is absent, because the loop below indexes the frames without
    // a check of its own.
    ASSERT_EQ(frames.size(), c.keys.size() + 1) << c.name;
    for (std::size_t i = 0; i < c.tops.size(); ++i) {
      // Frame 0 was drawn before the first key, so the effect of key i is in frame i + 1.
      const std::string row = row_text(frames[i + 1], 1);
      EXPECT_EQ(std::stoi(row.substr(4)), c.tops[i]) << c.name << ", key " << i + 1;
    }
  }
}

TEST_F(RunViewerTest, PgDnNearTheEndOf32767LinesDoesNotOverflow) {
  write("f.txt", numbered_lines(32767));
  std::vector<KeyBatch> script = {{}};
  KeyBatch many;
  for (int i = 0; i < 1400; ++i) many.keys.push_back(key::kPgDn);
  script.push_back(many);
  const ViewerRun run = run_script("/OF.TXT", script);
  EXPECT_EQ(shown_top_line(run), 32767 - 24 + 1);
  EXPECT_EQ(row_text(run.cells, 25, 1, 11), "line 32767 ");
}

// End moves right by 80 columns: 1, 81, 161, then 241 cut to 220. Right at 220 and Left at 1
// change nothing. The keys of a case come in one batch, as only the final column is checked. The
// line has 300 characters, more than the largest left column.
TEST_F(RunViewerTest, SidewaysKeysMoveLeftColumnWithin1To220) {
  write("f.txt", std::string(300, 'x') + "\r\n");
  using namespace key;
  const struct {
    std::vector<Key> keys;
    int left;
  } cases[] = {
      {{kEnd}, 81},
      {{kEnd, kEnd}, 161},
      {{kEnd, kEnd, kEnd}, 220},
      {{kEnd, kEnd, kEnd, kEnd, kRight}, 220},
      {{kLeft}, 1},
      {{kRight, kRight, kLeft}, 2},
      {{kEnd, kRight, kHome}, 1},
  };
  for (const auto& c : cases) {
    KeyBatch batch{c.keys};
    const ViewerRun run = run_script("/OF.TXT", {{}, batch});
    EXPECT_EQ(shown_left_column(run), c.left) << c.keys.size();
  }
}

TEST_F(RunViewerTest, TheFirstScreenOfAFile) {
  write("readme.txt", numbered_lines(350));
  const ViewerRun run = run_script("/F15 /B1 /TMy Super Game Readme /Oreadme.txt", {{}});
  const CellGrid& s = run.cells;
  EXPECT_EQ(row_text(s, 1, 1, 23), "Line 1 of  350  Pos  1 ") << screen_dump(s);
  EXPECT_EQ(row_text(s, 1, 30, 49), "MY SUPER GAME README");
  EXPECT_EQ(row_text(s, 1, 70, 79), "ESC - EXIT");
  // A short line is filled with blanks to the full 80 columns.
  EXPECT_EQ(row_text(s, 2), "line 1" + std::string(74, ' '));
  EXPECT_EQ(row_text(s, 25, 1, 8), "line 24 ");
  EXPECT_TRUE(row_has_colours(s, 2, 1, 80, 15, 1));
  EXPECT_TRUE(row_has_colours(s, 25, 1, 80, 15, 1));
}

TEST_F(RunViewerTest, AFileThatTakesAWhileToCountShowsTheEchoesMeanwhile) {
  // More blocks than a first count reads before it shows the console, in fewer
  // lines than the most that are counted.
  std::string big;
  // Each line has 222 bytes, long enough that the file passes the block limit well before the line
  // limit.
  while (big.size() <= (kShowConsoleAtBlock + 1) * LineReader::kBlockSize) {
    big += "a line of a big file" + std::string(200, '.') + "\r\n";
  }
  write("big.txt", big);
  const ViewerRun run = run_script("/F14 /Obig.txt", {{}});
  ASSERT_EQ(run.frames.size(), 2u);  // the echoes during the count, then the file
  EXPECT_EQ(row_text(run.frames[0], 1, 1, 4), "F14 ");
  // Each option is echoed on its own row, in capitals and without its slash. With two options, row
  // 3 stays blank.
  EXPECT_EQ(row_text(run.frames[0], 2, 1, 8), "OBIG.TXT");
  EXPECT_EQ(row_text(run.frames[0], 3), std::string(80, ' '));
  EXPECT_EQ(row_text(run.frames[1], 1, 1, 4), "Line");

  write("small.txt", numbered_lines(30));
  // This count ends before the console would be shown early, so the finished view is the only
  // frame.
  EXPECT_EQ(run_script("/F14 /Osmall.txt", {{}}).frames.size(), 1u);  // no frame to spare
}

// A run on a clock that moves on by `step_ms` each time it is read: between two blocks
// of the file, the time a slow disk would take.
struct ClockedRun {
  std::vector<ScriptedDevice::ShownProgress> progress;
  std::vector<CellGrid> frames;
  // Grows with the blocks read and the ends of passes, whether or not a notice is shown.
  int steps = 0;
};
// run_viewer returns only when the keys end the run. Otherwise the device throws ScriptEnded once
// the script is used up, which is caught here as the normal end. The device lives outside the try
// block, so its records can still be read afterwards. A step of 0 gives a clock that stands still.
ClockedRun run_on_clock(const char* command_line, std::vector<KeyBatch> script, int step_ms) {
  ScriptedDevice device(std::move(script));
  TextScreen screen(device);
  ProgressPacer::Clock::time_point now{};
  try {
    run_viewer(CommandText(command_line), screen,
               [&now, step_ms] { return now += std::chrono::milliseconds(step_ms); });
  } catch (const ScriptEnded&) {
  }
  return {device.progress_shown(), device.frames(), device.steps()};
}

TEST_F(RunViewerTest, APassThatTakesAWhileShowsItsProgressAndLeavesTheScreenAsItWas) {
  // 4 MiB of bytes 0: one line (empty once they are dropped), read whole by the count,
  // by the first page and by every reread; 33 blocks and the end a pass.
  const std::size_t size = 4 << 20;
  write("zeros.txt", std::string(size, '\0'));
  const std::vector<KeyBatch> keys = one_by_one({key::kDown});
  const ClockedRun slow = run_on_clock("/Ozeros.txt", keys, 100);
  // The same file and keys on a clock that never moves give the reference that the slow run is
  // compared with.
  const ClockedRun quick = run_on_clock("/Ozeros.txt", keys, 0);

  EXPECT_TRUE(quick.progress.empty()) << "a pass within the half second shows nothing";
  ASSERT_EQ(slow.frames.size(), quick.frames.size());
  for (std::size_t i = 0; i < slow.frames.size(); ++i) {
    EXPECT_EQ(screen_dump(slow.frames[i]), screen_dump(quick.frames[i])) << "frame " << i;
    EXPECT_EQ(slow.frames[i], quick.frames[i]) << "frame " << i << ": the colours";
  }
  // Showing notices must not change how much of the file is read.
  EXPECT_EQ(slow.steps, quick.steps);
  // Frames: the echoes, the first screen, the screen after Down. The count and the
  // first page go before the first screen, the reread after Down before the last.
  ASSERT_EQ(slow.frames.size(), 3u);
  EXPECT_EQ(row_text(slow.frames[0], 1, 1, 9), "OZEROS.TX");
  int before_first_screen = 0, after_down = 0;
  uint64_t last_bytes = 0;
  for (const ScriptedDevice::ShownProgress& shown : slow.progress) {
    EXPECT_EQ(shown.progress.file_size, static_cast<int64_t>(size));
    EXPECT_LE(shown.progress.bytes_read, size);
    EXPECT_GE(shown.frames_before, 1u) << "a notice over a console never shown";
    if (shown.frames_before == 1) ++before_first_screen;
    if (shown.frames_before == 2) ++after_down;
    // Compares with the notice before it, also across the border between two passes. As last_bytes
    // starts at 0, a first notice of 0 bytes fails too.
    EXPECT_NE(shown.progress.bytes_read, last_bytes) << "the figure did not move";
    last_bytes = shown.progress.bytes_read;
  }
  // 100 ms a block: from the half second on, every third block.
  EXPECT_EQ(before_first_screen, 2 * 10);
  EXPECT_EQ(after_down, 10);
}

TEST_F(RunViewerTest, AFewBlocksShowNoProgressEvenOnASlowDisk) {
  // Four blocks and the end at 100 ms each: within the half second.
  write("f.txt", std::string(LineReader::kFirstBlockSize + 3 * LineReader::kBlockSize, 'a'));
  const ClockedRun run = run_on_clock("/Of.txt", one_by_one({key::kPgDn}), 100);
  EXPECT_TRUE(run.progress.empty());
  // The file holds no line break, so PgDn has no further page to go to, yet it still reads the
  // file again.
  EXPECT_EQ(run.steps, 3 * 5) << "the count, the first page, the reread after PgDn";
}

// The five options are echoed on rows 1 to 5. The two lines of the file cover rows 2 and 3, so NS
// on row 4 and OTWO.TXT on row 5 are still there, and row 6 was never written.
TEST_F(RunViewerTest, EchoRowsBelowAShortFileStayVisible) {
  write("two.txt", "first\r\nsecond\r\n");
  const ViewerRun run = run_script("/F7 /B0 /TT /NS /Otwo.txt", {{}});
  EXPECT_EQ(row_text(run.cells, 2, 1, 6), "first ");
  EXPECT_EQ(row_text(run.cells, 3, 1, 7), "second ");
  EXPECT_EQ(row_text(run.cells, 4, 1, 3), "NS ");
  EXPECT_EQ(row_text(run.cells, 5, 1, 9), "OTWO.TXT ");
  EXPECT_EQ(row_text(run.cells, 6), std::string(80, ' '));
}

// The cleared screen must be in colours 7 on 0, not in the 14 on 1 of the view. The keys ahead of
// Esc in the same batch must not end the run or stop Esc from being reached.
TEST_F(RunViewerTest, EscInFileModeClearsTheScreen) {
  write("f.txt", numbered_lines(5));
  const ViewerRun run = run_script("/F14 /B1 /OF.TXT", {{{"a", "\r", key::kDown, key::kEsc}}});
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(row_text(run.cells, r), std::string(80, ' '));
    EXPECT_TRUE(row_has_colours(run.cells, r, 1, 80, 7, 0));
  }
  EXPECT_EQ(run.cursor_row, 1);
  EXPECT_EQ(run.cursor_column, 1);
}

TEST_F(RunViewerTest, UnknownKeysDoNothing) {
  write("f.txt", numbered_lines(50));
  // The length is given because the key begins with a zero byte, at which a string built from the
  // bare literal would end.
  const Key f2 = std::string("\0<", 2);
  // Two escape bytes in one key are not Esc: the run must still be going when the script ends.
  const ViewerRun run = run_script("/OF.TXT", one_by_one({"x", "5", "\r", f2, "\x1b\x1b"}));
  EXPECT_FALSE(run.finished);
  const std::vector<CellGrid> frames = run.frames;
  for (const CellGrid& frame : frames) EXPECT_EQ(frame, frames.front());
}

// A word without an option and an /O with nothing or only blanks after it all count as naming no
// file. On the usage page the movement keys, F1 and letters do nothing, and only Esc ends the run.
TEST_F(RunViewerTest, UsagePageWhenNoFileIsNamed) {
  for (const char* line : {"", "README.DOC", "/F14 /B1 /TUsage", "/O", "/O   "}) {
    const ViewerRun run =
        run_script(line, {{{key::kDown, key::kPgDn, key::kEnd, key::kF1, "x"}}, {{key::kEsc}}});
    ASSERT_TRUE(run.finished) << line;
    EXPECT_EQ(run.status, 0);
    // Esc leaves the usage page on the screen, as it was drawn.
    EXPECT_EQ(run.cells, run.frames.back()) << line;
    EXPECT_EQ(row_text(run.cells, 1, 1, 21), "Line 1 of  1  Pos  1 ") << line;
    for (int r = 1; r <= kUsageRows; ++r) {
      // Pads the text to the width of a row, because row_text returns all 80 columns.
      std::string want(kUsageText[r - 1]);
      want.resize(80, ' ');
      EXPECT_EQ(row_text(run.cells, r + 1), want) << line << " row " << r + 1;
    }
    // The 22 text rows follow the heading, so the last is row 23. The cursor stays just past its
    // 80th column.
    EXPECT_EQ(run.cursor_row, 23);
    EXPECT_EQ(run.cursor_column, 81);
  }
  const ViewerRun coloured = run_script("/F14 /B1 /TUsage", {{{key::kEsc}}});
  EXPECT_TRUE(row_has_colours(coloured.cells, 2, 1, 80, 14, 1));
  EXPECT_EQ(row_text(coloured.cells, 1, 38, 42), "USAGE");
  EXPECT_EQ(row_text(coloured.cells, 24), std::string(80, ' '));  // the echoes are drawn over
}

// The resize in the usage page test would cut a longer line without a word, so the width is
// checked here on its own.
TEST_F(RunViewerTest, UsageTextLinesFitTheScreen) {
  for (std::string_view line : kUsageText) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(kUsageText[1].substr(0, 30), std::string(29, ' ') + "O");
  EXPECT_EQ(kUsageText[11], "/NS - Indicates NOT put put the Line and Pos text at the top");
}

// The key that closes the box is also carried out: Down moves the top line, Esc ends the run and
// F1 opens the box again. A key without a meaning only brings back the first screen, cell for
// cell.
TEST_F(RunViewerTest, F1ShowsTheBoxAndTheClosingKeyThenActs) {
  write("f.txt", numbered_lines(100));
  const ViewerRun down = run_script("/OF.TXT", one_by_one({key::kF1, key::kDown}));
  ASSERT_EQ(down.frames.size(), 3u);
  EXPECT_EQ(row_text(down.frames[1], 8, 35, 48), "OLM READER 1.1");
  EXPECT_EQ(shown_top_line(down), 2);
  EXPECT_EQ(row_text(down.cells, 8, 1, 7), "line 8 ");  // redrawn over the box

  const ViewerRun esc = run_script("/OF.TXT", one_by_one({key::kF1, key::kEsc}));
  EXPECT_TRUE(esc.finished);
  EXPECT_EQ(esc.status, 0);

  const ViewerRun again = run_script("/OF.TXT", one_by_one({key::kF1, key::kF1}));
  ASSERT_EQ(again.frames.size(), 3u);
  EXPECT_EQ(row_text(again.frames[2], 8, 35, 48), "OLM READER 1.1");

  const ViewerRun letter = run_script("/OF.TXT", one_by_one({key::kF1, "q"}));
  ASSERT_EQ(letter.frames.size(), 3u);
  EXPECT_EQ(letter.frames[2], letter.frames[0]);
}

TEST_F(RunViewerTest, KeysTypedAheadOfTheBoxReachTheLoopFirstInOrder) {
  write("f.txt", numbered_lines(100));
  // F1, then Down Down typed before the box is up; then a new press (Right) closes it.
  const ViewerRun run =
      run_script("/OF.TXT", {{{key::kF1, key::kDown, key::kDown}}, {{key::kRight}}});
  ASSERT_EQ(run.frames.size(), 2u);  // the box, then the screen after all three keys
  EXPECT_EQ(row_text(run.frames[0], 7, 8, 8), std::string(1, static_cast<char>(218)));
  // The two Downs take the top line from 1 to 3 and Right takes the left column from 1 to 2, so no
  // key was lost or acted on twice.
  EXPECT_EQ(shown_top_line(run), 3);
  EXPECT_EQ(shown_left_column(run), 2);
}

TEST_F(RunViewerTest, AModifierAloneClosesTheBoxAndLeavesNoKey) {
  write("f.txt", numbered_lines(100));
  // The last batch brings no key, yet a third frame follows in which the box is gone and nothing
  // has moved.
  const ViewerRun run = run_script("/OF.TXT", {{}, {{key::kF1}}, {{}, 1}});
  ASSERT_EQ(run.frames.size(), 3u);
  EXPECT_EQ(run.frames[2], run.frames[0]);
}

// The file has no lines for the rows under the box, so drawing its text again would not be enough
// to remove it.
TEST_F(RunViewerTest, TheBoxLeavesNothingBelowAShortFile) {
  write("f.txt", "only line\r\n");
  const ViewerRun run = run_script("/OF.TXT", one_by_one({key::kF1, "x"}));
  ASSERT_EQ(run.frames.size(), 3u);
  EXPECT_EQ(run.frames[2], run.frames[0]) << screen_dump(run.frames[2]);
}

// `code` is expected twice: as the exit status and as the number printed in the report.
struct FailureCase {
  const char* name;
  const char* command_line;
  int code;
};

// Each group of causes has its own code. /F99 is a number that can be read but is refused as a
// colour, which gives 5, while /F99999 is too large for the number itself and gives 6. The last
// case shows that options are checked even when no file is named.
TEST_F(RunViewerTest, EveryFailureEndsInTheReportWithItsCode) {
  write("f.txt", numbered_lines(3));
  // Makes docs a directory, which the /ODOCS case then tries to open as a file.
  write("docs/g.txt", "x");
  // clang-format off
  const FailureCase cases[] = {
      {"missing file", "/ONOFILE.TXT", 53},
      {"missing directory", "/ONODIR\\F.TXT", 76},
      {"a directory", "/ODOCS", 75},
      {"a bad name", "/OF*.TXT", 64},
      {"foreground refused", "/F32 /OF.TXT", 5},
      {"background refused", "/B16 /OF.TXT", 5},
      {"negative colour", "/F&HFFFF /OF.TXT", 5},
      {"title too long", "/T" "0123456789012345678901234567890123456789012345678901234567890123456789012345678"
                         " /OF.TXT", 5},
      {"option overflow", "/F99999 /OF.TXT", 6},
      {"type mismatch", "/B1.5% /OF.TXT", 13},
      {"usage mode with a refused colour", "/F99", 5},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    // The second batch holds the key that closes the report. Without it the script would run out
    // and the run would not count as finished.
    const ViewerRun run = run_script(c.command_line, {{}, {{"k"}}});
    ASSERT_TRUE(run.finished) << c.name;
    EXPECT_EQ(run.status, c.code) << c.name;
    ASSERT_FALSE(run.frames.empty()) << c.name;
    const CellGrid& report = run.frames.back();
    EXPECT_EQ(row_text(report, 2, 27, 53), "... ---  OLM VIEWER --- ...") << c.name;
    EXPECT_EQ(std::stoi(row_text(report, 7, 46, 49)), c.code) << c.name;
    // Nothing of what was drawn before survives: every other cell is a blue blank.
    for (int r : {1, 3, 4, 5, 6, 24, 25}) {
      // Foreground and background are both 1, so the colours and the blanks have to be checked
      // separately.
      EXPECT_TRUE(row_has_colours(report, r, 1, 80, 1, 1)) << c.name << " row " << r;
      EXPECT_EQ(row_text(report, r), std::string(80, ' ')) << c.name << " row " << r;
    }
    // Once the report is closed, the screen is back in colours 7 on 0.
    EXPECT_TRUE(row_has_colours(run.cells, 25, 1, 80, 7, 0)) << c.name;
  }
}

TEST_F(RunViewerTest, AFailureWithoutACodeOfItsOwnIsReportedAsAnInternalError) {
  write("f.txt", numbered_lines(40));
  // An exception from the standard library, raised while the keys are being handed over. It
  // carries no code of the viewer's, so the report falls back on 51.
  const auto library_failure = [] { throw std::length_error("vector::reserve"); };
  const ViewerRun run = run_script("/OF.TXT", {{}, {{key::kDown}, 0, library_failure}, {{"k"}}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 51);
  ASSERT_FALSE(run.frames.empty());
  EXPECT_EQ(row_text(run.frames.back(), 7, 32, 49), "ERROR NUMBER:  51 ");
  EXPECT_EQ(row_text(run.frames.back(), 12, 34, 47), "Internal error");
}

TEST_F(RunViewerTest, AFileThatChangesWhileShownFailsAtTheNextVerticalKey) {
  const struct {
    const char* name;
    std::function<void()> change;
    int code;
    // clang-format off
  } cases[] = {
      {"shorter", [&] { write("f.txt", numbered_lines(20)); }, 62},
      {"deleted", [&] { std::filesystem::remove(dir.path() / "f.txt"); }, 53},
      {"a directory", [&] {
         // The file has to go first, since a directory cannot be created under a name that a file
         // holds.
         std::filesystem::remove(dir.path() / "f.txt");
         std::filesystem::create_directory(dir.path() / "f.txt");
       }, 75},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A case may leave a directory under this name, which would keep the file from being written.
    // Removing a name that does not exist is no error.
    std::filesystem::remove_all(dir.path() / "f.txt");
    write("f.txt", numbered_lines(40));
    const ViewerRun run = run_script("/OF.TXT", {{}, {{key::kPgDn}, 0, c.change}, {{"k"}}});
    EXPECT_TRUE(run.finished) << c.name;
    EXPECT_EQ(run.status, c.code) << c.name;
  }
}

}  // namespace
}  // namespace pagorin
