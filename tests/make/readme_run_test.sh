#!/bin/sh
# Every `make run ARGS='...'` form that README.md shows, run as written: the viewer gets
# the command text with its blanks and backslashes exactly as the README shows them.
# The real make runs the real Makefile; only the viewer is a stand-in that writes down
# its arguments, and nothing is built.
#   sh readme_run_test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

grep -o "make run ARGS='[^']*'" "$source/README.md" > "$work/forms" || true
[ -s "$work/forms" ] || { echo "README.md shows no make run ARGS='...' form"; exit 1; }
grep -q '\\' "$work/forms" || { echo "no form in README.md has a backslash path"; exit 1; }

cat > "$work/viewer" <<'END'
#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done > "$PAGORIN_ARGS_OUT"
END
mkdir "$work/bin"
real_make=$(command -v make)
cat > "$work/bin/make" <<END
#!/bin/sh
exec "$real_make" -s -o viewer PAGORIN="$work/viewer" "\$@"
END
chmod +x "$work/viewer" "$work/bin/make"

status=0
while IFS= read -r form; do
  expected=${form#"make run ARGS='"}
  expected=${expected%"'"}
  : > "$work/args"
  (cd "$source" && PATH="$work/bin:$PATH" PAGORIN_ARGS_OUT="$work/args" sh -c "$form") ||
    { printf 'failed: %s\n' "$form"; status=1; continue; }
  printf '%s\n' "$expected" > "$work/expected"
  if ! cmp -s "$work/expected" "$work/args"; then
    printf '%s\n  the viewer got:\n' "$form"
    sed 's/^/    /' "$work/args"
    printf '  instead of one argument: %s\n' "$expected"
    status=1
  fi
done < "$work/forms"
exit $status
