#!/usr/bin/env bash
# Runs a test program under Wine with extra drive letters that point at test
# folders: T: a plain folder on the build's disk; with --volumes and when
# mounting is allowed (root), small tmpfs volumes M: (one page below 70 MiB in all), N: (exactly
# 70 MiB with exactly 65 MiB free), O: (one page less free than N:) and
# P: (full). The letters that are ready are passed in TARN_TEST_DRIVES.
# Usage: with_test_drives.sh [--volumes] WINE_RUN PREFIX WORKDIR PROGRAM [ARGS...]
# (WINE_RUN is cmake/wine-run, which creates the prefix on first use.)
set -u
volumes=no
if [ "$1" = --volumes ]; then volumes=yes; shift; fi
wine_run=$1 prefix=$2 work=$3; shift 3

# Windows of this program are not handed to a window manager: without one
# (Xvfb) Wine waits two seconds for each hidden window's state to change.
program=$(basename "$1")
"$wine_run" "$prefix" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" \
  /v Managed /d N /f >/dev/null 2>&1

rm -rf "$work"; mkdir -p "$work"
mounted=()
links=()
ready=""
cleanup() {
  for l in "${links[@]}"; do rm -f "$l"; done
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

link_drive() {  # letter folder
  rm -f "$prefix/dosdevices/$1:"
  ln -s "$2" "$prefix/dosdevices/$1:" && links+=("$prefix/dosdevices/$1:") && ready="$ready${1^^}"
}

volume() {  # letter size-in-bytes fill-in-bytes(or "all")
  local dir=$work/vol_$1
  mkdir -p "$dir"
  mount -t tmpfs -o "size=$2" tarntest "$dir" 2>/dev/null || return 0
  mounted+=("$dir")
  if [ "$3" = all ]; then
    dd if=/dev/zero of="$dir/filler" bs=4096 2>/dev/null
  elif [ "$3" -gt 0 ]; then
    head -c "$3" /dev/zero >"$dir/filler"
  fi
  link_drive "$1" "$dir"
}

mkdir -p "$work/plain"
link_drive t "$work/plain"
mib=1048576
if [ $volumes = yes ]; then
volume m $((70 * mib - 4096)) 0
volume n $((70 * mib)) $((5 * mib))
volume o $((70 * mib)) $((5 * mib + 4096))
volume p $((1 * mib)) all
fi

TARN_TEST_DRIVES=$ready "$wine_run" "$prefix" "$@"
