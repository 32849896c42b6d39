#!/usr/bin/env bash
# Runs every fuzz target at once in the background, niced, for the given seconds (default
# 1800; 0 only merges), then folds what each found into its checked-in corpus, minimised. Needs the fuzz tree:
#   cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
#   cmake --build build-fuzz -j4
# Crashes land in build-fuzz/artifacts/<target>/, logs in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-1800}
tree=build-fuzz
targets=(mcp_stdio_lines mcp_session model_records config_yaml article_frontmatter web_readers
         web_requests)

mkdir -p "$tree/logs"
pids=()
if [[ $seconds == 0 ]]; then
  targets_to_run=()  # merge only
else
  targets_to_run=("${targets[@]}")
fi
for t in "${targets_to_run[@]}"; do
  mkdir -p "$tree/work/$t" "$tree/artifacts/$t"
  nice -n 10 "$tree/fuzz_$t" "$tree/work/$t" "tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$tree/artifacts/$t/" >"$tree/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets_to_run[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${targets_to_run[$i]} stopped with a finding, see $tree/logs/${targets_to_run[$i]}.log" >&2
    status=1
  fi
done

for t in "${targets[@]}"; do
  merged="$tree/merged/$t"
  rm -rf "$merged" && mkdir -p "$merged"
  # Edges only, not hit counts: keeps the checked-in corpus to a few hundred files.
  "$tree/fuzz_$t" -merge=1 -use_counters=0 -rss_limit_mb=2048 -timeout=10 "$merged" \
    "tests/fuzz/corpus/$t" "$tree/work/$t" >"$tree/logs/$t.merge.log" 2>&1
  # A hard cap beyond that: the smallest inputs stay.
  ls -S "$merged" | head -n -400 | sed "s|^|$merged/|" | xargs -r rm -f
  rm -rf "tests/fuzz/corpus/$t" && mv "$merged" "tests/fuzz/corpus/$t"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$tree/logs/$t.log" | grep -o '[0-9]*$' || true)
  echo "fuzz: $t: ${runs:-?} runs, corpus $(ls "tests/fuzz/corpus/$t" | wc -l) files," \
    "artifacts $(ls "$tree/artifacts/$t" | wc -l)"
done
exit "$status"
