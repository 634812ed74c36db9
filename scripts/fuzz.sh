#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs every target for the given number of seconds, all at once.
# Usage: scripts/fuzz.sh [seconds] [target...]   (default: 30 s, every target)
# The corpus grows in build/fuzz/corpus/<target> from the seeds that
# fuzz_seeds writes; a crash is kept in build/fuzz/crashes/<target>/ and fails
# the script. A line per target gives its executions and time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
build=build/fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >"$build/build.log" 2>&1 || { tail -40 "$build/build.log"; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/*_fuzzer; do targets+=("$(basename "$program")"); done
fi

rm -rf "$build/seeds"
"$build/fuzz_seeds" "$build/seeds"

pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  crashes="$build/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  cp -n "$build/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  # -rss_limit_mb stays below what the sanitizers need on a loaded machine.
  "$build/$target" "$corpus" -max_total_time="$seconds" -max_len=2100 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
    >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$' || echo 0)
  coverage=$(grep -o 'cov: [0-9]*' "$build/$target.log" | tail -1 | grep -o '[0-9]*' || echo 0)
  printf '%-24s %-6s %10s runs in %ss, %s edges, corpus %s\n' "$target" "$status" "$runs" \
    "$seconds" "$coverage" "$(ls "$build/corpus/$target" | wc -l)"
  if [ $status = FAILED ]; then
    grep -E 'ERROR|invariant|SUMMARY|Test unit written' "$build/$target.log" | head -20 || true
  fi
done
exit $failed
