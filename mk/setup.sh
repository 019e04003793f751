#!/bin/sh
# The set-up of a fresh machine, as each make target needs it: the Debian packages it
# uses and, for the tests, the emulator test's npm packages.
#
#   sh mk/setup.sh run|test|bench|fuzz|package|format ...
#
# When packages are missing it installs them with apt-get if it runs as root (a fresh
# container or VM, CI); otherwise it stops with one line that names the command to run
# as root. It never asks for a password. Inside a package build (dpkg-buildpackage, as
# pbuilder runs it as root) it installs nothing, npm's packages neither: what the build
# needs is its Build-Depends, and it stops with the line that names what is missing. `sh mk/setup.sh --list test` prints the
# packages only. PAGORIN_GOAL, when set, is the make goal its messages name.
set -eu

packages_for() {
  case "$1" in
    # What the viewer alone needs.
    run) echo "g++ cmake make libncurses-dev" ;;
    # The unit tests, the tmux end-to-end tests (pgrep is procps's; strace watches the
    # files a start touches), the manual page checks and the emulator test
    # (xterm-16color and others are in ncurses-term); the tests under a locale with a
    # decimal comma build de_DE from the locales package.
    test) echo "g++ cmake make libncurses-dev libgtest-dev python3 tmux procps strace groff-base mandoc nodejs npm ncurses-term locales" ;;
    bench) echo "g++ cmake make libncurses-dev libbenchmark-dev python3 less strace valgrind" ;;
    # libclang-rt-dev is the fuzzer runtime of Debian's default clang; next to a clang
    # installed before, the runtime of that clang's version is installed instead.
    fuzz) echo "clang libclang-rt-dev cmake make libncurses-dev" ;;
    # The tools of dpkg-buildpackage and lintian; the package's own Build-Depends are
    # installed from debian/control after them (apt-get build-dep ./).
    package) echo "build-essential dpkg-dev debhelper lintian" ;;
    format) echo "clang-format" ;;
    *) echo "mk/setup.sh: no set-up for '$1'" >&2; exit 2 ;;
  esac
}

have() { command -v "$1" >/dev/null 2>&1; }

# The major version of the clang++ on the path, or nothing.
clang_major() {
  clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1
}

# Whether clang++ links a libFuzzer target: the fuzzer runtime of its own version is there.
fuzzer_links() {
  have clang++ || return 1
  work=$(mktemp -d) || return 1
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    > "$work/target.cpp"
  clang++ -fsanitize=fuzzer "$work/target.cpp" -o "$work/target" >/dev/null 2>&1
  status=$?
  rm -rf "$work"
  return $status
}

node_is_recent() {
  have node && node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)'
}

# Programs are looked for by their command, so one installed some other way counts;
# libraries by their Debian package.
present() {
  case "$1" in
    g++|cmake|make|python3|tmux|clang-format|lintian|npm|less|strace|valgrind) have "$1" ;;
    clang) have clang++ ;;
    libclang-rt-dev) fuzzer_links ;;
    procps) have pgrep ;;
    groff-base) have groff ;;
    mandoc) have mandoc ;;
    dpkg-dev) have dpkg-buildpackage && have dpkg-buildflags ;;
    nodejs) node_is_recent ;;
    locales) [ -f /usr/share/i18n/locales/de_DE ] ;;
    *) [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ] ;;
  esac
}

list_only=no
if [ "${1:-}" = --list ]; then list_only=yes; shift; fi

wanted=""
for target in "$@"; do
  for p in $(packages_for "$target"); do
    case " $wanted " in *" $p "*) ;; *) wanted="$wanted $p" ;; esac
  done
done
wanted=${wanted# }

if [ "$list_only" = yes ]; then echo "$wanted"; exit 0; fi

goal="make ${PAGORIN_GOAL:-$*}"

missing=""
if have dpkg-query; then
  for p in $wanted; do
    present "$p" && continue
    # The runtime that matches a clang already there, which may not be the default one.
    if [ "$p" = libclang-rt-dev ] && [ -n "$(clang_major)" ]; then p=libclang-rt-$(clang_major)-dev; fi
    missing="$missing $p"
  done
  missing=${missing# }
else
  echo "mk/setup.sh: not a Debian system, so nothing is checked; $goal needs: $wanted" >&2
fi

# dpkg-buildpackage and debhelper export these to the package's rules.
in_package_build() { [ -n "${PAGORIN_PACKAGE_BUILD:-}${DEB_RULES_REQUIRES_ROOT:-}" ]; }

if [ -n "$missing" ]; then
  if in_package_build; then
    echo "$goal, inside a package build, installs nothing; these are missing from its Build-Depends: $missing" >&2
    exit 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "$goal needs Debian packages that are missing; install them as root (for example with sudo): apt-get install --no-install-recommends $missing" >&2
    exit 1
  fi
  echo "$goal: installing with apt-get: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
  for p in $missing; do
    present "$p" || { echo "mk/setup.sh: $p is still missing after apt-get install $p" >&2; exit 1; }
  done
fi

# The package's Build-Depends, as debian/control names them, once dpkg-dev is there.
case " $* " in
  *" package "*)
    if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
      if in_package_build || [ "$(id -u)" -ne 0 ]; then
        echo "$goal needs the package's build dependencies; install them as root (for example with sudo): apt-get build-dep ./" >&2
        exit 1
      fi
      echo "$goal: installing the build dependencies with apt-get build-dep ./"
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq
      apt-get build-dep -y -qq --no-install-recommends ./ >/dev/null
      dpkg-checkbuilddeps
    fi
    ;;
esac

# The emulator test's npm packages, exactly as the lock file has them; again only when
# the lock file is newer than what was installed.
case " $* " in
  *" test "*)
    in_package_build && exit 0
    lock=tests/terminals/package-lock.json
    modules=tests/terminals/node_modules
    if [ -f "$lock" ] && { [ ! -d "$modules" ] || [ "$lock" -nt "$modules" ]; }; then
      echo "$goal: npm ci in tests/terminals"
      npm ci --prefix tests/terminals --no-audit --no-fund --loglevel=error >/dev/null
      touch "$modules"
    fi
    ;;
esac
