// A slow, plain reading of an option's number, kept apart from the viewer's own reader
// so that the two can be compared.
//
// It walks the text one character at a time through the states of the number (sign,
// mantissa, exponent, type mark), works the hexadecimal and octal digits out in 64 bits,
// and hands the decimal digits to std::from_chars as one normalised text. Numbers with
// more than 32 bits of hexadecimal or octal digits overflow (6), as the viewer chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagorin::reference {

struct NumberReading {
  int error = 0;      // 0, or the ViewerError code the reading must raise (6 or 13)
  int16_t value = 0;  // the number when error is 0
};

NumberReading read_number(std::string_view text);

// "value 15" or "error 13", for messages.
std::string describe(const NumberReading& reading);

}  // namespace pagorin::reference
