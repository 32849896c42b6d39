#!/usr/bin/env bash
# Start-up cost of tix: `tix --version` and `tix --help` beside /bin/true, with hyperfine.
# Goal: under 3 ms above /bin/true at the median. Neither command touches the network or a
# configuration file. The argument is the executable to time; the default is the optimised
# build/tix that scripts/setup builds (a sanitizer build starts an order of magnitude slower).
set -euo pipefail
tix=${1:-$(dirname "$0")/../build/tix}
[[ -x "$tix" && -f "$tix" ]] || { echo "startup.sh: no executable at $tix (run scripts/setup)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "startup.sh: hyperfine is not installed" >&2; exit 1; }
tix=$(realpath "$tix")
# hyperfine splits each command into words itself; quote the path for it.
quoted=${tix//\'/\'\\\'\'}
quoted="'$quoted'"

# Most of the start-up cost is the dynamic loader, so show what it has to load.
if command -v readelf >/dev/null; then
  needed=$(readelf -d "$tix" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  echo "shared libraries loaded at start: ${needed:-none}"
fi

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
hyperfine --shell=none --warmup 20 --runs 300 --export-csv "$csv" \
  -n true /bin/true \
  -n version "$quoted --version" \
  -n help "$quoted --help" >/dev/null

# Columns: command, mean, stddev, median, ... (seconds).
awk -F, '
  NR == 1 { next }
  { median[$1] = $4 }
  END {
    printf "%-10s%12s%22s\n", "command", "median ms", "above /bin/true ms"
    ok = 1
    split("true version help", names, " ")
    for (i = 1; i <= 3; i++) {
      above = (median[names[i]] - median["true"]) * 1000
      printf "%-10s%12.3f%22.3f\n", names[i], median[names[i]] * 1000, above
      if (names[i] != "true" && above >= 3.0) {
        ok = 0
      }
    }
    print "goal (< 3 ms above /bin/true):", (ok ? "met" : "missed")
  }' "$csv"
