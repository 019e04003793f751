# What a test build cannot do without. Each missing part stops the configure with one
# line that names its Debian package; `make test` installs them all beforehand
# (mk/setup.sh), so these lines are met only by a build made by hand.

# pagorin_require_package(NAME DEBIAN_PACKAGE [find_package arguments...])
macro(pagorin_require_package name package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "The tests need ${name}: apt-get install ${package} (make test installs it)")
  endif()
endmacro()

# pagorin_require_program(VARIABLE PROGRAM DEBIAN_PACKAGE)
macro(pagorin_require_program variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR "The tests need ${program}: apt-get install ${package} (make test installs it)")
  endif()
endmacro()
