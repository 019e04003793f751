#!/bin/sh
# Configures a build folder with CMake unless it already holds every option given.
#
#   sh mk/configure.sh DIR -DNAME=VALUE ...
#
# A configure that fails takes its cache with it, so the next try starts afresh instead
# of building from a half-made folder.
set -eu
dir=$1
shift

configured() {
  [ -f "$dir/CMakeCache.txt" ] && [ -f "$dir/Makefile" ] || return 1
  for option in "$@"; do
    setting=${option#-D}
    name=${setting%%=*}
    value=${setting#*=}
    awk -v name="$name" -v value="$value" '
      { key = $0; sub(/=.*/, "", key); sub(/:.*/, "", key)
        if (key == name && substr($0, index($0, "=") + 1) == value) found = 1 }
      END { exit !found }' "$dir/CMakeCache.txt" || return 1
  done
}

configured "$@" && exit 0
cmake -S . -B "$dir" "$@" || { rm -f "$dir/CMakeCache.txt"; exit 1; }
