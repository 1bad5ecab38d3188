#!/usr/bin/env bash
# The member CRC per call size in instructions (callgrind), which the load of
# a shared machine does not move: bench_crc's cases, each called N times
# under callgrind, counting only the calls (the tables made at first use and
# the test data left out).
#   bench/crc_instructions.sh [BUILD]     BUILD: the native build (build/native)
set -euo pipefail
build=${1:-build/native}
bench=$build/bench/bench_crc
[ -x "$bench" ] || { echo "no $bench: build the native preset first" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

count() {  # CASE SIZE CALLS: instructions a call
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect=TarnCrcCalls \
    "$bench" --calls "$1" "$2" "$3" >/dev/null 2>&1
  local total
  total=$(sed -n 's/^summary: *//p; s/^totals: *//p' "$out" | head -1)
  echo $((total / $3))
}

printf '%-14s %10s %12s %12s %12s %10s %10s\n' build "call size" "byte loop" sliced fast fast/loop fast/slic
for size in 64 2048 62980 67108864; do
  calls=$((size >= 1048576 ? 1 : 1048576 / size))
  for build_name in "-O2" "-Os installer"; do
    loop=$(count "$build_name/byte loop" $size $calls)
    sliced=$(count "$build_name/sliced" $size $calls)
    fast=$(count "$build_name/fast" $size $calls)
    printf '%-14s %10s %12s %12s %12s %9.1fx %9.2fx\n' "$build_name" $size $loop $sliced $fast \
      "$(echo "$loop / $fast" | bc -l)" "$(echo "$sliced / $fast" | bc -l)"
  done
done
