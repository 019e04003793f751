/*
 * Writes the report and, at a terminal only, a prompt, then waits for a key and ends the line.
 */
#include "screen/plain_report.h"

namespace pagorin {

void give_plain_report(PlainReport& out, std::string_view report, std::string_view prompt) {
  out.write_plain(report);
  if (out.at_terminal()) {
    out.write_plain(prompt);
    out.wait_plain_key();
    out.write_plain("\n");
  }
}

}  // namespace pagorin
