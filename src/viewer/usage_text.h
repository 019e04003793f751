// The built-in page shown when no file is named.
#pragma once

#include <array>
#include <string_view>

namespace pagorin {

constexpr int kUsageRows = 22;

// One line for each of the 22 text rows of the usage page, none over 80 characters.
extern const std::array<std::string_view, kUsageRows> kUsageText;

}  // namespace pagorin
