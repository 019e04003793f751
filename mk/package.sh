#!/bin/sh
# Builds the Debian source package and the binary packages from it, as a distribution
# does: a copy of the source tree (without build folders, npm packages or VCS data) in
# DIR/pagorin-VERSION, then dpkg-buildpackage there, which leaves the .dsc, the source
# tarball, the .debs (pagorin and pagorin-dbgsym), .buildinfo and .changes in DIR.
#
#   sh mk/package.sh DIR JOBS [dpkg-buildpackage options...]
#
# The build runs the tests that need no network (debian/rules); DEB_BUILD_OPTIONS is
# passed through (nocheck, nostrip). JOBS becomes parallel=JOBS.
set -eu
dir=$1
jobs=$2
shift 2
version=$(dpkg-parsechangelog -S Version)
tree=$dir/pagorin-$version
rm -rf "$dir"
mkdir -p "$tree"
tar -cf - --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' \
  --exclude=node_modules --exclude=__pycache__ --exclude=./debian/.debhelper \
  --exclude=./debian/pagorin --exclude=./debian/pagorin-dbgsym --exclude=./debian/tmp \
  --exclude=./debian/files --exclude='./debian/*.substvars' \
  --exclude=./debian/debhelper-build-stamp . | tar -xf - -C "$tree"
cd "$tree"
dpkg-buildpackage -us -uc -J"$jobs" "$@"
