// A slow, plain cutting of a file's bytes into lines, kept apart from the line reader so
// that the two can be compared.
//
// One byte at a time: the file ends at its first byte 26; byte 0 is dropped; byte 13
// ends the line (taking a byte 10 right after it along) unless it comes directly after a
// byte 10 of the same line, with nothing between them; every other byte is data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagorin::reference {

struct CutLine {
  std::string head;        // the first bytes of the line, as many as were asked for
  std::size_t length = 0;  // the length of the whole line
};

// Every line of the file, each kept to its first `keep` bytes.
std::vector<CutLine> cut_lines(std::string_view file, std::size_t keep);

}  // namespace pagorin::reference
