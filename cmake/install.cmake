# Installation.
#
# What is installed is the program, its manual page and its copyright, nothing else: at
# run time the viewer needs only terminfo's library.
#   cmake --install BUILD --prefix DIR [--strip]
#       DIR/bin/pagorin, DIR/share/man/man1/pagorin.1, DIR/share/doc/pagorin/copyright
# The program is stripped only when asked (--strip, as make install does): a package
# build strips it itself (dh_strip), into a package of its debug symbols, or not at all
# when told not to (DEB_BUILD_OPTIONS=nostrip). The Debian package is built from debian/
# (make package).
include(GNUInstallDirs)

# Folders made on the way are rwxr-xr-x whatever the umask of the one who builds (002 for
# an ordinary user on Debian 13), as Debian's packages have them.
set(PAGORIN_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${PAGORIN_DIRECTORY_PERMISSIONS})

set(PAGORIN_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/pagorin.1)
set(PAGORIN_DEBIAN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/debian)

install(TARGETS pagorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PAGORIN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright of every file, in Debian's machine-readable form, where a user looks for it.
install(FILES ${PAGORIN_DEBIAN_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog's latest entry is the version being built.
file(STRINGS ${PAGORIN_DEBIAN_DIR}/changelog PAGORIN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PAGORIN_CHANGELOG_TOP MATCHES "^pagorin \\(${PROJECT_VERSION}\\) ")
  message(WARNING "debian/changelog does not start with version ${PROJECT_VERSION}")
endif()

# The manual page names the version in its title line; keep the two together.
file(STRINGS ${PAGORIN_MAN_PAGE} PAGORIN_MAN_TITLE REGEX "^\\.TH ")
if(NOT PAGORIN_MAN_TITLE MATCHES "\"pagorin ${PROJECT_VERSION}\"")
  message(WARNING "man/pagorin.1 does not name version ${PROJECT_VERSION} in its .TH line")
endif()

if(BUILD_TESTING AND PAGORIN_MAN_READY)
  # The manual page renders without a warning from groff nor from mandoc's lint.
  add_test(NAME man_page_groff
    COMMAND sh -c "warnings=$(\"$0\" -ww -z -man \"$1\" 2>&1) && test -z \"$warnings\" || { echo \"$warnings\"; exit 1; }"
            ${GROFF_PROGRAM} ${PAGORIN_MAN_PAGE})
  add_test(NAME man_page_mandoc
    COMMAND ${MANDOC_PROGRAM} -T lint -W warning ${PAGORIN_MAN_PAGE})
  set_tests_properties(man_page_groff man_page_mandoc PROPERTIES LABELS unit)
endif()

if(BUILD_TESTING AND NOT PAGORIN_SANITIZE)
  # An installation holds the program, its manual page and its copyright where a user
  # looks for them, in folders that anyone may read also under a umask of 002, and the
  # installed program runs: without a terminal it says so and exits with 1. The program
  # keeps its symbols unless the installation strips them (--strip), which it then does
  # to the last one. (The sanitizer build is never installed.)
  find_program(READELF_PROGRAM NAMES readelf ${CMAKE_READELF} REQUIRED)
  set(PAGORIN_INSTALL_CHECK ${CMAKE_CURRENT_BINARY_DIR}/install_check.sh)
  file(WRITE ${PAGORIN_INSTALL_CHECK}
"set -e
prefix=\"$1\"
program=\"$prefix/${CMAKE_INSTALL_BINDIR}/pagorin\"
symbols() { \"${READELF_PROGRAM}\" -S -W \"$program\" | grep -E '[.](symtab|debug_[a-z]+) ' || true; }
install_to() {
  rm -rf \"$prefix\"
  (umask 002 && \"${CMAKE_COMMAND}\" --install \"${CMAKE_CURRENT_BINARY_DIR}\" --prefix \"$prefix\" \"$@\" >/dev/null)
}
install_to
test -n \"$(symbols)\" || { echo 'bin/pagorin was stripped by an installation without --strip'; exit 1; }
install_to --strip
open=$(find \"$prefix\" -type d ! -perm 0755)
test -z \"$open\" || { echo 'folders that are not rwxr-xr-x:'; echo \"$open\"; exit 1; }
test -x \"$program\" || { echo 'no bin/pagorin'; exit 1; }
test -f \"$prefix/${CMAKE_INSTALL_MANDIR}/man1/pagorin.1\" || { echo 'no man1/pagorin.1'; exit 1; }
test -f \"$prefix/${CMAKE_INSTALL_DOCDIR}/copyright\" || { echo 'no doc/pagorin/copyright'; exit 1; }
left=$(symbols)
test -z \"$left\" || { echo 'bin/pagorin is not stripped by --strip:'; echo \"$left\"; exit 1; }
status=0
\"$program\" </dev/null >/dev/null 2>\"$prefix/stderr\" || status=$?
test \"$status\" -eq 1 || { echo \"pagorin without a terminal exited with $status\"; exit 1; }
test \"$(wc -l <\"$prefix/stderr\")\" -eq 1 || { cat \"$prefix/stderr\"; exit 1; }
rm -rf \"$prefix\"
")
  add_test(NAME install_layout
    COMMAND sh ${PAGORIN_INSTALL_CHECK} ${CMAKE_CURRENT_BINARY_DIR}/install-test)
  set_tests_properties(install_layout PROPERTIES LABELS unit)
endif()
