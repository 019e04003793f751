// The files the benchmarks read, made fresh for each run in a temporary folder.
//
// Every fixture is written in large chunks, so even the 256 MiB one takes a fraction of
// a second, and the folder is removed with the FixtureFolder that made it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace pagorin::bench {

// A line of `line_length` bytes that starts with its own line number in decimal,
// as many digits as fit up to kNumberDigits, so a screen shows which line it is.
constexpr std::size_t kNumberDigits = 8;
std::string numbered_line(int number, std::size_t line_length);

class FixtureFolder {
 public:
  FixtureFolder();
  ~FixtureFolder();
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // `line_count` numbered lines of `line_length` bytes, each followed by 13 10.
  // Returns the file's path.
  std::string write_lines(const std::string& name, int line_count, std::size_t line_length) const;

  // One line of `size` bytes: printable text broken by bytes 10 every 80 bytes, as a
  // file with line feeds only would be, and no byte 13 or 26 anywhere.
  std::string write_one_line(const std::string& name, std::size_t size) const;

 private:
  std::filesystem::path path_;
};

}  // namespace pagorin::bench
