#!/usr/bin/env bash
# scripts/demo.sh with a build that fails: in a scratch copy of the tree, a
# compile error is planted in a header that the library's sources include.
# On a terminal (script(1) gives it one) the demo shows ninja's progress on
# one line while it builds, then the compiler's own message, and ends with 1
# before it starts poshost. Usage: demo_build_failure.sh SOURCE_FOLDER
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -C "$source" --exclude=./build --exclude=./.git --exclude=./dist --exclude=node_modules -cf - . |
  tar -C "$scratch" -xf -
echo 'planted_compile_error_of_the_demo_test;' >>"$scratch/poscomm/util/util.h"

status=0
CMAKE_BUILD_PARALLEL_LEVEL=2 script -qec "$scratch/scripts/demo.sh" /dev/null \
  >"$scratch/shown" 2>&1 </dev/null || status=$?
fail() { echo "demo_build_failure: $*" >&2; echo "--- what the demo showed:" >&2; cat "$scratch/shown" >&2; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -q '=== building poscomm, poshost and posctl' "$scratch/shown" || fail "no building line"
grep -q $'\r\033\\[K    \\[[0-9]*/[0-9]*\\] ' "$scratch/shown" || fail "no progress line"
grep -q '=== the build failed:' "$scratch/shown" || fail "no failure line"
grep -q "error: .*planted_compile_error_of_the_demo_test" "$scratch/shown" ||
  fail "the compiler's message is not shown"
if grep -q 'poshost listening' "$scratch/shown"; then fail "poshost was started"; fi
echo "demo_build_failure: the failed build is shown"
