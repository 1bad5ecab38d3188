#!/usr/bin/env bash
# Runs in the emulated machine: the unit tests by ctest, while a small program
# holds the Wine desktop open (tests/e2e/desktop_holder.cpp). Without it the
# first test to open a window starts the desktop's process, which outlives
# that test and keeps its output open, and ctest would wait for that output.
# Usage: unit-tests.sh WINE_RUN PREFIX HOLDER TEST_DIR [CTEST ARGUMENTS...]
set -u
wine_run=$1 prefix=$2 holder=$3 dir=$4
shift 4
ready=$(mktemp)
"$wine_run" "$prefix" "$holder" >"$ready" 2>/dev/null </dev/null &
holder_pid=$!
for _ in $(seq 1200); do
  grep -q ready "$ready" && break
  kill -0 "$holder_pid" 2>/dev/null || { echo "the Wine desktop could not be held open" >&2; break; }
  sleep 0.1
done
ctest --test-dir "$dir" -L in-guest --output-on-failure "$@"
status=$?
kill "$holder_pid" 2>/dev/null
exit $status
