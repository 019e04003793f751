# Benchmarks: how fast the viewer reads its file next to the limit for its design.
#   pagorin_bench   bench/*.cpp; run by `make bench` together with
#                   bench/terminal_bench.py, which measures the real binary
# Built only with -DPAGORIN_BENCH=ON (make bench turns it on), so that no other build
# needs Google Benchmark.
option(PAGORIN_BENCH "Build the benchmarks (Google Benchmark)" OFF)

if(PAGORIN_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "The benchmarks need Google Benchmark: apt-get install libbenchmark-dev (make bench installs it)")
  endif()
  file(GLOB PAGORIN_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(PAGORIN_BENCH_SOURCES)
    add_executable(pagorin_bench ${PAGORIN_BENCH_SOURCES})
    target_link_libraries(pagorin_bench PRIVATE pagorin_scripted benchmark::benchmark)
    # The figures are only worth something from an optimised build without sanitizers:
    # the bench prints what it was built as.
    target_compile_definitions(pagorin_bench PRIVATE
      PAGORIN_BUILD_TYPE="${CMAKE_BUILD_TYPE}$<$<BOOL:${PAGORIN_SANITIZE}>:, sanitized>")
  endif()
endif()
