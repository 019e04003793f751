// The number of an F or B option, read as the console's number reader reads it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pagorin {

// Decimal with point and exponent, "&H" hexadecimal, "&O" or "&" octal, type marks;
// rounded half to even. ViewerError 6 when it falls outside -32768 to 32767, 13 for a
// type mark it does not fit.
int16_t read_option_number(std::string_view s);

}  // namespace pagorin
