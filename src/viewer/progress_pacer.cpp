/*
 * Keeps one deadline that start sets and due moves on, counted from now.
 */
#include "viewer/progress_pacer.h"

namespace pagorin {

void ProgressPacer::start() { next_ = now_() + kFirstNotice; }

bool ProgressPacer::due() {
  const Clock::time_point now = now_();
  if (now < next_) return false;
  next_ = now + kNextNotice;
  return true;
}

}  // namespace pagorin
