#!/bin/sh
# The README's one `sudo apt-get install` line names exactly the packages that the make
# targets set up for themselves (mk/setup.sh), so installing by hand gets the same.
#   sh readme_packages_test.sh SOURCE_DIR
set -eu
source=$1
readme=$(grep -E '^sudo apt-get install ' "$source/README.md" | head -1 | sed 's/^sudo apt-get install //')
[ -n "$readme" ] || { echo "README.md has no 'sudo apt-get install' line"; exit 1; }
setup=$(cd "$source" && sh mk/setup.sh --list run test bench fuzz package format)
sorted() { printf '%s\n' $1 | sort; }
if [ "$(sorted "$readme")" != "$(sorted "$setup")" ]; then
  echo "README.md:   $readme"
  echo "mk/setup.sh: $setup"
  exit 1
fi
