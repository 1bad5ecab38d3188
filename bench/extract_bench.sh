#!/usr/bin/env bash
# Extraction benchmark, native half: the archive of ../shared/corpus/program
# (stored, and imploded) extracted by paxtool, against `cp -r` of the same
# extracted files in the same run. Prints the best of several runs of each
# and the ratios; only ratios within one run are worth comparing.
#
# Usage: bench/extract_bench.sh [PAXTOOL] [CORPUS_PROGRAM_FOLDER] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
paxtool=${1:-$top/build/native/tools/paxtool/paxtool}
corpus=${2:-$top/../shared/corpus/program}
runs=${3:-7}
[ -x "$paxtool" ] || { echo "no paxtool at $paxtool (cmake --build --preset native --target paxtool)" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus folder at $corpus" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1500000000

now() { date +%s%N; }

# best_of COMMAND...: the shortest wall time of $runs runs and the shortest
# CPU time (user + system, from perf when it is there), in microseconds;
# each run starts from an empty target folder. On a loaded machine the CPU
# figure is the steadier one.
best_of() {
  local best= bestCpu= start end t cpu
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"
    start=$(now)
    "$@"
    end=$(now)
    cpu=0
    if command -v perf >/dev/null; then
      rm -rf "$work/out"
      cpu=$(perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { printf "%d", $1 * 1000 }')
    fi
    t=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    if [ -z "$bestCpu" ] || [ "$cpu" -lt "$bestCpu" ]; then bestCpu=$cpu; fi
  done
  echo "$best $bestCpu"
}


"$paxtool" create --store -o "$work/stored.pax" "$corpus"
"$paxtool" create -o "$work/imploded.pax" "$corpus"
"$paxtool" extract "$work/stored.pax" -C "$work/reference"
bytes=$(du -sb "$work/reference" | cut -f1)
files=$(ls "$work/reference" | wc -l)

# Warm the page cache for all inputs first.
cat "$work/stored.pax" "$work/imploded.pax" "$work/reference"/* >/dev/null

read -r stored storedCpu < <(best_of "$paxtool" extract "$work/stored.pax" -C "$work/out")
read -r imploded implodedCpu < <(best_of "$paxtool" extract "$work/imploded.pax" -C "$work/out")
read -r plain plainCpu < <(best_of cp -r "$work/reference" "$work/out")

mbps() { awk -v b="$bytes" -v us="$1" 'BEGIN { printf "%.1f", (us > 0) ? b / us : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
row() { printf '%-28s %10d %8s %8s %10d %8s\n' "$1" "$2" "$(mbps "$2")" "$(ratio "$2" "$plain")" "$3" "$(ratio "$3" "$plainCpu")"; }

printf 'corpus: %s (%d files, %d bytes); best of %d runs\n' "$corpus" "$files" "$bytes" "$runs"
printf 'archives: stored %d bytes, imploded %d bytes\n' "$(stat -c %s "$work/stored.pax")" "$(stat -c %s "$work/imploded.pax")"
printf '%-28s %10s %8s %8s %10s %8s\n' "" "wall (us)" "MB/s" "vs cp" "CPU (us)" "vs cp"
row "cp -r of the extracted files" "$plain" "$plainCpu"
row "paxtool extract, stored" "$stored" "$storedCpu"
row "paxtool extract, imploded" "$imploded" "$implodedCpu"
echo "target: stored within 2.00 of cp -r"
