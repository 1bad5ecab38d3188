#!/usr/bin/env bash
# What the installer's extraction asks of Wine in the destination folder, per
# member: how often Wine reads the whole folder (a name that is not there,
# or not in that case, is looked for entry by entry, case-insensitively), how
# many entries those readings go through, and how many names it looks up
# there at all. Counted from a system-call trace of bench/extract_wine
# --members N (one round), between its marks: the CopyFileA copy, the
# extraction into an empty folder, and the extraction over the earlier
# installation (an update).
# Usage: bench/extract_scans.sh [N] [EXTRACT_WINE_EXE]   (default 100 and the win64 build's)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-100}
exe=${2:-$top/build/win64/bench/extract_wine.exe}
[ -f "$exe" ] || { echo "no $exe (cmake --build --preset win64)" >&2; exit 2; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

strace -f --seccomp-bpf -e trace=openat,getdents64,newfstatat -o "$trace" \
  "$top/cmake/wine-run" "$top/build/win64/wineprefix" "$exe" --members "$count" 1 >/dev/null

python3 - "$trace" "$count" <<'EOF'
import re, sys
path, members = sys.argv[1], int(sys.argv[2])
mark = re.compile(r'newfstatat\(AT_FDCWD, "[^"]*/mark-([a-z]+)-(begin|end)"')
# Wine reads a folder through opendir; its lookups first stat the whole path.
scan = re.compile(r'openat\(AT_FDCWD, "[^"]*/dosdevices/[^"]*/out", O_RDONLY\|O_NONBLOCK\|O_CLOEXEC\|O_DIRECTORY\) = (\d+)')
dents = re.compile(r'getdents64\((\d+), [^/]*/\* (\d+) entries \*/')
lookup = re.compile(r'newfstatat\(AT_FDCWD, "[^"]*/dosdevices/[^"]*/out/[^"/]+", (?:0x[0-9a-f]+|\{[^}]*\}), 0\) = (0|-1)')
client = None
segment = None
counts = {}
folderFds = set()
for line in open(path):
    pid, _, call = line.partition(' ')
    m = mark.search(call)
    if m:
        if m.group(2) == 'begin' and segment is None:
            segment, client = m.group(1), pid
            counts[segment] = {'scans': 0, 'entries': 0, 'hits': 0, 'misses': 0}
        elif m.group(2) == 'end':
            segment = None
        continue
    if segment is None or pid != client:
        continue
    c = counts[segment]
    m = scan.search(call)
    if m:
        c['scans'] += 1
        folderFds.add(m.group(1))
        continue
    m = dents.search(call)
    if m:
        if m.group(1) in folderFds:
            c['entries'] += int(m.group(2))
        continue
    if call.startswith('openat('):
        folderFds.discard(call.rsplit('= ', 1)[-1].strip())
        continue
    m = lookup.search(call)
    if m:
        c['hits' if m.group(1) == '0' else 'misses'] += 1
print(f"{members} members, per member (a lookup of a missing name stats its path twice)")
print(f"{'step':10} {'folder reads':>13} {'entries read':>13} {'lookups':>8} {'of names not there':>19}")
for name, c in counts.items():
    lookups = c['hits'] + c['misses'] / 2
    print(f"{name:10} {c['scans'] / members:13.2f} {c['entries'] / members:13.1f} {lookups / members:8.2f}"
          f" {c['misses'] / 2 / members:19.2f}")
EOF
