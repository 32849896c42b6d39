#!/usr/bin/env bash
# Start-up cost of tix: `tix --version` and `tix --help` beside /bin/true, with hyperfine.
# Goal: under 3 ms above /bin/true at the median. Neither command touches the network or a
# configuration file. Measure a Release build:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIX_SANITIZE=OFF
#   ninja -C build-rel tix && bench/startup.sh build-rel/tix
# The argument is the executable to time (default build/tix).
set -euo pipefail
tix=${1:-build/tix}
[[ -x "$tix" && -f "$tix" ]] || { echo "startup.sh: no executable at $tix" >&2; exit 1; }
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

json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine --shell=none --warmup 20 --runs 300 --export-json "$json" \
  -n true /bin/true \
  -n version "$quoted --version" \
  -n help "$quoted --help" >/dev/null

python3 - "$json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["true"]["median"]
print(f"{'command':<10}{'median ms':>12}{'above /bin/true ms':>22}")
ok = True
for name in ("true", "version", "help"):
    median = results[name]["median"]
    above = (median - base) * 1000
    print(f"{name:<10}{median * 1000:>12.3f}{above:>22.3f}")
    if name != "true" and above >= 3.0:
        ok = False
print("goal (< 3 ms above /bin/true):", "met" if ok else "missed")
PY
