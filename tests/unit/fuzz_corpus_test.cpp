// Every input kept with the fuzz targets, replayed through the same property checks in
// the ordinary test run (and so under the sanitizers too): the seed corpus of each target
// in fuzz/corpus, and in fuzz/regressions every input that once broke a property or
// crashed, saved under the name of its target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "checks/checks.h"

namespace pagorin {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(std::string_view);

struct Target {
  const char* name;
  Check check;
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

// clang-format off
const Target kTargets[] = {
    {"command_text", fuzz::check_command_text},
    {"option_number", fuzz::check_option_number},
    {"line_reader", fuzz::check_line_reader},
    {"console_write", fuzz::check_console_writes},
    {"key_decoder", fuzz::check_key_decoder},
    {"frame_renderer", fuzz::check_frame_renderer},
};
// clang-format on

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> inputs_in(const fs::path& folder) {
  std::vector<fs::path> inputs;
  if (!fs::is_directory(folder)) return inputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  return inputs;
}

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, EverySavedInputKeepsTheProperty) {
  const fs::path fuzz_dir = fs::path(PAGORIN_SOURCE_DIR) / "fuzz";
  std::vector<fs::path> inputs = inputs_in(fuzz_dir / "corpus" / GetParam().name);
  ASSERT_FALSE(inputs.empty()) << "no seed corpus for " << GetParam().name;
  for (const fs::path& regression : inputs_in(fuzz_dir / "regressions" / GetParam().name)) {
    inputs.push_back(regression);
  }
  for (const fs::path& input : inputs) {
    EXPECT_EQ(GetParam().check(read_bytes(input)), "") << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pagorin
