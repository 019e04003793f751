#!/bin/sh
# mk/setup.sh on a machine that lacks packages, with stand-ins for dpkg-query, id, apt-get
# and clang++ on a PATH that holds nothing else of use: the line it prints for a user
# who is not root, and what it asks apt-get for as root. The fuzzer runtime it names is
# the one of the clang that is there, or Debian's default when there is none.
#   sh setup_test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for tool in sh sed head mktemp rm cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat > "$work/bin/dpkg-query" <<'END'
#!/bin/sh
echo not-installed
END
cat > "$work/bin/id" <<'END'
#!/bin/sh
echo "$FAKE_UID"
END
cat > "$work/bin/apt-get" <<'END'
#!/bin/sh
echo "apt-get $*" >> "$FAKE_APT_LOG"
END
# A clang++ of the version FAKE_CLANG names, which links nothing: no fuzzer runtime.
cat > "$work/clang++" <<'END'
#!/bin/sh
[ "$1" = --version ] && echo "Debian clang version $FAKE_CLANG.0.6 (3+b1)" && exit 0
exit 1
END
chmod +x "$work/bin/dpkg-query" "$work/bin/id" "$work/bin/apt-get" "$work/clang++"

status=0
# clang version ("" for none) | uid | goal | sets | what it must print
while IFS='|' read -r clang uid goal sets want; do
  rm -f "$work/bin/clang++" "$work/apt.log"
  [ -z "$clang" ] || ln -s "$work/clang++" "$work/bin/clang++"
  got=$(cd "$source" && env -i PATH="$work/bin" FAKE_UID="$uid" FAKE_CLANG="$clang" \
          FAKE_APT_LOG="$work/apt.log" PAGORIN_GOAL="$goal" sh mk/setup.sh $sets 2>&1) || true
  [ ! -f "$work/apt.log" ] || got="$got
$(grep ' install ' "$work/apt.log")"
  case "$got" in
    *"$want"*) ;;
    *) printf 'clang %s, uid %s, sets %s:\n  want: %s\n  got:  %s\n' \
         "${clang:-none}" "$uid" "$sets" "$want" "$got"; status=1 ;;
  esac
done <<'CASES'
|1000|fuzz|fuzz|make fuzz needs Debian packages that are missing; install them as root (for example with sudo): apt-get install --no-install-recommends clang libclang-rt-dev cmake make libncurses-dev
17|1000|fuzz|fuzz|install them as root (for example with sudo): apt-get install --no-install-recommends libclang-rt-17-dev cmake make libncurses-dev
19|0|fuzz|fuzz|apt-get install -y -qq --no-install-recommends libclang-rt-19-dev cmake make libncurses-dev
|0|fuzz|fuzz|make fuzz: installing with apt-get: clang libclang-rt-dev cmake make libncurses-dev
|1000|format-check|format|make format-check needs Debian packages that are missing; install them as root (for example with sudo): apt-get install --no-install-recommends clang-format
|1000|run|run|apt-get install --no-install-recommends g++ cmake make libncurses-dev
CASES
exit $status
