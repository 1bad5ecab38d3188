#!/usr/bin/env bash
# Runs a test program under Wine with drive Q: on a 64 KiB tmpfs, which the
# full-disk case of the extraction tests fills up. Mounting needs root; without
# it the program runs without the drive and that case is skipped. The drive's
# folder is passed in TARN_FULL_DISK_FOLDER.
# Usage: with_small_drive.sh WINE_RUN PREFIX WORKDIR PROGRAM [ARGS...]
set -u
wine_run=$1 prefix=$2 work=$3; shift 3
drive=q

if [ ! -f "$prefix/system.reg" ]; then "$wine_run" "$prefix" cmd.exe /c rem >/dev/null 2>&1; fi

mkdir -p "$work"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tarn-small-drive "$work" 2>/dev/null; then
  trap 'rm -f "$prefix/dosdevices/$drive:"; umount "$work" 2>/dev/null || umount -l "$work"' EXIT
  ln -sfn "$work" "$prefix/dosdevices/$drive:"
  export TARN_FULL_DISK_FOLDER="${drive^^}:\\"
else
  echo "no small drive (mounting a tmpfs needs root): the full-disk case is skipped"
fi
"$wine_run" "$prefix" "$@"
