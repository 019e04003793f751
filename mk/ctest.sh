#!/bin/sh
# Runs ctest in a build folder, then names every case a test skipped and why, so that a
# check which cannot hold here (one that needs a user other than root, say) is seen to
# have been left out rather than passing unseen.
#
#   sh mk/ctest.sh DIR [ctest options...]
set -u
dir=$1
shift
status=0
(cd "$dir" && ctest "$@") || status=$?
log=$dir/Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { test = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", test) }
    / \.\.\. skipped / {
      case_name = ""
      if (match($0, /\) \[.*\] \.\.\. skipped /)) case_name = " " substr($0, RSTART + 2, RLENGTH - 15)
      reason = $0; sub(/.* \.\.\. skipped /, "", reason)
      print "SKIPPED: " test case_name ": " reason
    }
  ' "$log"
fi
exit $status
