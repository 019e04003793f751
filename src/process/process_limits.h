// What the process itself must have before it can read a terminal's description: stack
// enough for terminfo's library, and a file descriptor to open the description with.
//
// terminfo's library takes more stack reading a description than a small limit gives
// (it crashes at 96 KiB, as tput does; 128 KiB was seen to be enough). At the start of
// the process a soft limit below kStackWanted is raised towards it, as far as the hard
// limit allows, and the start is refused below kStackNeeded.
#pragma once

#include <sys/resource.h>

#include <string>

namespace pagorin {

constexpr rlim_t kStackNeeded = 128 * 1024;
constexpr rlim_t kStackWanted = 256 * 1024;

// The soft stack limit to ask for, given the current soft and hard limits (either may be
// RLIM_INFINITY): kStackWanted, or the hard limit where that is lower; `current` itself
// where it is already enough or cannot be raised.
rlim_t stack_limit_to_ask(rlim_t current, rlim_t hard);

// Whether a soft stack limit is enough to read a description.
bool stack_is_enough(rlim_t limit);

// Raises the stack limit as above. Returns the one line that refuses the start when the
// limit stays too small, else an empty string.
std::string make_room_on_the_stack();

// EMFILE or ENFILE when the process cannot open one more file (tried on /dev/null),
// else 0. terminfo's library says only that it found no description; this tells
// whether the cause was too few files.
int out_of_files();

}  // namespace pagorin
