// screen_picture: draws what the viewer's console shows as an SVG picture.
//
//   screen_picture [-C DIR] [-t TITLE] [-k KEYS]... COMMAND_LINE OUTPUT.svg
//   screen_picture [-C DIR] --gallery FOLDER
//
// The first form runs the viewer in-process with COMMAND_LINE (the text that would
// follow "pagorin" on a command line) in DIR, or in the current directory, and writes
// the console as it stands when the run ends or waits for more keys. Each -k gives one
// batch of keys, comma-separated names (Esc, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, F1, Enter, Space, Tab, Comma, or a single character): the first batch is typed
// ahead, each later one arrives when the viewer waits. The second form writes every
// picture of the gallery into FOLDER, with DIR the top of the source tree.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "screen_picture.h"

namespace {

namespace fs = std::filesystem;
using pagorin::KeyBatch;

constexpr int kUsageStatus = 2;

void usage() {
  std::fputs(
      "usage: screen_picture [-C DIR] [-t TITLE] [-k KEYS]... COMMAND_LINE OUTPUT.svg\n"
      "       screen_picture [-C DIR] --gallery FOLDER\n",
      stderr);
}

// One -k argument, key names joined by commas ("Down,F1"), as one batch of keys.
std::optional<KeyBatch> parse_batch(const std::string& key_names) {
  std::string unknown;
  auto batch = pagorin::pictures::key_batch_named(key_names, &unknown);
  if (!batch || batch->keys.empty()) {
    std::fprintf(stderr, "screen_picture: unknown key '%s'\n", unknown.c_str());
    return std::nullopt;
  }
  return batch;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the picture unless the file already holds it; says which.
bool write_picture(const fs::path& path, const std::string& svg) {
  if (fs::exists(path) && read_file(path) == svg) {
    std::printf("%s is up to date\n", path.string().c_str());
    return true;
  }
  std::ofstream out(path, std::ios::binary);
  out << svg;
  if (!out.flush()) {
    std::fprintf(stderr, "screen_picture: cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("wrote %s\n", path.string().c_str());
  return true;
}

int run(const std::vector<std::string>& args) {
  std::optional<fs::path> directory;
  std::optional<fs::path> gallery_folder;
  std::string title = "pagorin";
  std::vector<KeyBatch> script;
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "-C" && has_value) {
      directory = args[++i];
    } else if (a == "-t" && has_value) {
      title = args[++i];
    } else if (a == "-k" && has_value) {
      const auto batch = parse_batch(args[++i]);
      if (!batch) return kUsageStatus;
      script.push_back(*batch);
    } else if (a == "--gallery" && has_value) {
      gallery_folder = args[++i];
    } else if (a == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else {
      operands.push_back(a);
    }
  }

  if (gallery_folder) {
    if (!operands.empty() || !script.empty()) {
      usage();
      return kUsageStatus;
    }
    const fs::path folder = fs::absolute(*gallery_folder);
    fs::create_directories(folder);
    if (directory) fs::current_path(*directory);
    bool ok = true;
    for (const auto& picture : pagorin::pictures::gallery()) {
      ok = write_picture(folder / picture.file, pagorin::pictures::make_gallery_picture(picture)) &&
           ok;
    }
    return ok ? 0 : 1;
  }

  if (operands.size() != 2) {
    usage();
    return kUsageStatus;
  }
  const fs::path output = fs::absolute(operands[1]);
  if (directory) fs::current_path(*directory);
  const pagorin::CellGrid cells = pagorin::pictures::console_after(operands[0], std::move(script));
  return write_picture(output, pagorin::pictures::svg_picture(cells, title)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_picture: %s\n", e.what());
    return 1;
  }
}
