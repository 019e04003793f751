#include "screen/scripted_device.h"

#include <utility>

namespace pagorin {

ScriptedDevice::ScriptedDevice(std::vector<KeyBatch> script) : script_(std::move(script)) {}

void ScriptedDevice::show(const CellGrid& cells, int cursor_row, int cursor_column) {
  frames_.push_back(cells);
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
}

int ScriptedDevice::deliver(KeyBatch& batch, std::deque<Key>& keys) {
  if (batch.on_arrival) std::exchange(batch.on_arrival, nullptr)();
  const int presses = static_cast<int>(batch.keys.size()) + batch.modifier_presses;
  for (Key& k : batch.keys) keys.push_back(std::move(k));
  batch.keys.clear();
  batch.modifier_presses = 0;
  return presses;
}

int ScriptedDevice::take_input(std::deque<Key>& keys) {
  // Only the first batch is in the keyboard without a wait.
  if (next_batch_ == 0 && !script_.empty()) {
    next_batch_ = 1;
    return deliver(script_[0], keys);
  }
  return 0;
}

int ScriptedDevice::wait_input(std::deque<Key>& keys) {
  ++waits_;
  take_input(keys);  // the first batch was in the keyboard all along
  while (next_batch_ < script_.size()) {
    const int presses = deliver(script_[next_batch_++], keys);
    if (presses > 0) return presses;
  }
  throw ScriptEnded{};
}

}  // namespace pagorin
