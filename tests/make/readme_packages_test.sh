#!/bin/sh
# The README's one `apt-get install` line names exactly the packages that the make
# targets set up for themselves (mk/setup.sh), so installing by hand gets the same, and
# leaves out the recommended packages as the set-up does.
#   sh readme_packages_test.sh SOURCE_DIR
set -eu
source=$1
line='apt-get install --no-install-recommends '
readme=$(grep -E "^$line" "$source/README.md" | head -1 | sed "s/^$line//")
[ -n "$readme" ] || { echo "README.md has no '$line...' line"; exit 1; }
setup=$(cd "$source" && sh mk/setup.sh --list run test bench fuzz package format)
sorted() { printf '%s\n' $1 | sort; }
if [ "$(sorted "$readme")" != "$(sorted "$setup")" ]; then
  echo "README.md:   $readme"
  echo "mk/setup.sh: $setup"
  exit 1
fi
