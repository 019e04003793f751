# The compiler's and the linker's flags are whoever builds chooses. A build given flags
# (CXXFLAGS, CPPFLAGS or LDFLAGS in the environment at the first configure, or
# CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS on the command line) takes exactly those:
# a package build passes the ones dpkg-buildflags gives for the packager's options, and
# nothing is added to them here. CMake itself reads CXXFLAGS and LDFLAGS but not
# CPPFLAGS; those are added to the compile options, unless they are already in
# CMAKE_CXX_FLAGS, where debhelper puts them.
#
# A build given no flags gets the distribution's hardening in every optimised build:
# those are the builds that are run and installed. The flags are what dpkg-buildflags
# gives with every hardening feature on (fortified functions, stack protector, relro and
# immediate binding; PIE is the compiler's default on Debian and is asked for here as
# well), minus its optimisation and debug flags, which stay the build type's. Without
# dpkg-buildflags the same set is used as Debian 12 gives it. The sanitizer and fuzzing
# builds are left alone: they are never installed, and fortification would hide faults
# from them.
option(PAGORIN_HARDEN "Build with the distribution's hardening flags when no flags are given" ON)
set(PAGORIN_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "The preprocessor's flags (CPPFLAGS at the first configure)")

string(STRIP "${PAGORIN_CPPFLAGS}" PAGORIN_GIVEN_CPPFLAGS)
if(PAGORIN_GIVEN_CPPFLAGS)
  string(FIND " ${CMAKE_CXX_FLAGS} " " ${PAGORIN_GIVEN_CPPFLAGS} " at)
  if(at EQUAL -1)
    separate_arguments(flags UNIX_COMMAND "${PAGORIN_GIVEN_CPPFLAGS}")
    add_compile_options(${flags})
  endif()
endif()
string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ${PAGORIN_GIVEN_CPPFLAGS}" given)

set(PAGORIN_HARDEN_COMPILE "")
set(PAGORIN_HARDEN_LINK "")
if(given)
  message(STATUS "Flags: the ones given, as they are (CXXFLAGS, CPPFLAGS, LDFLAGS)")
elseif(PAGORIN_HARDEN AND NOT PAGORIN_SANITIZE AND NOT PAGORIN_FUZZ
       AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag IN LISTS flags)
        if(flag MATCHES "^-Wl,")
          list(APPEND PAGORIN_HARDEN_LINK ${flag})
        elseif(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security|-Wdate-time)")
          list(APPEND PAGORIN_HARDEN_COMPILE ${flag})
        endif()
      endforeach()
    endforeach()
  else()
    set(PAGORIN_HARDEN_COMPILE -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                               -Wformat -Werror=format-security)
    set(PAGORIN_HARDEN_LINK -Wl,-z,relro -Wl,-z,now)
  endif()
  add_compile_options(${PAGORIN_HARDEN_COMPILE})
  add_link_options(${PAGORIN_HARDEN_LINK})
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  string(JOIN " " flags ${PAGORIN_HARDEN_COMPILE} ${PAGORIN_HARDEN_LINK} -fPIE -pie)
  message(STATUS "Hardening: ${flags}")
endif()
