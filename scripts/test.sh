#!/usr/bin/env bash
# The whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer, and 32-bit Windows under Wine.
# "fuzz" runs every fuzz target for 30 s at once (scripts/fuzz.sh).
# Usage: scripts/test.sh [preset...]   (default: native native-asan win32 fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native native-asan win32 fuzz)

for preset in "${presets[@]}"; do
  if [ "$preset" = fuzz ]; then
    echo "=== fuzz: every target for 30 s"
    scripts/fuzz.sh 30
    continue
  fi
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- -k 0
  echo "=== $preset: test"
  ctest --preset "$preset"
done
echo "=== all presets passed: ${presets[*]}"
