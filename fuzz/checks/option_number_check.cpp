/*
 * Reads the same text with the viewer's reader and the reference, and returns a message when the
 * error codes differ or when both succeed with different values; an empty string means they agree.
 */
#include <string>

#include "checks/checks.h"
#include "model/viewer_error.h"
#include "reference/number_reader.h"
#include "viewer/option_number.h"

namespace pagorin::fuzz {

std::string check_option_number(std::string_view input) {
  reference::NumberReading got;
  try {
    got.value = read_option_number(input);
  } catch (const ViewerError& e) {
    got.error = e.code();
  }
  const reference::NumberReading want = reference::read_number(input);
  if (got.error != want.error || (want.error == 0 && got.value != want.value)) {
    return "read_option_number gave " + reference::describe(got) + ", the reference " +
           reference::describe(want);
  }
  return {};
}

}  // namespace pagorin::fuzz
