#include "viewer/run_viewer.h"

#include <algorithm>
#include <exception>
#include <new>

#include "document/line_reader.h"
#include "document/page_loading.h"
#include "model/page_window.h"
#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "screen/error_screen.h"
#include "screen/help_box.h"
#include "screen/text_screen.h"
#include "screen/viewer_screen.h"
#include "viewer/options.h"
#include "viewer/progress_pacer.h"
#include "viewer/usage_text.h"

namespace pagorin {
namespace {

constexpr int kEndStep = 80;  // End moves this many columns right

// Between the blocks of every pass over the file: a stop or a resize is acted on at once,
// and a pass that goes on for a while shows its progress, as the pacer allows.
class ReadingWatch {
 public:
  ReadingWatch(TextScreen& screen, const ProgressPacer::Now& now) : screen_(screen), pacer_(now) {}

  // Whether the console still has to be shown before the next notice: before the first
  // screen the device has been shown nothing.
  void show_console_first(bool yes) { show_console_ = yes; }

  void operator()(const ReadProgress& progress) {
    const bool first = progress.blocks_read == 1;
    if (first) pacer_.start();
    const bool due = !first && pacer_.due();
    if (show_console_ && (due || progress.blocks_read == kShowConsoleAtBlock)) {
      show_console_ = false;
      screen_.present();
    }
    const FileProgress shown{progress.bytes_read, progress.file_size};
    screen_.between_steps(due ? &shown : nullptr);
  }

 private:
  TextScreen& screen_;
  ProgressPacer pacer_;
  bool show_console_ = false;
};

// The run after start-up: keys until Esc. Returns the exit status.
class KeyLoop {
 public:
  KeyLoop(ViewerState& state, PageWindow& window, LineReader& reader, TextScreen& screen)
      : state_(state), window_(window), reader_(reader), screen_(screen) {}

  int run() {
    for (;;) {
      const Key key = screen_.poll_key();
      if (key.empty()) {
        screen_.wait_for_input();
        continue;
      }
      if (state_.usage_mode) {
        // Only Esc acts, and it leaves the usage page on the screen.
        if (key == key::kEsc) return 0;
        continue;
      }
      if (key == key::kEsc) {
        screen_.set_colors(kLightGrey, kBlack);
        screen_.clear_screen();
        screen_.set_text_mode();
        return 0;
      }
      handle(key);
    }
  }

 private:
  // The arithmetic is done in int and clamped, so it cannot overflow 16 bits near the
  // end of a file of 32,767 lines.
  void handle(const Key& key) {
    const int top = state_.top_line;
    const int rows = state_.page_rows;
    const int count = state_.line_count;
    const int left = state_.left_column;
    if (key == key::kUp) {
      move_vertically(std::max(1, top - 1));
    } else if (key == key::kDown) {
      move_vertically(rows + top - 1 < count ? top + 1 : top);
    } else if (key == key::kPgUp) {
      move_vertically(std::max(1, top - rows));
    } else if (key == key::kPgDn) {
      int next = top + rows;
      if (next + rows > count) next = count - rows + 1;
      move_vertically(next);
    } else if (key == key::kRight) {
      move_sideways(std::min(kMaxLeftColumn, left + 1));
    } else if (key == key::kLeft) {
      move_sideways(std::max(1, left - 1));
    } else if (key == key::kHome) {
      move_sideways(1);
    } else if (key == key::kEnd) {
      move_sideways(std::min(kMaxLeftColumn, left + kEndStep));
    } else if (key == key::kF1) {
      show_help_box(screen_);
      draw_viewer_screen(state_, window_, screen_);
    }
  }

  // Every vertical key rereads the page, also when the top line did not move.
  void move_vertically(int top_line) {
    state_.top_line = static_cast<int16_t>(top_line);
    load_page(state_, window_, reader_);
    draw_viewer_screen(state_, window_, screen_);
  }

  void move_sideways(int left_column) {
    state_.left_column = static_cast<int16_t>(left_column);
    draw_viewer_screen(state_, window_, screen_);
  }

  ViewerState& state_;
  PageWindow& window_;
  LineReader& reader_;
  TextScreen& screen_;
};

int view(const CommandText& command_line, TextScreen& screen, const ProgressPacer::Now& now) {
  ViewerState state;
  PageWindow window;
  ReadingWatch watch(screen, now);
  LineReader reader;
  reader.on_between_blocks([&watch](const ReadProgress& progress) { watch(progress); });

  screen.clear_screen();
  screen.set_text_mode();
  parse_options(command_line, state, screen);
  state.page_rows = kPageSlots;
  if (state.file_name.empty()) {
    for (int row = 1; row <= kUsageRows; ++row) window.store_line(row, kUsageText[row - 1]);
    state.page_rows = kUsageRows;
    state.line_count = 1;
    state.usage_mode = true;
  } else {
    watch.show_console_first(true);
    load_document(state, window, reader);
    watch.show_console_first(false);
  }
  state.top_line = 1;
  state.left_column = 1;
  draw_viewer_screen(state, window, screen);
  return KeyLoop(state, window, reader, screen).run();
}

}  // namespace

int run_viewer(const CommandText& command_line, TextScreen& screen) {
  return run_viewer(command_line, screen, &ProgressPacer::Clock::now);
}

int run_viewer(const CommandText& command_line, TextScreen& screen, const ProgressPacer::Now& now) {
  // The error trap: armed before anything else, it catches every failure of the run.
  try {
    return view(command_line, screen, now);
  } catch (const ViewerError& error) {
    return report_failure(error.code(), screen);
  } catch (const std::bad_alloc&) {
    return report_failure(error_code::kOutOfStringSpace, screen);
  } catch (const std::exception&) {
    // A failure of the library underneath that the program has no code of its own for.
    return report_failure(error_code::kInternalError, screen);
  }
}

}  // namespace pagorin
