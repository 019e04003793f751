# The end-to-end tests: the real binary of this build in tmux. Each test method is a
# ctest entry of its own, named e2e.<class>.<method> and labelled e2e, so `ctest -j`
# runs them side by side (each starts its own tmux servers) and `ctest -L unit` leaves
# them out. The list is read from the test files at configure time, and a change to one
# of them configures again.
set(PAGORIN_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e)
file(GLOB PAGORIN_E2E_FILES CONFIGURE_DEPENDS ${PAGORIN_E2E_DIR}/*.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAGORIN_E2E_FILES})

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1
          ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/list_e2e_tests.py
          ${PAGORIN_E2E_DIR}
  OUTPUT_VARIABLE PAGORIN_E2E_TESTS
  RESULT_VARIABLE failed
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT PAGORIN_E2E_TESTS)
  message(FATAL_ERROR "Could not list the end-to-end tests in ${PAGORIN_E2E_DIR}")
endif()
# The opening states rendered by xterm.js belong to the terminal emulator tests: without
# them (no Node.js or npm packages, or PAGORIN_TERMINAL_TESTS off) they are left out with
# the rest of that level.
if(NOT PAGORIN_TERMINALS_READY)
  list(FILTER PAGORIN_E2E_TESTS EXCLUDE REGEX "\\.test_xterm_js_")
endif()

# console_cells (cmake/tools.cmake) is the model's side where a test compares every cell.
set(PAGORIN_E2E_ENVIRONMENT
  PAGORIN_BINARY=$<TARGET_FILE:pagorin>
  PAGORIN_CONSOLE_CELLS=$<TARGET_FILE:console_cells>
  PYTHONDONTWRITEBYTECODE=1)
if(PAGORIN_SANITIZE)
  # A sanitizer's report goes to a file, not over the screen the test reads, and ends
  # the run with a status no test expects; the last entry fails when any report was
  # written.
  set(PAGORIN_SANITIZER_LOGS ${CMAKE_CURRENT_BINARY_DIR}/sanitizer-logs)
  list(APPEND PAGORIN_E2E_ENVIRONMENT
    "ASAN_OPTIONS=log_path=${PAGORIN_SANITIZER_LOGS}/asan:exitcode=86"
    "UBSAN_OPTIONS=log_path=${PAGORIN_SANITIZER_LOGS}/ubsan:exitcode=86:print_stacktrace=1")
  add_test(NAME e2e.sanitizer_logs.clear
    COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\"" ${PAGORIN_SANITIZER_LOGS})
  add_test(NAME e2e.sanitizer_logs.none
    COMMAND sh -c "! ls \"$0\"/* 2>/dev/null || { cat \"$0\"/*; exit 1; }"
            ${PAGORIN_SANITIZER_LOGS})
  set_tests_properties(e2e.sanitizer_logs.clear PROPERTIES
    FIXTURES_SETUP pagorin_sanitizer_logs LABELS e2e)
  set_tests_properties(e2e.sanitizer_logs.none PROPERTIES
    FIXTURES_CLEANUP pagorin_sanitizer_logs LABELS e2e)
endif()

# The last entry fails, naming them, when the tests left anything running (a viewer, a
# tmux server), and ends it; every test that starts the binary requires it.
add_test(NAME e2e.leftovers.none
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/leftover_processes.py
          $<TARGET_FILE:pagorin>)
set_tests_properties(e2e.leftovers.none PROPERTIES
  FIXTURES_CLEANUP pagorin_leftovers LABELS e2e ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
set(PAGORIN_E2E_FIXTURES pagorin_leftovers)
if(PAGORIN_SANITIZE)
  list(APPEND PAGORIN_E2E_FIXTURES pagorin_sanitizer_logs)
endif()

foreach(id IN LISTS PAGORIN_E2E_TESTS)
  # id: module.Class.method; each is labelled with its module as well (ctest -L stress_test)
  string(REGEX MATCH "[^.]+\\.[^.]+$" name "${id}")
  string(REGEX MATCH "^[^.]+" module "${id}")
  add_test(NAME e2e.${name}
    COMMAND ${Python3_EXECUTABLE} -m unittest -v ${id}
    WORKING_DIRECTORY ${PAGORIN_E2E_DIR})
  set_tests_properties(e2e.${name} PROPERTIES
    ENVIRONMENT "${PAGORIN_E2E_ENVIRONMENT}"
    LABELS "e2e;${module}"
    TIMEOUT 300
    FIXTURES_REQUIRED "${PAGORIN_E2E_FIXTURES}")
endforeach()
