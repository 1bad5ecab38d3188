#!/usr/bin/env bash
# The best level (the default) against the encoder as it was before it was
# tuned: both built here from source, with the same compiler and flags, into
# the same driver (bench/implode_rounds.cpp), the earlier one taken from the
# history at COMMIT. On each half of the corpus every variant implodes all
# files ROUNDS times (ImplodeSmallest, both literal modes, dictionary 4,096);
# the variants take turns RUNS times and the least processor time of each
# counts. "kept" is today's encoder with one Imploder for all files, as
# paxtool's workers use it. The streams must be the same bytes: the hashes
# are compared and a difference fails the script.
#
# Usage: bench/encoder_before.sh [COMMIT] [CORPUS_FOLDER] [RUNS] [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-b7d8c9b}
corpus=$(cd "${2:-$top/build/native/corpus}" && pwd)  # laid out by the native build
runs=${3:-7}
rounds=${4:-3}
if ! git -C "$top" cat-file -e "$commit^{commit}" 2>/dev/null; then
  echo "commit $commit is not in this clone's history (a shallow clone?)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/before"
# The encoder's files as they were; the later ones (its parts, the fast
# level) only where the commit has them.
before_sources=("$work/before/implode.cpp")
for file in implode.h implode.cpp dclcodes.h implodeparts.h implodefast.cpp; do
  git -C "$top" cat-file -e "$commit:core/$file" 2>/dev/null || continue
  git -C "$top" show "$commit:core/$file" >"$work/before/$file"
  [ "$file" = implodefast.cpp ] && before_sources+=("$work/before/$file")
done
flags=(-std=c++20 -O2 -DNDEBUG)  # the optimisation of the native build (RelWithDebInfo)
driver=$top/bench/implode_rounds.cpp
g++ "${flags[@]}" -I"$work/before" "$driver" "${before_sources[@]}" -o "$work/before/rounds"
g++ "${flags[@]}" -I"$top/core" "$driver" "$top/core/implode.cpp" "$top/core/implodefast.cpp" -o "$work/now"
g++ "${flags[@]}" -DKEPT_ENCODER -I"$top/core" "$driver" "$top/core/implode.cpp" "$top/core/implodefast.cpp" \
  -o "$work/kept"

variants=(before now kept)
program() { if [ "$1" = before ]; then echo "$work/before/rounds"; else echo "$work/$1"; fi; }

echo "Best level against the encoder at $commit ($(git -C "$top" log -1 --format=%cs "$commit")):"
echo "least processor time of $runs runs taking turns, $rounds rounds over each folder"
printf '%-8s %10s %9s %9s %9s %12s %12s  %s\n' folder bytes before now kept before/now before/kept streams
status=0
for folder in text program; do
  declare -A best=() hash=()
  for ((i = 0; i < runs; i++)); do
    for v in "${variants[@]}"; do
      read -r seconds h bytes out < <("$(program "$v")" "$corpus/$folder" "$rounds")
      if [ -z "${best[$v]:-}" ] || awk -v a="$seconds" -v b="${best[$v]}" 'BEGIN { exit !(a < b) }'; then
        best[$v]=$seconds
      fi
      hash[$v]=$h
    done
  done
  same=identical
  if [ "${hash[before]}" != "${hash[now]}" ] || [ "${hash[before]}" != "${hash[kept]}" ]; then
    same="DIFFERENT (${hash[before]} ${hash[now]} ${hash[kept]})"
    status=1
  fi
  printf '%-8s %10s %9s %9s %9s %12s %12s  %s\n' "$folder" "$bytes" "${best[before]}" "${best[now]}" "${best[kept]}" \
    "$(awk -v a="${best[before]}" -v b="${best[now]}" 'BEGIN { printf "%.3fx", a / b }')" \
    "$(awk -v a="${best[before]}" -v b="${best[kept]}" 'BEGIN { printf "%.3fx", a / b }')" "$same"
  unset best hash
done
exit $status
