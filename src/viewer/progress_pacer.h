// When a long pass over the file shows its progress.
//
// A pass that is over within kFirstNotice shows nothing at all: a file of some hundred
// megabytes starts exactly as a small one does. After that the progress is shown, and
// again at most once every kNextNotice, so that a slow terminal is never flooded: each
// update is a few dozen bytes, and the pass waits for the terminal to take them.
#pragma once

#include <chrono>
#include <functional>

namespace pagorin {

class ProgressPacer {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  static constexpr std::chrono::milliseconds kFirstNotice{500};
  static constexpr std::chrono::milliseconds kNextNotice{250};

  // `now` tells the time; a test passes a clock of its own.
  explicit ProgressPacer(Now now = &Clock::now) : now_(std::move(now)) {}

  // A pass over the file begins.
  void start();
  // Between two steps of the pass: whether to show its progress now.
  bool due();

 private:
  Now now_;
  Clock::time_point next_{};
};

}  // namespace pagorin
