// The text file as a sequence of lines, read forward once.
//
// A line ends at a carriage return (13), which takes a line feed (10) right after it
// along; a line feed alone is an ordinary byte of the line, and so is a carriage return
// that comes directly after a line feed of the same line. Bytes 0 are dropped. The file
// ends at its physical end or at its first byte 26 (Ctrl-Z), whichever comes first, and
// nothing after a byte 26 is ever read.
//
// The reader holds one block buffer and nothing that grows with the file: a line of any
// length is read whole, but only the first bytes the caller asks for are kept.
//
// Usage, always in this order: open, then at_end and read_line as needed, then close.
// One reader serves every pass over the file; its buffer is kept between passes, the
// file is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/file_name.h"

namespace pagorin {

// The calls the reader makes on a file it has opened. The system's own are the ones the
// program uses; a test puts in their place one that fails where it is told to.
class FileInput {
 public:
  virtual ~FileInput() = default;
  // As read(2): the number of bytes read into buffer, 0 at the end of the file, or -1
  // with errno set.
  virtual long read(int fd, char* buffer, std::size_t size) = 0;
  // As close(2); its result does not matter to a reader.
  virtual void close(int fd) = 0;
};

// read(2) and close(2) themselves.
FileInput& system_file_input();

// How far a pass over the file is, told before each block is read.
struct ReadProgress {
  uint64_t bytes_read = 0;  // in this pass, before the block about to be read
  int64_t file_size = -1;   // as the file said when it was opened; -1 when it gives none
  int blocks_read = 0;      // in this pass, the block about to be read included (1 first)
};

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 128 * 1024;
  // The first read of a pass is smaller: a page at the top of a file needs only a few
  // KiB, and every vertical key reads one.
  static constexpr std::size_t kFirstBlockSize = 16 * 1024;

  explicit LineReader(FileInput& input = system_file_input());
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the named file for reading only: the name is the bytes the user typed, with a
  // to z in capitals, found as NameResolver finds it. ViewerError 64, 76, 70, 75 or 53
  // when it cannot be opened (a directory, a device, a socket or a pipe is refused with
  // 75), 7 when there is no storage for the block buffer.
  void open(const std::string& file_name);

  // True when no byte is left before the end of the file. Looks at the next byte
  // without taking it.
  bool at_end();

  // Reads the next line and keeps its first `capacity` bytes in `head` (which may be
  // null when capacity is 0); returns how many were kept. ViewerError 62 when the file
  // is already at its end; 70 or 75 when the system reports a read failure (the file is
  // closed first).
  std::size_t read_line(char* head, std::size_t capacity);

  // Reads and throws away up to `count` lines, as read_line would cut them; returns how
  // many there were (fewer only at the end of the file). 70 or 75 as read_line.
  std::size_t skip_lines(std::size_t count);

  // Closes the file; does nothing when none is open.
  void close();

  // Called before every block is read, with how far the pass is: the caller shows a
  // long pass's progress there and acts on what came meanwhile (Ctrl-Z stops the
  // process in it, and the pass goes on from where it was once continued). Whatever it
  // throws ends the pass, the file closed. Empty to call nothing.
  using BetweenBlocks = std::function<void(const ReadProgress&)>;
  void on_between_blocks(BetweenBlocks call) { between_blocks_ = std::move(call); }

 private:
  // Reads the next block; false at the end of the file.
  bool fill();
  // The file ends at eof, a byte 26: nothing after it is ever looked at.
  void end_file_at(const char* eof);
  // After a carriage return that ended a line: a line feed right after it goes with it.
  void take_line_feed_after_terminator();
  // The rule of where a line ends, in the one place it is written: reads the line that
  // starts at the next byte, as the header comment says, and keeps its first `capacity`
  // bytes in head. The bytes before search_from are known to hold no byte 13 or 26.
  std::size_t cut_line(char* head, std::size_t capacity, const char* search_from);

  FileInput& input_;
  NameResolver names_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = nullptr;  // the next unread byte of the block
  const char* end_ = nullptr;   // the end of the usable bytes of the block
  bool file_ended_ = false;     // nothing more will be read: physical end or byte 26
  ReadProgress progress_;       // of this pass
  BetweenBlocks between_blocks_;
};

}  // namespace pagorin
