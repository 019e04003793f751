// The libFuzzer entry shared by every target: the build names the check it runs
// (PAGORIN_FUZZ_CHECK, one of the functions of checks/checks.h), and an input that
// breaks the check's property aborts, which libFuzzer reports and saves as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/checks.h"

#ifndef PAGORIN_FUZZ_CHECK
#error "the build names the check with -DPAGORIN_FUZZ_CHECK=..."
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string failure = pagorin::fuzz::PAGORIN_FUZZ_CHECK(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
