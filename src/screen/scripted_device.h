// A console device that plays a script of keys and records what it was shown.
//
// The script is a list of batches. The first batch waits in the keyboard from the start;
// each later batch arrives only when the program blocks to wait for input, as a user's
// next keys would. A batch may hold a press of a modifier key alone, which delivers no
// key. When the program waits and the script has nothing left, the device throws
// ScriptEnded, so a test can stop a run that would otherwise wait forever and look at
// the console as it then stands. Like a terminal, it hands over no more keys than asked
// for: the rest of an arrived batch stays in the keyboard, in order.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "screen/console_device.h"

namespace pagorin {

struct ScriptEnded {};

struct KeyBatch {
  std::vector<Key> keys;
  // Presses of a shift, control or alternate key alone, arriving after the keys.
  int modifier_presses = 0;
  // Runs as the batch arrives: a test changes the world here (the file on disk) while
  // the viewer waits.
  std::function<void()> on_arrival = nullptr;
};

class ScriptedDevice : public ConsoleDevice, public PlainReport {
 public:
  explicit ScriptedDevice(std::vector<KeyBatch> script = {});

  void show(const CellGrid& cells, int cursor_row, int cursor_column) override;
  void bell() override { ++bells_; }
  int take_input(std::deque<Key>& keys, std::size_t limit) override;
  int wait_input(std::deque<Key>& keys, std::size_t limit) override;
  void between_steps(const FileProgress* progress) override;
  void end() override { ended_ = true; }
  PlainReport& plain_report() override { return *this; }
  void write_plain(std::string_view text) override { plain_output_ += text; }
  bool at_terminal() override { return plain_at_terminal_; }
  void wait_plain_key() override { ++plain_keys_waited_; }
  void set_plain_at_terminal(bool yes) { plain_at_terminal_ = yes; }
  int plain_keys_waited() const { return plain_keys_waited_; }

  const std::vector<CellGrid>& frames() const { return frames_; }
  // Every progress the device was asked to show, with the number of frames it had been
  // shown by then; and how many times it was called between steps in all.
  struct ShownProgress {
    FileProgress progress;
    std::size_t frames_before = 0;
  };
  const std::vector<ShownProgress>& progress_shown() const { return progress_shown_; }
  int steps() const { return steps_; }
  int bells() const { return bells_; }
  int waits() const { return waits_; }
  bool ended() const { return ended_; }
  const std::string& plain_output() const { return plain_output_; }
  int last_cursor_row() const { return cursor_row_; }
  int last_cursor_column() const { return cursor_column_; }

 private:
  // A batch comes into the keyboard; returns its presses of a modifier key alone.
  int arrive(KeyBatch& batch);
  int take_from_keyboard(std::deque<Key>& keys, std::size_t limit);

  std::vector<KeyBatch> script_;
  std::size_t next_batch_ = 0;
  std::deque<Key> keyboard_;  // keys that arrived and were not taken yet
  std::vector<CellGrid> frames_;
  std::vector<ShownProgress> progress_shown_;
  int steps_ = 0;
  int bells_ = 0;
  int waits_ = 0;
  bool ended_ = false;
  std::string plain_output_;
  bool plain_at_terminal_ = true;
  int plain_keys_waited_ = 0;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
};

}  // namespace pagorin
