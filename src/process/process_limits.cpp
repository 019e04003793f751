/*
 * Settles the stack limit at the start and probes for a free file descriptor on request. The
 * arithmetic sits apart from the system calls, so it can be checked without changing the process's
 * own limits.
 */
#include "process/process_limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pagorin {

rlim_t stack_limit_to_ask(rlim_t current, rlim_t hard) {
  if (current == RLIM_INFINITY || current >= kStackWanted) return current;
  // With 64 KiB now and a hard limit of 96 KiB, this gives 96 KiB.
  const rlim_t most = hard == RLIM_INFINITY ? kStackWanted : hard;
  return most > current ? std::min(most, kStackWanted) : current;
}

bool stack_is_enough(rlim_t limit) { return limit == RLIM_INFINITY || limit >= kStackNeeded; }

std::string make_room_on_the_stack() {
  rlimit stack{};
  if (::getrlimit(RLIMIT_STACK, &stack) != 0) return {};
  const rlim_t wanted = stack_limit_to_ask(stack.rlim_cur, stack.rlim_max);
  if (wanted != stack.rlim_cur) {
    stack.rlim_cur = wanted;
    // rlim_cur already holds the wanted value, so after a refusal the limit really in force is
    // read back for the check below.
    if (::setrlimit(RLIMIT_STACK, &stack) != 0) ::getrlimit(RLIMIT_STACK, &stack);
  }
  if (stack_is_enough(stack.rlim_cur)) return {};
  return "cannot start: the stack limit (ulimit -s) of " + std::to_string(stack.rlim_cur / 1024) +
         " KiB is below the " + std::to_string(kStackNeeded / 1024) +
         " KiB that reading the terminal's description needs";
}

int out_of_files() {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    return 0;
  }
  return errno == EMFILE || errno == ENFILE ? errno : 0;
}

}  // namespace pagorin
