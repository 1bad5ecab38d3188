#!/usr/bin/env bash
# One whole run, the same row of the whole-run test, three ways: the release
# setup.exe (32-bit) driven by the 32-bit test program in the emulated machine
# (tools/guest), once as a whole command including the machine's restore and
# once as the test program counts it, and the 64-bit twin under wine64 on
# this machine. Prints the wall times and their ratio.
# Usage: bench/guest_whole_run.sh [ROW]   (default fresh_desktop_yes)
# Needs the win32, win32-guest and win64 builds and the built guest.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
row=${1:-fresh_desktop_yes}
export GTEST_FILTER="*/$row" WINEDLLOVERRIDES=winemenubuilder.exe=d

seconds() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.1f}')"; }
gtest_ms() { sed -n 's/.*(\([0-9]*\) ms total).*/\1/p' "$1" | tail -1; }

out32=$(mktemp) out64=$(mktemp)
trap 'rm -f "$out32" "$out64"' EXIT

start=$(seconds)
(cd build/win32-guest/tests/e2e && "$top/tools/guest/guest" run --wine-prefix "$top/build/win32-guest/wineprefix" -- \
  "$top/cmake/wine-run" "$top/build/win32-guest/wineprefix" ./e2e_whole_run_test.exe) >"$out32"
end32=$(seconds)
(cd build/win64/tests/e2e && "$top/cmake/wine-run" "$top/build/win64/wineprefix" ./e2e_whole_run_test.exe) >"$out64"
end64=$(seconds)

whole32=$(elapsed "$start" "$end32") whole64=$(elapsed "$end32" "$end64")
test32=$(gtest_ms "$out32") test64=$(gtest_ms "$out64")
echo "row $row"
echo "32-bit in the emulated machine: ${whole32} s in all, the test program's ${test32} ms of it"
echo "64-bit twin under wine64:       ${whole64} s in all, the test program's ${test64} ms of it"
python3 -c "print(f'ratio, the test programs: {$test32 / $test64:.1f}; whole commands: {$whole32 / $whole64:.1f}')"
