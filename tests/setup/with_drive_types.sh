#!/usr/bin/env bash
# Runs a test program once per drive layout, each time in a scratch Wine
# prefix (registry copied from the build's prefix, drive C: shared with it)
# whose drive letters and their types (HKLM\Software\Wine\Drives) are set
# before its wineserver starts, as the mount manager reads them only then.
# The program learns the layout's name from TARN_DRIVE_LAYOUT.
# Usage: with_drive_types.sh WINE_RUN PREFIX WORKDIR PROGRAM [ARGS...]
set -u
wine_run=$1 prefix=$2 work=$3; shift 3
wine64=$(command -v wine64 2>/dev/null || dpkg -L wine64 | grep -m1 '/wine64$')
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

if [ ! -f "$prefix/system.reg" ]; then "$wine_run" "$prefix" cmd.exe /c rem >/dev/null 2>&1; fi

scratch=$work/prefix
stop() { WINEPREFIX=$scratch "$wineserver" -k 2>/dev/null; WINEPREFIX=$scratch "$wineserver" -w 2>/dev/null; }
cleanup() { stop; rm -rf "$work"; }
rm -rf "$work"
mkdir -p "$scratch/dosdevices" "$work/folders"
trap cleanup EXIT
trap "exit 1" INT TERM
cp "$prefix/user.reg" "$prefix/userdef.reg" "$scratch/"
cp "$prefix/.update-timestamp" "$scratch/" 2>/dev/null
ln -s "$prefix/drive_c" "$scratch/drive_c"

# layout NAME LETTER=TYPE...: C: is the prefix's system drive, Z: the Unix
# root, any other letter a scratch folder; TYPE is the mount manager's
# "hd", "floppy", "cdrom" or "network", or "-" for no registry entry.
status=0
program=("$@")
layout() {  # NAME LETTER=TYPE...
  local name=$1; shift
  local drives=("$@")
  stop
  rm -f "$scratch/dosdevices/"*
  { cat "$prefix/system.reg"; printf '\n[Software\\\\Wine\\\\Drives] 1700000000\n'; } >"$scratch/system.reg"
  for drive in "${drives[@]}"; do
    local letter=${drive%%=*} type=${drive#*=}
    case $letter in
      c) ln -s ../drive_c "$scratch/dosdevices/c:" ;;
      z) ln -s / "$scratch/dosdevices/z:" ;;
      *) mkdir -p "$work/folders/$letter"; ln -s "$work/folders/$letter" "$scratch/dosdevices/$letter:" ;;
    esac
    [ "$type" = - ] || printf '"%s:"="%s"\n' "$letter" "$type" >>"$scratch/system.reg"
  done
  echo "== drive layout $name: ${drives[*]}"
  TARN_DRIVE_LAYOUT=$name "$wine_run" "$scratch" "${program[@]}" || status=1
}

layout fixed_c a=floppy c=- z=-
layout fixed_e a=floppy c=cdrom d=network e=hd z=network
layout removable c=cdrom d=network f=floppy z=network
layout none c=cdrom d=network z=network
exit $status
