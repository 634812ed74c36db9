#!/usr/bin/env bash
# The whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer, and 32-bit Windows under Wine.
# Usage: scripts/test.sh [preset...]   (default: native native-asan win32)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native native-asan win32)

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- -k 0
  echo "=== $preset: test"
  ctest --preset "$preset"
done
echo "=== all presets passed: ${presets[*]}"
