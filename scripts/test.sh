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
  ctest --preset "$preset"
done
echo "=== all presets passed: ${presets[*]}"
