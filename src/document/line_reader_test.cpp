/*
 * Writes small files into temporary folders, runs LineReader over them and compares the lines,
 * error codes and progress with tables of cases. The cutting rule is tried byte by byte, then
 * across block edges, then through skip_lines, which must agree with read_line. The error tests
 * put a FileInput of their own between the reader and the system, which counts reads and closes
 * and can fail a chosen read; the lowest free descriptor before and after shows whether the file
 * was left open. The signal tests change how the process handles signals, so they run in child
 * processes and report through the exit code.
 */
#include "document/line_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "document/page_loading.h"
#include "model/page_window.h"
#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "process/signals.h"
#include "test_support.h"

namespace pagorin {
namespace {

using Lines = std::vector<std::string>;

// Every line of a file as the reader cuts it, keeping up to `keep` bytes of each.
Lines read_all(const std::string& path, std::size_t keep = 1000) {
  LineReader reader;
  reader.open(path);
  Lines lines;
  // One buffer serves all the lines of the file. Only the n bytes that read_line says it kept are
  // copied out, so what a longer line left further on in the buffer never shows in a shorter one.
  std::string head(keep, '\0');
  while (!reader.at_end()) {
    const std::size_t n = reader.read_line(head.data(), keep);
    lines.emplace_back(head.data(), n);
  }
  reader.close();
  return lines;
}

// The bytes are a std::string because many cases hold a byte 0. Those literals need the s suffix
// or an explicit length: made from a plain char pointer, the string would stop at the first 0.
struct CutCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

// The less obvious cases turn on whether the byte taken just before a 13 was a 10. In "a\n\r\rb"
// the first 13 follows a 10 and is kept as data, which clears that state, so the second 13 ends
// the line: "a\n\r", then "b". A dropped 0 clears it as well, though it leaves no trace in the
// line.
TEST(LineReader, CutsLinesAtCarriageReturns) {
  using namespace std::string_literals;
  // clang-format off
  const CutCase cases[] = {
      {"empty file", "", {}},
      {"one line without terminator", "abc", {"abc"}},
      {"one line with CR LF", "abc\r\n", {"abc"}},
      {"CR alone ends lines", "a\rb\rc", {"a", "b", "c"}},
      {"each extra terminator adds an empty line", "a\r\n\r\n", {"a", ""}},
      {"LF is data", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"LF then CR is data", "a\n\rb\n\r", {"a\n\rb\n\r"}},
      {"CR CR LF gives an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF after the last terminator adds a line", "a\r\n\n", {"a", "\n"}},
      {"NUL after the last terminator adds an empty line", "a\r\n\0"s, {"a", ""}},
      {"NUL is dropped", "a\0b\r\n"s, {"ab"}},
      {"a dropped NUL parts LF from CR", "a\n\0\rb"s, {"a\n", "b"}},
      {"a run of NULs is dropped whole", "a"s + std::string(37, '\0') + "bc\r\n\0\0d"s,
       {"abc", "d"}},
      {"a run of NULs parts LF from CR", "a\n"s + std::string(20, '\0') + "\rb"s, {"a\n", "b"}},
      {"CR right after the terminator's LF ends a new line", "a\r\n\rb", {"a", "", "b"}},
      {"CR after a data CR ends the line", "a\n\r\rb", {"a\n\r", "b"}},
      {"byte 26 ends the file for good", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"byte 26 first is an empty file", "\x1a" "abc", {}},
      {"byte 26 right after a terminator", "a\r\n\x1a\r\n", {"a"}},
      {"other bytes are kept", "\t x,\"\x1b\x0c\xff \r\n", {"\t x,\"\x1b\x0c\xff "}},
  };
  // clang-format on
  testing::TempDir dir;
  for (const CutCase& c : cases) {
    const std::string path = dir.write("case.txt", c.bytes);
    EXPECT_EQ(read_all(path), c.lines) << c.name;
  }
}

TEST(LineReader, CutsTheSameAcrossBlockBoundaries) {
  // Put every interesting pair of bytes across the edges of the reader's blocks: the
  // first read is smaller than the others.
  const struct {
    // The first of these bytes is the last of one block and the second is the first of the next,
    // so the reader must carry what it knows about the first over a call of fill.
    std::string around_edge;
    Lines tail;
  } cases[] = {
      {"\r\nb", {"b"}},
      {"\n\rb", {}},
      {"\r\rb", {"", "b"}},
      {std::string("\n\0\rb", 4), {"b"}},
  };
  testing::TempDir dir;
  for (const std::size_t edge :
       {LineReader::kFirstBlockSize, LineReader::kFirstBlockSize + LineReader::kBlockSize}) {
    for (const auto& c : cases) {
      // With edge at 16384, bytes 0 to 16383 make up the first read: 16383 letters x and the first
      // byte of the pair. The other edge, 147456, is where the second read ends.
      std::string bytes(edge - 1, 'x');
      bytes += c.around_edge;
      const Lines lines = read_all(dir.write("edge.txt", bytes), 4);
      // Four bytes are kept of each line, so the long run of x gives "xxxx" whatever follows it.
      // For "\n\rb" nothing else is wanted: the 13 is data there, and the b belongs to the same
      // line.
      Lines want = {"xxxx"};
      want.insert(want.end(), c.tail.begin(), c.tail.end());
      EXPECT_EQ(lines, want) << "at " << edge << ", with " << lines.size() << " lines";
    }
  }
}

TEST(LineReader, SkippingCutsAsReadingDoes) {
  // Files long enough for the skip's count of many short lines at once, and a byte 26
  // with more than a block after it: the lines counted by reading and by skipping, and
  // the line read right after a skip, of many lines at once or of one at a time.
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t lines;
    std::size_t skip;
    std::string next;  // the line read after `skip` lines were skipped
  };
  std::string crlf_with_blanks, cr_alone, lf_cr_data;
  for (int i = 1; i <= 200; ++i) {
    const std::string line = "line " + std::to_string(i);
    crlf_with_blanks += (i % 3 == 0 ? "" : line) + "\r\n";
    cr_alone += line + "\r";
    lf_cr_data += line + (i % 2 == 0 ? "\n\r\r\n" : "\r\n");
  }
  const std::string after_end_of_file =
      "a\r\nb\x1a" + testing::repeat('c', LineReader::kBlockSize) + "\r\nd\r\n";
  const Case cases[] = {
      {"CR LF with blank lines", crlf_with_blanks, 200, 100, "line 101"},
      {"CR alone", cr_alone, 200, 150, "line 151"},
      {"a CR right after LF is data", lf_cr_data, 200, 7, "line 8\n\r"},
      {"a CR right after LF is data, then CR LF", lf_cr_data, 200, 8, "line 9"},
      {"byte 26 with more than a block after it", after_end_of_file, 2, 1, "b"},
  };
  testing::TempDir dir;
  char head[16];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("skip.txt", c.bytes);
    EXPECT_EQ(read_all(path).size(), c.lines);
    LineReader reader;
    reader.open(path);
    // Asking for one line more than there are shows that the skip stops at the end of the file and
    // returns the true count.
    EXPECT_EQ(reader.skip_lines(c.lines + 1), c.lines);
    EXPECT_TRUE(reader.at_end());
    for (const bool one_at_a_time : {false, true}) {
      // The reader is opened again without a close in between; open closes the earlier file itself
      // and starts from the first byte.
      reader.open(path);
      for (std::size_t left = c.skip; left > 0;) {
        const std::size_t skipped = reader.skip_lines(one_at_a_time ? 1 : left);
        // A skip that returns 0 would leave the count unchanged and the loop would never end, so
        // the test stops here instead.
        ASSERT_NE(skipped, 0u) << left << " lines left to skip at the end of the file";
        left -= skipped;
      }
      EXPECT_EQ(std::string(head, reader.read_line(head, 8)), c.next) << one_at_a_time;
    }
  }
}

TEST(LineReader, ALongLineIsReadWholeAndKeepsItsHead) {
  testing::TempDir dir;
  // The line is 393233 bytes long, so it takes four reads: 16384 bytes and then up to 131072 each.
  // The S at its start tells the head of the line from bytes of a later block, which are all a.
  std::string first(3 * LineReader::kBlockSize + 17, 'a');
  first[0] = 'S';
  const std::string path = dir.write("long.txt", first + "\r\nnext\r\n");
  LineReader reader;
  reader.open(path);
  char head[300];
  ASSERT_EQ(reader.read_line(head, sizeof head), 300u);
  EXPECT_EQ(std::string(head, 3), "Saa");
  ASSERT_EQ(reader.read_line(head, sizeof head), 4u);
  EXPECT_EQ(std::string(head, 4), "next");
  EXPECT_TRUE(reader.at_end());
}

TEST(LineReader, ReadingPastTheEndRaises62) {
  testing::TempDir dir;
  LineReader reader;
  reader.open(dir.write("one.txt", "only\r\n"));
  // With no room to keep anything, the line is still read to its end, so the next call finds the
  // file at its end.
  reader.read_line(nullptr, 0);
  try {
    reader.read_line(nullptr, 0);
    FAIL() << "read past the end";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 62);
  }
}

struct OpenCase {
  const char* name;
  std::string file_name;
  int code;
};

TEST(LineReader, OpenFailuresHaveTheirCodes) {
  testing::TempDir dir;
  dir.write("docs/readme.txt", "x");
  testing::InDirectory here(dir.path());
  const OpenCase cases[] = {
      {"missing file", "NOFILE.TXT", 53},
      {"missing directory", "NODIR\\README.TXT", 76},
      {"a file used as a directory", "DOCS\\README.TXT\\X", 76},
      {"a directory", "DOCS", 75},
      {"wildcard", "*.TXT", 64},
      {"question mark", "A?.TXT", 64},
      {"plus", "A+B", 64},
      {"pipe", "A|B", 64},
      {"colon not after a drive letter", "AB:C", 64},
      {"control byte", "A\tB", 64},
      {"name too long", std::string(5000, 'A'), 64},
  };
  for (const OpenCase& c : cases) {
    LineReader reader;
    // Taken before open, and compared after the failure. It matters most for the directory: that
    // one can be opened for reading and is refused only by the fstat check, which must give the
    // descriptor back.
    const int free_fd = testing::lowest_free_descriptor();
    try {
      reader.open(c.file_name);
      ADD_FAILURE() << c.name << " opened";
    } catch (const ViewerError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
    EXPECT_EQ(testing::lowest_free_descriptor(), free_fd) << c.name << ": left open";
  }
}

TEST(LineReader, RefusesPipesWithoutHanging) {
  testing::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  LineReader reader;
  try {
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. O_NONBLOCK lets the open return, and the file type is then refused.
    reader.open(fifo);
    FAIL() << "a pipe opened";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 75);
  }
}

TEST(LineReader, RefusesSocketsWith75) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "socket").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be strictly shorter than the field, because its closing 0 is copied too.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  LineReader reader;
  try {
    reader.open(path);
    // This records the failure and goes on, where FAIL would return from the test and leave the
    // socket open.
    ADD_FAILURE() << "a socket opened";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 75);
  }
  ::close(fd);
}

// The system's reads, but the n-th one fails with the errno given; it keeps the
// descriptors it was asked to close.
class FailingInput : public FileInput {
 public:
  FailingInput(int failing_read, int err) : failing_read_(failing_read), err_(err) {}
  long read(int fd, char* buffer, std::size_t size) override {
    // The count goes up before it is compared, so the first read is number 1 and a failing_read of
    // 0 never fails. Reads after the failing one go to the system again, which lets a retry
    // succeed.
    if (++reads_ == failing_read_) {
      errno = err_;
      return -1;
    }
    return system_file_input().read(fd, buffer, size);
  }
  void close(int fd) override {
    // The descriptor is noted and then really closed, so a test can check both the number of
    // closes and that the descriptor is free again.
    closed_.push_back(fd);
    system_file_input().close(fd);
  }
  int reads() const { return reads_; }
  const std::vector<int>& closed() const { return closed_; }

 private:
  int failing_read_;
  int err_;
  int reads_ = 0;
  std::vector<int> closed_;
};

TEST(LineReader, AFailedReadClosesTheFileAndRaisesItsCode) {
  const struct {
    const char* name;
    int failing_read;
    int err;
    int code;
  } cases[] = {
      {"an input error at the first read", 1, EIO, 75},
      {"an input error in the middle", 2, EIO, 75},
      {"an input error at the last part", 4, EIO, 75},
      {"an input error where the end would be", 5, EIO, 75},
      {"a lock held by another program", 2, EAGAIN, 70},
      {"a busy file", 1, EBUSY, 70},
      {"a descriptor gone bad", 3, EBADF, 75},
      {"a directory after all", 1, EISDIR, 75},
  };
  testing::TempDir dir;
  // Three full blocks and a part: the fourth read gives the part, the fifth 0.
  std::string bytes;
  while (bytes.size() < 3 * LineReader::kBlockSize) bytes += "a line\r\n";
  bytes.resize(3 * LineReader::kBlockSize);
  // The file has 393220 bytes. The reads end at 16384, 147456, 278528 and 393220, and the fifth
  // finds the end. As "last" has no terminator, that fifth read is made while its line is still
  // being cut, and an error there must be raised, not taken for the end of the file.
  bytes += "last";
  const std::string path = dir.write("f.txt", bytes);
  for (const auto& c : cases) {
    FailingInput input(c.failing_read, c.err);
    // The reader keeps a reference to input and may call its close from the destructor, so input
    // must be declared first to outlive it.
    LineReader reader(input);
    const int free_fd = testing::lowest_free_descriptor();
    reader.open(path);
    int code = 0;
    try {
      while (!reader.at_end()) reader.read_line(nullptr, 0);
    } catch (const ViewerError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(input.reads(), c.failing_read) << c.name << ": no read after the failure";
    EXPECT_EQ(testing::lowest_free_descriptor(), free_fd) << c.name << ": left open";
    EXPECT_EQ(input.closed().size(), 1u) << c.name << ": the file is closed once";
    reader.close();
    EXPECT_EQ(input.closed().size(), 1u) << c.name << ": and not again";
  }
}

TEST(LineReader, TellsHowFarAPassIsBeforeEveryBlock) {
  testing::TempDir dir;
  // A first block, two full blocks and a part: four reads with bytes, then the end.
  const std::size_t size = LineReader::kFirstBlockSize + 2 * LineReader::kBlockSize + 100;
  const std::string path = dir.write("f.txt", std::string(size, 'a'));
  LineReader reader;
  std::vector<ReadProgress> told;
  reader.on_between_blocks([&told](const ReadProgress& p) { told.push_back(p); });
  const auto file_size = static_cast<int64_t>(size);
  const uint64_t first = LineReader::kFirstBlockSize, block = LineReader::kBlockSize;
  // In numbers: 0, 16384, 147456, 278528 and 278628 bytes. The last call comes before the read
  // that returns 0, so there is one call more than there are blocks with bytes.
  const std::vector<std::pair<uint64_t, int>> expected = {
      {0, 1}, {first, 2}, {first + block, 3}, {first + 2 * block, 4}, {size, 5}};
  for (int pass = 1; pass <= 2; ++pass) {  // each pass counts from the start again
    told.clear();
    reader.open(path);
    // The file has no terminator and so is a single line, which makes the skip read all of it and
    // return 1 of the 10 asked for.
    EXPECT_EQ(reader.skip_lines(10), 1u);
    reader.close();
    ASSERT_EQ(told.size(), expected.size()) << "pass " << pass;
    for (std::size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(told[i].bytes_read, expected[i].first) << "pass " << pass << ", call " << i;
      EXPECT_EQ(told[i].blocks_read, expected[i].second) << "pass " << pass << ", call " << i;
      EXPECT_EQ(told[i].file_size, file_size);
    }
  }
}

TEST(LineReader, WhatTheCallBetweenBlocksThrowsEndsThePassWithTheFileClosed) {
  testing::TempDir dir;
  const std::string path = dir.write("f.txt", std::string(3 * LineReader::kBlockSize, 'a'));
  FailingInput input(0, 0);
  LineReader reader(input);
  reader.on_between_blocks([](const ReadProgress& p) {
    // The block number is raised before the call, so the throw at 3 comes when two blocks have
    // been read and the third has not.
    if (p.blocks_read == 3) throw RunInterrupted{SIGINT};
  });
  reader.open(path);
  EXPECT_THROW(reader.skip_lines(1), RunInterrupted);
  EXPECT_EQ(input.reads(), 2) << "no block is read after the call threw";
  EXPECT_EQ(input.closed().size(), 1u);
}

TEST(LineReader, AReadInterruptedBeforeAnyByteIsMadeAgain) {
  testing::TempDir dir;
  const std::string path = dir.write("f.txt", "one\r\ntwo\r\n");
  // Only the first read fails. With no signal that ends the run, fill goes round its loop and
  // reads again; the block number stays 1, as it is raised outside that loop.
  FailingInput input(1, EINTR);
  LineReader reader(input);
  reader.open(path);
  char line[8];
  ASSERT_EQ(reader.read_line(line, sizeof line), 3u);
  EXPECT_EQ(std::string(line, 3), "one");
}

TEST(LineReader, AFailedReadInsideAPageEndsThePageWithTheFileClosed) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 1; i <= 40000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const std::string path = dir.write("f.txt", bytes);
  FailingInput input(3, EIO);
  LineReader reader(input);
  PageWindow window;
  ViewerState state;
  state.file_name = path;
  state.line_count = 32767;
  state.page_rows = 24;
  state.top_line = 30000;
  const int free_fd = testing::lowest_free_descriptor();
  try {
    load_page(state, window, reader);
    FAIL() << "the page loaded";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 75);
  }
  EXPECT_EQ(testing::lowest_free_descriptor(), free_fd) << "left open";
  EXPECT_EQ(input.closed().size(), 1u);
}

TEST(LineReader, ReadsTheDevicesOfTheSystemAsRefused) {
  LineReader reader;
  try {
    // The device can be opened, but it is not a regular file, so open refuses it before any read.
    // Its bytes 0 would never come to an end.
    reader.open("/dev/zero");
    FAIL() << "a device opened";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 75);
  }
}

}  // namespace
}  // namespace pagorin

namespace pagorin {
namespace {

// The system's reads, but a signal arrives during the n-th one: it either cuts the read
// short (EINTR, as on a file whose read blocks) or lets it finish.
class SignalledInput : public FileInput {
 public:
  SignalledInput(int signo, bool interrupts) : signo_(signo), interrupts_(interrupts) {}
  long read(int fd, char* buffer, std::size_t size) override {
    // raise returns only once the handler has run, so the signal has been seen by the time this
    // read returns. errno is set after it, so that nothing done in the handler can change the
    // value the reader looks at.
    if (++reads_ == 1) {
      ::raise(signo_);
      if (interrupts_) {
        errno = EINTR;
        return -1;
      }
    }
    return system_file_input().read(fd, buffer, size);
  }
  void close(int fd) override {
    ++closes_;
    system_file_input().close(fd);
  }
  int reads() const { return reads_; }
  int closes() const { return closes_; }

 private:
  int signo_;
  bool interrupts_;
  int reads_ = 0;
  int closes_ = 0;
};

// How a count of a file of several blocks ends when a signal comes during its first
// read: 100 + the signal when the run was told to end, 0 when the count finished;
// 1 when a read was retried or the file was left open, 2 on anything else.
int count_with_signal(int signo, bool interrupts) {
  // This changes the signal handling of the whole process, which is why the function is called
  // only inside EXPECT_EXIT, in a child process.
  testing::install_signal_handlers_from_defaults();
  testing::TempDir dir;
  std::string bytes;
  while (bytes.size() < 3 * LineReader::kBlockSize) bytes += "a line\r\n";
  const std::string path = dir.write("f.txt", bytes);
  SignalledInput input(signo, interrupts);
  LineReader reader(input);
  const int free_fd = testing::lowest_free_descriptor();
  reader.open(path);
  try {
    while (!reader.at_end()) reader.read_line(nullptr, 0);
  } catch (const RunInterrupted& interrupted) {
    // One read is right in both ways of ending: a read cut short is not repeated, and after one
    // that finished, fill sees the signal before it asks for the second block.
    const bool stopped_at_once =
        input.reads() == 1 && input.closes() == 1 && testing::lowest_free_descriptor() == free_fd;
    return stopped_at_once ? 100 + interrupted.signal : 1;
  } catch (...) {
    return 2;
  }
  // A full count after an interrupted first read takes six: the interrupted one, four with bytes
  // (16384, 131072, 131072 and 114688) and one that returns 0. Fewer than four would mean that the
  // count stopped early.
  return input.reads() >= 4 ? 0 : 2;
}

// The child leaves through _Exit with the function's result as its exit code, so the parent can
// tell the outcomes apart; SIGTERM, which is 15, gives 115.
TEST(LineReaderDeathTest, ASignalThatEndsTheRunStopsTheReader) {
  // A read that blocks is cut short by the signal and not tried again; one that finishes
  // is the last, as the reader looks for the signal before each block.
  EXPECT_EXIT(std::_Exit(count_with_signal(SIGTERM, true)),
              ::testing::ExitedWithCode(100 + SIGTERM), "");
  EXPECT_EXIT(std::_Exit(count_with_signal(SIGUSR1, false)),
              ::testing::ExitedWithCode(100 + SIGUSR1), "");
  // A resize interrupts a read too, which is then simply read again.
  EXPECT_EXIT(std::_Exit(count_with_signal(SIGWINCH, true)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pagorin
