# Fuzzing: the property checks and their slow references, and the libFuzzer targets.
#
# The checks (fuzz/checks, fuzz/reference) are an ordinary library in every build: the
# unit tests replay the inputs that once broke a property through them. The libFuzzer
# targets need clang and are built only with -DPAGORIN_FUZZ=ON (make fuzz does that in
# a build directory of its own), where the core is also compiled with the fuzzer's
# coverage and AddressSanitizer and UndefinedBehaviorSanitizer, every report fatal.
option(PAGORIN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(PAGORIN_FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)

add_library(pagorin_fuzz_checks STATIC
  ${PAGORIN_FUZZ_DIR}/checks/command_text_check.cpp
  ${PAGORIN_FUZZ_DIR}/checks/option_number_check.cpp
  ${PAGORIN_FUZZ_DIR}/checks/line_reader_check.cpp
  ${PAGORIN_FUZZ_DIR}/checks/console_write_check.cpp
  ${PAGORIN_FUZZ_DIR}/checks/key_decoder_check.cpp
  ${PAGORIN_FUZZ_DIR}/reference/command_line.cpp
  ${PAGORIN_FUZZ_DIR}/reference/console_model.cpp
  ${PAGORIN_FUZZ_DIR}/reference/line_cutter.cpp
  ${PAGORIN_FUZZ_DIR}/reference/number_reader.cpp
)
target_include_directories(pagorin_fuzz_checks PUBLIC ${PAGORIN_FUZZ_DIR})
target_link_libraries(pagorin_fuzz_checks PUBLIC pagorin_terminal pagorin_scripted)

if(TARGET pagorin_tests)
  target_link_libraries(pagorin_tests PRIVATE pagorin_fuzz_checks)
endif()

if(PAGORIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PAGORIN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(PAGORIN_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  foreach(library pagorin_core pagorin_terminal pagorin_scripted pagorin_fuzz_checks)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${PAGORIN_SANITIZERS})
  endforeach()
  # Everything that links the core links the sanitizers' run-time too.
  target_link_options(pagorin_core INTERFACE -fsanitize=address,undefined)

  # target name -> the check it runs
  set(PAGORIN_FUZZ_TARGETS
    fuzz_command_text=check_command_text
    fuzz_option_number=check_option_number
    fuzz_line_reader=check_line_reader
    fuzz_console_write=check_console_writes
    fuzz_key_decoder=check_key_decoder
  )
  foreach(entry ${PAGORIN_FUZZ_TARGETS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 check)
    add_executable(${name} ${PAGORIN_FUZZ_DIR}/fuzz_target.cpp)
    target_compile_definitions(${name} PRIVATE PAGORIN_FUZZ_CHECK=${check})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${PAGORIN_SANITIZERS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE pagorin_fuzz_checks)
  endforeach()
  add_custom_target(fuzz_targets DEPENDS fuzz_command_text fuzz_option_number
                                         fuzz_line_reader fuzz_console_write
                                         fuzz_key_decoder)
endif()
