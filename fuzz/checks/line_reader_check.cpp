#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "document/line_reader.h"
#include "document/page_loading.h"
#include "model/page_window.h"
#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "reference/line_cutter.h"

namespace pagorin::fuzz {
namespace {

// How much of each line read_line is asked to keep, picked by the first byte.
constexpr std::size_t kKeeps[] = {0, 1, 2, 7, 80, 299, 300, 301, 4096};
constexpr std::size_t kKeepCount = sizeof kKeeps / sizeof kKeeps[0];
// With the two high bits of the first byte set, the file begins with a run of blanks
// that ends this many bytes (the low six bits) before the reader's first block does, so
// the rest of the input straddles the edge of the block; with the highest bit alone,
// before the second block ends (the first read is smaller than the others).
constexpr uint8_t kStraddleBits = 0xc0;
constexpr uint8_t kSecondEdgeBit = 0x80;
constexpr uint8_t kEdgeMask = 0x3f;

// One scratch file for the whole process, in memory where the system offers it.
const std::string& scratch_file() {
  static const std::string path = [] {
    std::string dir_template = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                               std::string("/pagorin-fuzz-XXXXXX");
    const char* dir = ::mkdtemp(dir_template.data());
    if (dir == nullptr) std::abort();
    static std::string made = dir;
    std::atexit([] {
      std::remove((made + "/file.txt").c_str());
      ::rmdir(made.c_str());
    });
    return made + "/file.txt";
  }();
  return path;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// The descriptor the next open gets: the same before and after a pass that left nothing
// open.
int lowest_free_descriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd;
}

std::string slot_of(const reference::CutLine& line) {
  std::string slot = line.head;
  slot.resize(kSlotWidth, ' ');
  return slot;
}

std::string compare_slots(const char* after, int top_line, int rows, const PageWindow& window,
                          const std::vector<reference::CutLine>& lines) {
  for (int row = 1; row <= rows; ++row) {
    const std::size_t line = static_cast<std::size_t>(top_line + row - 2);
    if (window.slot_text(row) != slot_of(lines[line])) {
      return std::string("after ") + after + " with top line " + std::to_string(top_line) +
             ", slot " + std::to_string(row) + " does not hold line " + std::to_string(line + 1);
    }
  }
  return {};
}

std::string check_reads(LineReader& reader, const std::string& path, std::size_t keep,
                        const std::vector<reference::CutLine>& lines) {
  reader.open(path);
  std::vector<char> head(keep + 1);
  std::size_t n = 0;
  while (!reader.at_end()) {
    if (n == lines.size()) return "read_line finds more than the " + std::to_string(n) + " lines";
    const std::size_t kept = reader.read_line(head.data(), keep);
    const std::string_view got(head.data(), kept);
    if (got != lines[n].head) {
      return "line " + std::to_string(n + 1) + " kept " + std::to_string(kept) +
             " bytes that differ from the reference's " + std::to_string(lines[n].head.size()) +
             " (keeping " + std::to_string(keep) + ")";
    }
    ++n;
  }
  if (n != lines.size()) {
    return "read_line found " + std::to_string(n) + " lines, the reference " +
           std::to_string(lines.size());
  }
  try {
    reader.read_line(head.data(), keep);
    return "read_line at the end of the file did not fail";
  } catch (const ViewerError& e) {
    if (e.code() != error_code::kInputPastEnd) {
      return "read_line at the end failed with " + std::to_string(e.code()) + ", not 62";
    }
  }
  reader.close();

  // skip_lines cuts as read_line does: after k lines skipped, the next line read is k + 1.
  for (const std::size_t k : {std::size_t{1}, std::size_t{2}, lines.size() / 2, lines.size()}) {
    if (k == 0 || k > lines.size()) continue;
    reader.open(path);
    const std::size_t skipped = reader.skip_lines(k);
    if (skipped != k) {
      return "skip_lines(" + std::to_string(k) + ") skipped " + std::to_string(skipped);
    }
    if (k < lines.size()) {
      const std::size_t kept = reader.read_line(head.data(), keep);
      if (std::string_view(head.data(), kept) != lines[k].head) {
        return "after skip_lines(" + std::to_string(k) + ") line " + std::to_string(k + 1) +
               " differs from the reference's";
      }
    } else if (!reader.at_end() || reader.skip_lines(1) != 0) {
      return "skip_lines past every line left more to read";
    }
    reader.close();
  }
  return {};
}

std::string check_window(LineReader& reader, const std::string& path,
                         const std::vector<reference::CutLine>& lines) {
  const int want_count = static_cast<int>(std::min<std::size_t>(lines.size(), kMaxLineCount));
  const int free_fd = lowest_free_descriptor();
  const int counted = count_lines(path, reader);
  if (counted != want_count) {
    return "count_lines gave " + std::to_string(counted) + ", the reference " +
           std::to_string(want_count);
  }
  ViewerState state;
  state.file_name = path;
  PageWindow window;
  load_document(state, window, reader);
  if (state.line_count != want_count || state.page_rows != std::min(kPageSlots, want_count)) {
    return "load_document set line_count " + std::to_string(state.line_count) + " and page_rows " +
           std::to_string(state.page_rows);
  }
  if (lowest_free_descriptor() != free_fd) return "load_document left the file open";
  std::string failure = compare_slots("load_document", 1, state.page_rows, window, lines);
  if (!failure.empty()) return failure;

  // Every top line the key loop can reach reads a full page; one line further needs one
  // line more than was counted, and that read fails with 62.
  const int last_top = want_count - state.page_rows + 1;
  const int tops[] = {1, 2, (1 + last_top) / 2, last_top};
  for (int top : tops) {
    if (top < 1 || top > last_top) continue;
    state.top_line = static_cast<int16_t>(top);
    load_page(state, window, reader);
    if (lowest_free_descriptor() != free_fd) return "load_page left the file open";
    failure = compare_slots("load_page", top, state.page_rows, window, lines);
    if (!failure.empty()) return failure;
  }
  state.top_line = static_cast<int16_t>(last_top + 1);
  try {
    load_page(state, window, reader);
    return "load_page read " + std::to_string(want_count + 1) + " lines of a file of " +
           std::to_string(want_count);
  } catch (const ViewerError& e) {
    if (e.code() != error_code::kInputPastEnd) {
      return "load_page past the counted lines failed with " + std::to_string(e.code());
    }
  }
  if (lowest_free_descriptor() != free_fd) return "a failed load_page left the file open";
  return {};
}

}  // namespace

std::string check_line_reader(std::string_view input) {
  const uint8_t mode = input.empty() ? 0 : static_cast<uint8_t>(input.front());
  if (!input.empty()) input.remove_prefix(1);
  std::string file;
  if ((mode & kStraddleBits) == kStraddleBits) {
    file.assign(LineReader::kFirstBlockSize - (mode & kEdgeMask), ' ');
  } else if ((mode & kStraddleBits) == kSecondEdgeBit) {
    file.assign(LineReader::kFirstBlockSize + LineReader::kBlockSize - (mode & kEdgeMask), ' ');
  }
  file += input;
  const std::string& path = scratch_file();
  write_file(path, file);

  const std::size_t keep = kKeeps[(mode & 0x7f) % kKeepCount];
  // One reader for every input, as the viewer keeps one for the whole run: each open
  // must start afresh whatever the last pass left behind.
  static LineReader reader;
  try {
    std::string failure = check_reads(reader, path, keep, reference::cut_lines(file, keep));
    if (failure.empty()) {
      failure = check_window(reader, path, reference::cut_lines(file, kSlotWidth));
    }
    return failure;
  } catch (const ViewerError& e) {
    return "the reader raised ViewerError " + std::to_string(e.code());
  }
}

}  // namespace pagorin::fuzz
