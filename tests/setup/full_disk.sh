#!/usr/bin/env bash
# Runs the full-disk case of the extraction tests on a 64 KiB tmpfs that Wine
# sees as drive T:. Needs root for the mount; exits 77 (skipped) without it.
# Usage: full_disk.sh WINE_RUN PREFIX TEST_EXE MOUNT_DIR
set -u
runner=$1 prefix=$2 exe=$3 dir=$4
drive=t:

mkdir -p "$dir"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tarn-full-disk "$dir" 2>/dev/null; then
  echo "skipped: mounting a small tmpfs needs root"
  exit 77
fi
trap 'rm -f "$prefix/dosdevices/$drive"; umount "$dir"' EXIT

# The prefix is made on first use; the drive link goes into it afterwards.
"$runner" "$prefix" "$exe" --gtest_list_tests >/dev/null
ln -sfn "$dir" "$prefix/dosdevices/$drive"
TARN_FULL_DISK_FOLDER='T:\' "$runner" "$prefix" "$exe" --gtest_filter='FullDisk.*' 2>&1 |
  tee "$dir.log"
status=${PIPESTATUS[0]}
# Only a run of the case itself proves anything (a skip does not).
[ "$status" = 0 ] && grep -q '^\[  PASSED  \] 1 test\.' "$dir.log"
