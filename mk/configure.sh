#!/bin/sh
# Configures a build folder with CMake, every time: a configure of a folder that is up to
# date changes nothing and rebuilds nothing, and one that runs again picks up what the
# machine has gained since (the hardening flags of dpkg-buildflags, say).
#
#   sh mk/configure.sh DIR -DNAME=VALUE ...
#
# A configure that fails takes its cache with it, so the next try starts afresh instead
# of building from a half-made folder.
set -eu
dir=$1
shift
cmake -S . -B "$dir" "$@" || { rm -f "$dir/CMakeCache.txt"; exit 1; }
