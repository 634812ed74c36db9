#!/usr/bin/env bash
# The load test (64 callers of every kind against one host simulator) under
# ThreadSanitizer; any data race fails it.
# Usage: scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset native-tsan >/dev/null
cmake --build --preset native-tsan --target poscomm_load_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/native-tsan/tests/poscomm_load_tests
