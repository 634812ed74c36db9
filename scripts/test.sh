#!/usr/bin/env bash
# The whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer, and 32-bit Windows under Wine.
# "fuzz" runs every fuzz target for 30 s at once (scripts/fuzz.sh).
# "bench" only builds the benchmarks, so that they keep compiling; they run
# with scripts/bench.sh.
# Usage: scripts/test.sh [preset...]   (default: native native-asan win32 fuzz bench)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native native-asan win32 fuzz bench)

for preset in "${presets[@]}"; do
  if [ "$preset" = fuzz ]; then
    echo "=== fuzz: every target for 30 s"
    scripts/fuzz.sh 30
    continue
  fi
  if [ "$preset" = bench ]; then
    echo "=== bench: build the benchmark programs (not run)"
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target frame_transform_bench transaction_bench loopback_load
    continue
  fi
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- -k 0
  echo "=== $preset: test"
  if [ "$preset" = win32 ]; then
    # Each Windows program is one CTest test; show what GoogleTest counted in it under Wine.
    log=build/win32/ctest-verbose.log
    status=0
    ctest --preset win32 --verbose >"$log" 2>&1 || status=$?
    grep -E '^[0-9]+: (Test command: |\[==========\] [0-9]+ tests? from .* ran|\[  (PASSED|FAILED)  \] [0-9]+ test|.*[0-9]+ passed, [0-9]+ failed|[0-9]+ (failed|failure\(s\))$)' "$log" \
      | sed -E 's|Test command: .*/([^/ ]+\.exe).*|program \1|' || true
    sed -n '/tests passed\|tests failed/,$p' "$log"
    [ "$status" -eq 0 ] || { echo "win32 tests failed; the whole output is in $log"; tail -n 200 "$log"; exit "$status"; }
  else
    ctest --preset "$preset"
  fi
done
echo "=== all presets passed: ${presets[*]}"
