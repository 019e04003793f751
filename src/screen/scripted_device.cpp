/*
 * Plays scripted key batches through one keyboard queue: a batch is emptied into the queue as it
 * arrives, and both input calls draw from the queue's front, so keys beyond the limit wait for a
 * later call.
 */
#include "screen/scripted_device.h"

#include <utility>

namespace pagorin {

ScriptedDevice::ScriptedDevice(std::vector<KeyBatch> script) : script_(std::move(script)) {}

void ScriptedDevice::show(const CellGrid& cells, int cursor_row, int cursor_column) {
  frames_.push_back(cells);
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
}

void ScriptedDevice::between_steps(const FileProgress* progress) {
  ++steps_;
  if (progress != nullptr) progress_shown_.push_back({*progress, frames_.size()});
}

int ScriptedDevice::arrive(KeyBatch& batch) {
  // The hook is cleared before it is called, so it runs once, and ahead of its batch's keys.
  if (batch.on_arrival) std::exchange(batch.on_arrival, nullptr)();
  for (Key& k : batch.keys) keyboard_.push_back(std::move(k));
  batch.keys.clear();
  return std::exchange(batch.modifier_presses, 0);
}

int ScriptedDevice::take_from_keyboard(std::deque<Key>& keys, std::size_t limit) {
  int taken = 0;
  while (static_cast<std::size_t>(taken) < limit && !keyboard_.empty()) {
    keys.push_back(std::move(keyboard_.front()));
    keyboard_.pop_front();
    ++taken;
  }
  return taken;
}

int ScriptedDevice::take_input(std::deque<Key>& keys, std::size_t limit) {
  int presses = 0;
  // Only the first batch is in the keyboard without a wait.
  if (next_batch_ == 0 && !script_.empty()) {
    next_batch_ = 1;
    presses += arrive(script_[0]);
  }
  return presses + take_from_keyboard(keys, limit);
}

int ScriptedDevice::wait_input(std::deque<Key>& keys, std::size_t limit) {
  ++waits_;
  take_input(keys, limit);  // the first batch was in the keyboard all along
  while (next_batch_ < script_.size()) {
    // With the keyboard empty, a batch of three keys and one modifier press under limit 1 gives 2,
    // leaving two keys queued.
    const int presses = arrive(script_[next_batch_++]) + take_from_keyboard(keys, limit);
    // A batch that yields nothing does not end the wait; the next one arrives.
    if (presses > 0) return presses;
  }
  throw ScriptEnded{};
}

}  // namespace pagorin
