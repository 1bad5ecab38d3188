#!/usr/bin/env bash
# paxtool's speed and memory, each beside a yardstick measured in the same
# run, the runs of all cases interleaved so that a change in the machine's
# load touches them alike. For each case: the best wall time and the best
# processor time (user + system, from perf when it is there) of RUNS runs,
# and the peak memory (maximum resident set, from /usr/bin/time). Only the
# ratios within one run are worth comparing; on a machine that others share,
# the processor times are the steadier figures, while the gains of several
# threads show only in wall time.
#
#   test   of a large stored archive    vs the byte-at-a-time CRC loop over the same file
#   extract of that archive's member    vs cp of the same file
#   extract of the program folder       vs cp -r of the same files (stored and imploded)
#   create, test and extract on 1 thread vs on every processor
#
# Usage: bench/paxtool_bench.sh [BUILD_DIR] [CORPUS_PROGRAM_FOLDER] [RUNS] [LARGE_MIB]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/native}" && pwd)
corpus=$(cd "${2:-$build/corpus/program}" && pwd)  # laid out by the native build
runs=${3:-7}
largeMiB=${4:-64}
paxtool=$build/tools/paxtool/paxtool
crcFile=$build/bench/crc_file
for program in "$paxtool" "$crcFile"; do
  [ -x "$program" ] || { echo "no $program (cmake --build --preset native)" >&2; exit 2; }
done
processors=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1500000000
cd "$work"

# ---- Inputs ----
mkdir large
head -c $((largeMiB << 20)) /dev/urandom >large/LARGE.BIN
"$paxtool" create --store -o large.pax large/LARGE.BIN
"$paxtool" create --store -o stored.pax "$corpus"
"$paxtool" create -o imploded.pax "$corpus"
"$paxtool" extract stored.pax -C reference
files=$(ls reference | wc -l)
bytes=$(du -sb reference | cut -f1)

# ---- Cases: a name and a command; every run starts without ./out ----
names=() commands=()
case_() { names+=("$1"); commands+=("$2"); }
case_ crc-loop       "$crcFile byte large.pax"
case_ crc-fast       "$crcFile fast large.pax"
case_ test-large     "$paxtool test large.pax"
case_ cp-large       "cp large/LARGE.BIN out"
case_ extract-large  "$paxtool extract large.pax -C out"
case_ cp-r           "cp -r reference out"
case_ extract-stored "$paxtool extract stored.pax -C out"
case_ extract-imploded-1 "$paxtool extract -j 1 imploded.pax -C out"
case_ extract-imploded   "$paxtool extract imploded.pax -C out"
case_ test-imploded-1    "$paxtool test -j 1 imploded.pax"
case_ test-imploded      "$paxtool test imploded.pax"
case_ create-1       "$paxtool create -j 1 -o out $corpus"
case_ create         "$paxtool create -o out $corpus"

# Warm the page cache for all inputs first.
cat large.pax large/LARGE.BIN stored.pax imploded.pax reference/* "$corpus"/* >/dev/null

now() { date +%s%N; }
declare -A wall cpu peak
for ((r = 0; r < runs; r++)); do
  for i in "${!names[@]}"; do
    name=${names[$i]}
    rm -rf out
    start=$(now)
    ${commands[$i]} >/dev/null
    t=$(( ($(now) - start) / 1000 ))
    [ -z "${wall[$name]:-}" ] || [ "$t" -lt "${wall[$name]}" ] && wall[$name]=$t
    c=0
    if command -v perf >/dev/null; then
      rm -rf out
      c=$(perf stat -x, -e task-clock ${commands[$i]} 2>&1 >/dev/null | awk -F, '/task-clock/ { printf "%d", $1 * 1000 }')
    fi
    [ -z "${cpu[$name]:-}" ] || [ "$c" -lt "${cpu[$name]}" ] && cpu[$name]=$c
  done
done
for i in "${!names[@]}"; do
  rm -rf out
  peak[${names[$i]}]=0
  if [ -x /usr/bin/time ]; then
    peak[${names[$i]}]=$(/usr/bin/time -f %M ${commands[$i]} 2>&1 >/dev/null | tail -1)
  fi
done

# ---- Report ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 && a > 0) ? "%.2f" : "-", a / b }'; }
printf 'large archive: one stored member of %d MiB; program folder: %s (%d files, %d bytes)\n' \
  "$largeMiB" "$corpus" "$files" "$bytes"
printf 'archives: stored %d bytes, imploded %d bytes; %d processors; best of %d runs; load %s\n' \
  "$(stat -c %s stored.pax)" "$(stat -c %s imploded.pax)" "$processors" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '\n%-20s %11s %11s %10s  %s\n' case "wall (us)" "CPU (us)" "peak (KB)" command
for i in "${!names[@]}"; do
  n=${names[$i]}
  printf '%-20s %11d %11d %10d  %s\n' "$n" "${wall[$n]}" "${cpu[$n]}" "${peak[$n]}" "${commands[$i]//$work\//}"
done
row() {  # label, case, yardstick, target
  printf '%-52s %8s %8s   %s\n' "$1" "$(ratio "${wall[$2]}" "${wall[$3]}")" "$(ratio "${cpu[$2]}" "${cpu[$3]}")" "$4"
}
printf '\n%-52s %8s %8s\n' "ratio" "wall" "CPU"
row "CRC loop / fast CRC, same file"                  crc-loop crc-fast ""
row "CRC loop / paxtool test (speed-up)"               crc-loop test-large "target: 2 or more"
row "paxtool extract / cp, one large member"           extract-large cp-large "target: 1.5 or less"
row "paxtool extract / cp -r, program folder, stored"  extract-stored cp-r "target: 1.3 or less"
row "paxtool extract / cp -r, program folder, imploded" extract-imploded cp-r ""
row "extract imploded: 1 thread / $processors (speed-up)" extract-imploded-1 extract-imploded ""
row "test imploded: 1 thread / $processors (speed-up)"    test-imploded-1 test-imploded ""
row "create: 1 thread / $processors (speed-up)"           create-1 create "target: 1.6 or more on 2"
printf '\npeak memory (KB): test %s (%d MiB archive) vs %s (program folder); extract %s vs %s; create %s on %d threads, %s on 1\n' \
  "${peak[test-large]}" "$largeMiB" "${peak[test-imploded]}" "${peak[extract-large]}" "${peak[extract-imploded]}" \
  "${peak[create]}" "$processors" "${peak[create-1]}"
