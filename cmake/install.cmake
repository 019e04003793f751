# Installation and the Debian package.
#
# What is installed is the program, stripped, its manual page, and its copyright and
# changelog, nothing else: at run time the viewer needs only terminfo's library.
#   cmake --install BUILD --prefix DIR   DIR/bin/pagorin, DIR/share/man/man1/pagorin.1,
#                                         DIR/share/doc/pagorin/{copyright,changelog.gz}
#   cpack -G DEB (in BUILD)               pagorin_<version>_<arch>.deb, installing to /usr
# make install and make package do this from a Release build of their own.
include(GNUInstallDirs)

# Folders made on the way are rwxr-xr-x whatever the umask of the one who builds (002 for
# an ordinary user on Debian 13), as Debian's packages have them.
set(PAGORIN_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${PAGORIN_DIRECTORY_PERMISSIONS})

set(PAGORIN_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/pagorin.1)
set(PAGORIN_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# Every installation strips the program, with or without `cmake --install --strip`:
# the debug information stays in the build folder.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS pagorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PAGORIN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's changelogs are compressed, without a time stamp in the gzip header.
set(PAGORIN_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PAGORIN_CHANGELOG_GZ}
  COMMAND gzip -9nc ${PAGORIN_PACKAGING_DIR}/changelog > ${PAGORIN_CHANGELOG_GZ}
  DEPENDS ${PAGORIN_PACKAGING_DIR}/changelog
  VERBATIM)
add_custom_target(pagorin_changelog ALL DEPENDS ${PAGORIN_CHANGELOG_GZ})
add_dependencies(pagorin pagorin_changelog)
install(FILES ${PAGORIN_PACKAGING_DIR}/copyright ${PAGORIN_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Lintian's overrides mean something only in the package: a component of their own that
# a plain installation leaves out and the package asks for.
install(FILES ${PAGORIN_PACKAGING_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pagorin
        COMPONENT package EXCLUDE_FROM_ALL)

# The changelog's latest entry is the version being built.
file(STRINGS ${PAGORIN_PACKAGING_DIR}/changelog PAGORIN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PAGORIN_CHANGELOG_TOP MATCHES "^pagorin \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not start with version ${PROJECT_VERSION}")
endif()

# The manual page names the version in its title line; keep the two together.
file(STRINGS ${PAGORIN_MAN_PAGE} PAGORIN_MAN_TITLE REGEX "^\\.TH ")
if(NOT PAGORIN_MAN_TITLE MATCHES "\"pagorin ${PROJECT_VERSION}\"")
  message(WARNING "man/pagorin.1 does not name version ${PROJECT_VERSION} in its .TH line")
endif()

if(BUILD_TESTING)
  # The manual page renders without a warning from groff (and from mandoc's lint, where
  # mandoc is installed).
  pagorin_require_program(GROFF_PROGRAM groff groff-base)
  add_test(NAME man_page_groff
    COMMAND sh -c "warnings=$(\"$0\" -ww -z -man \"$1\" 2>&1) && test -z \"$warnings\" || { echo \"$warnings\"; exit 1; }"
            ${GROFF_PROGRAM} ${PAGORIN_MAN_PAGE})
  pagorin_require_program(MANDOC_PROGRAM mandoc mandoc)
  add_test(NAME man_page_mandoc
    COMMAND ${MANDOC_PROGRAM} -T lint -W warning ${PAGORIN_MAN_PAGE})
  set_tests_properties(man_page_groff man_page_mandoc PROPERTIES LABELS unit)

  # An installation holds the program, stripped, its manual page and its copyright where
  # a user looks for them, in folders that anyone may read also under a umask of 002,
  # and the installed program runs: without a terminal it says so and exits with 1. (The
  # sanitizer build is never installed.)
  if(NOT PAGORIN_SANITIZE)
    find_program(READELF_PROGRAM NAMES readelf ${CMAKE_READELF} REQUIRED)
    set(PAGORIN_INSTALL_CHECK ${CMAKE_CURRENT_BINARY_DIR}/install_check.sh)
    file(WRITE ${PAGORIN_INSTALL_CHECK}
"set -e
prefix=\"$1\"
rm -rf \"$prefix\"
umask 002
\"${CMAKE_COMMAND}\" --install \"${CMAKE_CURRENT_BINARY_DIR}\" --prefix \"$prefix\" >/dev/null
open=$(find \"$prefix\" -type d ! -perm 0755)
test -z \"$open\" || { echo 'folders that are not rwxr-xr-x:'; echo \"$open\"; exit 1; }
program=\"$prefix/${CMAKE_INSTALL_BINDIR}/pagorin\"
test -x \"$program\" || { echo 'no bin/pagorin'; exit 1; }
test -f \"$prefix/${CMAKE_INSTALL_MANDIR}/man1/pagorin.1\" || { echo 'no man1/pagorin.1'; exit 1; }
test -f \"$prefix/${CMAKE_INSTALL_DOCDIR}/copyright\" || { echo 'no doc/pagorin/copyright'; exit 1; }
gzip -t \"$prefix/${CMAKE_INSTALL_DOCDIR}/changelog.gz\" || { echo 'no doc/pagorin/changelog.gz'; exit 1; }
test ! -e \"$prefix/${CMAKE_INSTALL_DATADIR}/lintian\" || { echo 'lintian overrides outside the package'; exit 1; }
sections=$(\"${READELF_PROGRAM}\" -S -W \"$program\")
if echo \"$sections\" | grep -E '[.](symtab|debug_[a-z]+) ' >/dev/null; then
  echo 'bin/pagorin is not stripped:'; echo \"$sections\" | grep -E '[.](symtab|debug_[a-z]+) '; exit 1
fi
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
endif()

if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_GENERATOR DEB)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${PAGORIN_DIRECTORY_PERMISSIONS})
  set(CPACK_PACKAGE_NAME pagorin)
  set(CPACK_PACKAGE_VENDOR "OLM Viewer developers")
  set(CPACK_PACKAGE_CONTACT "OLM Viewer developers <olm-viewer@example.org>")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "full-screen viewer for text files on an 80x25 PC-style console")
  # The long description as the package shows it: lines of at most 72 characters.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "pagorin shows a plain text file in the terminal the way a PC text console"
    "of 80 columns by 25 rows shows it: sixteen colours, the glyphs of code"
    "page 437, a top bar with the title and the position, and a box of keys"
    "on F1. PC-style options (/F /B /T /O /NS) set the colours, the title and"
    "the file. Lines end at carriage returns, as in files written on a PC.")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_CURRENT_BINARY_DIR};pagorin;Unspecified;/"
    "${CMAKE_CURRENT_BINARY_DIR};pagorin;package;/")

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies (libc, libstdc++, libtinfo) come from dpkg-shlibdeps, which reads
  # them off the binary: never written by hand.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  # Debian's manual pages are compressed; the package compresses its copy.
  set(PAGORIN_COMPRESS_MAN ${CMAKE_CURRENT_BINARY_DIR}/compress_man_page.cmake)
  file(WRITE ${PAGORIN_COMPRESS_MAN}
"file(GLOB_RECURSE pages \"\${CPACK_TEMPORARY_INSTALL_DIRECTORY}/pagorin.1\")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf \"\${page}\" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"could not compress \${page}\")
  endif()
endforeach()
")
  set(CPACK_PRE_BUILD_SCRIPTS ${PAGORIN_COMPRESS_MAN})

  set(CPACK_SOURCE_GENERATOR TGZ)
  set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
  include(CPack)
endif()
