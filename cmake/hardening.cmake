# The distribution's hardening, in every optimised build: those are the builds that are
# run, installed and packaged. The flags are what dpkg-buildflags gives with every
# hardening feature on (fortified functions, stack protector, relro and immediate
# binding; PIE is the compiler's default on Debian and is asked for here as well), minus
# its optimisation and debug flags, which stay the build type's. Without dpkg-buildflags
# the same set is used as Debian 12 gives it. The sanitizer and fuzzing builds are left
# alone: they are never installed, and fortification would hide faults from them.
option(PAGORIN_HARDEN "Build with the distribution's hardening flags" ON)

set(PAGORIN_HARDEN_COMPILE "")
set(PAGORIN_HARDEN_LINK "")
if(PAGORIN_HARDEN AND NOT PAGORIN_SANITIZE AND NOT PAGORIN_FUZZ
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
