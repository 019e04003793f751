// How fast the viewer reads its file, next to the limit for a design that rereads the
// file on every vertical key.
//
// Each figure is measured twice in the same run: the viewer's own code, and the
// baseline (read() and memchr, no line logic) over the same bytes. The repetitions of
// all of them are interleaved at random, and the table at the end gives the medians and
// their ratio. Any Google Benchmark flag given on the command line overrides the
// defaults below.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "baseline.h"
#include "document/line_reader.h"
#include "document/page_loading.h"
#include "fixtures.h"
#include "model/page_window.h"
#include "model/viewer_state.h"
#include "screen/console_device.h"
#include "screen/text_screen.h"
#include "viewer/command_text.h"
#include "viewer/run_viewer.h"

namespace pagorin::bench {
namespace {

constexpr int kLineCount = kMaxLineCount;         // 32,767 lines
constexpr std::size_t kLongLineLength = 299;      // plus 13 10: about 10 MB
constexpr std::size_t kShortLineLength = 8;       // plus 13 10: 320 KiB
constexpr std::size_t kOneLineSize = 256u << 20;  // 256 MiB without a byte 13
constexpr int kLastTopLine = kLineCount - kPageSlots + 1;
// PgUp on the last page moves the top line one page up.
constexpr int kTopAfterPgUp = kLastTopLine - kPageSlots;
// A folder as large as a download folder can get, and the small file viewed in it.
constexpr int kFolderEntries = 50000;
constexpr int kFolderFileLines = 100;
constexpr std::size_t kFolderFileWidth = 40;

const char* const kDefaultFlags[] = {
    "--benchmark_repetitions=9",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
    "--benchmark_min_time=0.1",
};

struct Fixtures {
  FixtureFolder folder;
  std::string wide_lines;     // 32,767 lines of 299 bytes
  std::string short_lines;    // 32,767 lines of 8 bytes
  std::string one_line;       // 256 MiB, a single line
  std::string empty_lines;    // 32,767 empty lines: cheap to page through
  std::string in_big_folder;  // 100 lines, next to 50,000 other files
};

Fixtures* fixtures = nullptr;

struct Figure {
  const char* name;
  const char* work;
  double goal;
};

const Figure kFigures[] = {
    {"count", "count_lines, 32,767 lines of 299 bytes", 1.2},
    {"last page", "load_page at line_count - 23, same file", 1.2},
    {"key press", "PgUp at the end of that file, in-process", 1.3},
    {"long line", "count_lines, 256 MiB, no byte 13", 1.2},
    {"short lines", "load_page at the end, 32,767 lines of 8 bytes", 1.5},
    {"big folder", "Down in a folder of 50,000 files", 3.0},
};

std::string ours(const Figure& f) { return std::string(f.name) + "/ours"; }
std::string baseline(const Figure& f) { return std::string(f.name) + "/baseline"; }

// Stops the benchmark when the code under test gives a wrong answer: a fast wrong
// reader must not look like a good result.
bool expect(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

void bench_count(benchmark::State& state, const std::string* path, int expected) {
  LineReader reader;
  expect(state, count_lines(*path, reader) == expected, "count_lines gave a wrong count");
  for (auto _ : state) benchmark::DoNotOptimize(count_lines(*path, reader));
}

void bench_load_page(benchmark::State& state, const std::string* path, std::size_t width) {
  LineReader reader;
  PageWindow window;
  ViewerState view;
  view.file_name = *path;
  view.line_count = kLineCount;
  view.page_rows = kPageSlots;
  view.top_line = kLastTopLine;
  load_page(view, window, reader);
  const std::string first = numbered_line(kLastTopLine, width);
  const std::string last = numbered_line(kLineCount, width);
  if (!expect(state,
              window.slot_text(1).substr(0, width) == first &&
                  window.slot_text(kPageSlots).substr(0, width) == last,
              "load_page filled the wrong lines"))
    return;
  for (auto _ : state) {
    load_page(view, window, reader);
    benchmark::DoNotOptimize(window.slot_text(1).data());
  }
}

// Down from line 1 of a small file whose folder holds 50,000 other files: the name as a
// user types it, in capitals, found again on every key.
void bench_down_in_big_folder(benchmark::State& state) {
  LineReader reader;
  PageWindow window;
  ViewerState view;
  view.file_name = "BIG\\VIEW.TXT";
  view.line_count = kFolderFileLines;
  view.page_rows = kPageSlots;
  view.top_line = 2;
  load_page(view, window, reader);
  if (!expect(state,
              window.slot_text(1).substr(0, kFolderFileWidth) == numbered_line(2, kFolderFileWidth),
              "load_page filled the wrong lines"))
    return;
  for (auto _ : state) {
    load_page(view, window, reader);
    benchmark::DoNotOptimize(window.slot_text(1).data());
  }
}

void bench_baseline(benchmark::State& state, const std::string* path, std::size_t wanted,
                    std::size_t expected) {
  BaselineScanner scanner;
  expect(state, scanner.count_carriage_returns(*path, wanted) == expected,
         "the baseline found a wrong number of bytes 13");
  for (auto _ : state) benchmark::DoNotOptimize(scanner.count_carriage_returns(*path, wanted));
}

// A console for one whole in-process run of the viewer that times single key presses.
//
// The viewer starts on a file of 32,767 empty lines, so paging down to its end is
// cheap; once it is there, the file is replaced by the 10 MB one with as many lines
// (the viewer reopens its file on every key, so it reads the new one). Then the device
// presses PgUp, timed from the moment the key is handed over to the moment the viewer
// next waits for input (the key loop, load_page and the drawing of the frame), and PgDn
// to come back to the last page, untimed, until the benchmark has enough presses.
class KeyPressDevice : public ConsoleDevice, public PlainReport {
 public:
  KeyPressDevice(benchmark::State& state, std::string view_path, std::string swap_in)
      : state_(state), view_path_(std::move(view_path)), swap_in_(std::move(swap_in)) {}

  void show(const CellGrid& cells, int, int) override {
    frame_ = cells;
    if (phase_ != Phase::kPgUpPressed) return;
    // Text row 1 shows the top line, whose text starts with its number.
    const std::string expected = numbered_line(kTopAfterPgUp, kNumberDigits);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (cells[1][i].byte != static_cast<uint8_t>(expected[i])) wrong_page_ = true;
    }
  }
  void bell() override {}
  int take_input(std::deque<Key>&, std::size_t) override { return 0; }
  void between_steps(const FileProgress*) override {}
  void end() override {}
  PlainReport& plain_report() override { return *this; }
  void write_plain(std::string_view) override {}
  bool at_terminal() override { return false; }
  void wait_plain_key() override {}

  int wait_input(std::deque<Key>& keys, std::size_t) override {
    const auto now = Clock::now();
    switch (phase_) {
      case Phase::kStarted:
        for (int i = 0; i < kLineCount / kPageSlots + 1; ++i) keys.push_back(key::kPgDn);
        phase_ = Phase::kAtEndOfEmptyFile;
        return static_cast<int>(keys.size());
      case Phase::kAtEndOfEmptyFile:
        swap_file();
        break;
      case Phase::kPgUpPressed:
        state_.SetIterationTime(std::chrono::duration<double>(now - pressed_at_).count());
        if (wrong_page_) state_.SkipWithError("PgUp did not show the expected lines");
        keys.push_back(key::kPgDn);
        phase_ = Phase::kOnLastPage;
        return 1;
      case Phase::kOnLastPage:
        break;
      case Phase::kDone:
        throw std::logic_error("the viewer went on after Esc");
    }
    if (!state_.KeepRunning()) {
      keys.push_back(key::kEsc);
      phase_ = Phase::kDone;
      return 1;
    }
    keys.push_back(key::kPgUp);
    phase_ = Phase::kPgUpPressed;
    pressed_at_ = Clock::now();
    return 1;
  }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Phase { kStarted, kAtEndOfEmptyFile, kPgUpPressed, kOnLastPage, kDone };

  void swap_file() {
    const std::string next = view_path_ + ".next";
    std::filesystem::remove(next);
    std::filesystem::create_hard_link(swap_in_, next);
    std::filesystem::rename(next, view_path_);
  }

  benchmark::State& state_;
  std::string view_path_;
  std::string swap_in_;
  Phase phase_ = Phase::kStarted;
  Clock::time_point pressed_at_;
  bool wrong_page_ = false;
  CellGrid frame_{};
};

void bench_key_press(benchmark::State& state) {
  const std::filesystem::path view = fixtures->folder.path() / "view.txt";
  std::filesystem::remove(view);
  std::filesystem::create_hard_link(fixtures->empty_lines, view);
  KeyPressDevice device(state, view.string(), fixtures->wide_lines);
  TextScreen screen(device);
  // The name as a user types it: the command line reaches the viewer in capitals, and
  // the file is found without regard to case, in the current folder.
  const int status = run_viewer(CommandText("/OVIEW.TXT"), screen);
  if (status != 0) state.SkipWithError("the viewer ended with an error");
}

// The message of a run that failed, or null. Google Benchmark 1.8 replaced a run's
// error_occurred and error_message by skipped, which also tells a skip from a failure,
// and skip_message; Debian 12 has 1.7 and Debian 13 has 1.9.
template <typename BenchmarkRun>
const std::string* run_failure(const BenchmarkRun& run) {
  if constexpr (requires { run.skip_message; }) {
    using Skipped = decltype(run.skipped);
    return run.skipped == Skipped::SkippedWithError ? &run.skip_message : nullptr;
  } else {
    return run.error_occurred ? &run.error_message : nullptr;
  }
}

// Keeps the medians of every benchmark as they are reported, for the table at the end.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (const std::string* failure = run_failure(run)) failed_[run.run_name.str()] = *failure;
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      // Seconds per iteration, whatever unit the benchmark prints in.
      medians_[run.run_name.str()] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  // The name as the benchmark library reports it, with its "/real_time" or
  // "/manual_time" suffix.
  const double* median(const std::string& name) const {
    for (const auto& [reported, seconds] : medians_) {
      if (reported.rfind(name + "/", 0) == 0 || reported == name) return &seconds;
    }
    return nullptr;
  }

  bool any_failed() const { return !failed_.empty(); }
  const std::map<std::string, std::string>& failures() const { return failed_; }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::string> failed_;
};

std::string format_time(double seconds) {
  char text[32];
  if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

// Returns whether every figure met its goal.
bool print_table(const MedianCollector& results) {
  bool all_met = true;
  std::printf("\n%-12s %-48s %11s %11s %6s %7s\n", "figure", "work", "ours", "baseline", "ratio",
              "goal");
  for (const Figure& f : kFigures) {
    const double* mine = results.median(ours(f));
    const double* limit = results.median(baseline(f));
    if (mine == nullptr || limit == nullptr) {
      std::printf("%-12s %-48s %11s\n", f.name, f.work, "not measured");
      all_met = false;
      continue;
    }
    const double ratio = *mine / *limit;
    const bool met = ratio <= f.goal;
    all_met = all_met && met;
    std::printf("%-12s %-48s %11s %11s %6.2f <= %.1f %s\n", f.name, f.work,
                format_time(*mine).c_str(), format_time(*limit).c_str(), ratio, f.goal,
                met ? "met" : "MISSED");
  }
  std::printf(
      "(medians of the repetitions; baseline: read() into a %zu KiB buffer and\n"
      " memchr for bytes 13 and 26, over the same bytes, in the same run)\n",
      BaselineScanner::kBufferSize / 1024);
  return all_met;
}

void register_benchmarks(const Fixtures& fx) {
  const std::size_t all = static_cast<std::size_t>(-1);
  const std::size_t lines = kLineCount;
  auto real = [](benchmark::internal::Benchmark* b) {
    b->UseRealTime()->Unit(benchmark::kMillisecond);
  };
  const Figure& count = kFigures[0];
  const Figure& last_page = kFigures[1];
  const Figure& key_press = kFigures[2];
  const Figure& long_line = kFigures[3];
  const Figure& short_lines = kFigures[4];

  real(benchmark::RegisterBenchmark(ours(count).c_str(), bench_count, &fx.wide_lines, kLineCount));
  real(benchmark::RegisterBenchmark(baseline(count).c_str(), bench_baseline, &fx.wide_lines, all,
                                    lines));

  real(benchmark::RegisterBenchmark(ours(last_page).c_str(), bench_load_page, &fx.wide_lines,
                                    kLongLineLength));
  real(benchmark::RegisterBenchmark(baseline(last_page).c_str(), bench_baseline, &fx.wide_lines,
                                    all, lines));

  // PgUp from the last page reads every line above the new page's last one and that
  // line: all but the last page.
  benchmark::RegisterBenchmark(ours(key_press).c_str(), bench_key_press)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  const std::size_t read_by_pgup = kLineCount - kPageSlots;
  real(benchmark::RegisterBenchmark(baseline(key_press).c_str(), bench_baseline, &fx.wide_lines,
                                    read_by_pgup, read_by_pgup));

  real(benchmark::RegisterBenchmark(ours(long_line).c_str(), bench_count, &fx.one_line, 1));
  real(benchmark::RegisterBenchmark(baseline(long_line).c_str(), bench_baseline, &fx.one_line, all,
                                    std::size_t{0}));

  const Figure& big_folder = kFigures[5];
  real(benchmark::RegisterBenchmark(ours(big_folder).c_str(), bench_down_in_big_folder));
  // Down from line 1 reads lines 1 to 25.
  const std::size_t read_by_down = kPageSlots + 1;
  real(benchmark::RegisterBenchmark(baseline(big_folder).c_str(), bench_baseline, &fx.in_big_folder,
                                    read_by_down, read_by_down));

  real(benchmark::RegisterBenchmark(ours(short_lines).c_str(), bench_load_page, &fx.short_lines,
                                    kShortLineLength));
  real(benchmark::RegisterBenchmark(baseline(short_lines).c_str(), bench_baseline, &fx.short_lines,
                                    all, lines));
}

}  // namespace
}  // namespace pagorin::bench

int main(int argc, char** argv) {
  using namespace pagorin::bench;
  std::vector<char*> args{argv[0]};
  for (const char* flag : kDefaultFlags) args.push_back(const_cast<char*>(flag));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);  // later flags win
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) return 2;

#ifdef PAGORIN_BUILD_TYPE
  std::printf("pagorin_bench, built as %s\n", PAGORIN_BUILD_TYPE);
#endif
  const auto started = std::chrono::steady_clock::now();
  Fixtures fx;
  fx.wide_lines = fx.folder.write_lines("wide.txt", kLineCount, kLongLineLength);
  fx.short_lines = fx.folder.write_lines("short.txt", kLineCount, kShortLineLength);
  fx.empty_lines = fx.folder.write_lines("empty.txt", kLineCount, 0);
  fx.one_line = fx.folder.write_one_line("one_line.txt", kOneLineSize);
  std::filesystem::create_directory(fx.folder.path() / "big");
  for (int i = 0; i < kFolderEntries; ++i) {
    std::ofstream(fx.folder.path() / "big" / ("other" + std::to_string(i) + ".txt"));
  }
  fx.in_big_folder = fx.folder.write_lines("big/view.txt", kFolderFileLines, kFolderFileWidth);
  std::printf("fixtures in %s, made in %.2f s\n", fx.folder.path().c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  std::fflush(stdout);
  fixtures = &fx;
  // The key press and big folder benchmarks name their files as a user would, from the
  // current folder.
  std::filesystem::current_path(fx.folder.path());

  register_benchmarks(fx);
  MedianCollector results;
  benchmark::RunSpecifiedBenchmarks(&results);
  benchmark::Shutdown();
  const bool all_met = print_table(results);
  for (const auto& [name, message] : results.failures()) {
    std::printf("FAILED %s: %s\n", name.c_str(), message.c_str());
  }
  std::filesystem::current_path("/");
  // Missing a goal is reported, not an error; a wrong answer is.
  (void)all_met;
  return results.any_failed() ? 1 : 0;
}
