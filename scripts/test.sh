#!/usr/bin/env bash
# The whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer, and 32-bit Windows under Wine.
# "fuzz" runs every fuzz target for 30 s at once (scripts/fuzz.sh).
# "bench" only builds the benchmarks, so that they keep compiling; they run
# with scripts/bench.sh.
# "bindings" runs the Python and .NET bindings' tests against poshost on the
# native build (scripts/bindings-test.sh).
# "soak" runs the library against poshost for one minute with faults, garbage,
# idle connections and a restart in the middle, then checks the books
# (scripts/soak.sh 1), and one more minute with poshost killed (SIGKILL) at
# random moments (scripts/soak.sh 1 64 kill).
# "sdk" installs the native build into a prefix, checks the ABI, builds the
# Debian packages and the Windows SDK folder, and runs a sale through each
# (scripts/sdk.sh); it reuses build/native and build/win32.
# "console" runs the console's API tests and its browser test in Debian's
# Chromium (tests/console) on the native build.
# Usage: scripts/test.sh [preset...]
#   (default: native soak bindings console native-asan win32 fuzz bench sdk)
#
# Prints one line per step with its time; everything the steps print goes to
# build/test.log, and the end of a failed step's output is shown. A failed
# step ends its preset; the other presets still run, and the script fails at
# the end. A new preset is a name in the case below with its steps.
set -uo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native soak bindings console native-asan win32 fuzz bench sdk)

mkdir -p build
log=build/test.log
step_log=build/test-step.log
: >"$log"
summary=()
failed=()
started=$SECONDS

# step NAME COMMAND...: runs the command with its output in the log, prints
# one line with its time and an optional note (set by the command in $note).
note_file=build/test-step.note
step() {
  local name=$1
  shift
  local begin=$SECONDS status=0
  : >"$note_file"
  printf '%-32s ' "$name"
  "$@" >"$step_log" 2>&1 || status=$?
  { echo "===== $name"; cat "$step_log"; } >>"$log"
  local seconds=$((SECONDS - begin)) note
  note=$(cat "$note_file")
  if [ "$status" -eq 0 ]; then
    printf '%5d s  ok%s\n' "$seconds" "${note:+  ($note)}"
    summary+=("$(printf '%-32s %5d s  ok' "$name" "$seconds")")
    return 0
  fi
  printf '%5d s  FAILED (status %d)\n' "$seconds" "$status"
  summary+=("$(printf '%-32s %5d s  FAILED' "$name" "$seconds")")
  echo "----- the last 60 lines of '$name' (all of it in $log):"
  tail -n 60 "$step_log"
  echo "-----"
  failed_tests
  return 1
}

# After a failed CTest step: the tests that failed, the GoogleTest cases
# among them, and the command that reruns one. The step's CTest build folder
# is in $ctest_dir (set by run_ctest and run_console_api).
ctest_dir=""
failed_tests() {
  [ -n "$ctest_dir" ] || return 0
  local tests dir=$ctest_dir
  tests=$(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]\+ - \([^ ]*\) .*/\1/p' "$step_log")
  ctest_dir=""
  [ -n "$tests" ] || return 0
  echo "failed tests:"
  printf '  %s\n' $tests
  local cases
  cases=$(grep -oE '\[  FAILED  \] [A-Za-z0-9_/.]+' "$step_log" | awk '{ print $4 }' | sort -u)
  if [ -n "$cases" ]; then
    echo "failed cases:"
    printf '  %s\n' $cases
  fi
  echo "rerun one with:"
  echo "  ctest --test-dir $dir -R '^$(echo "$tests" | head -n 1)\$' --output-on-failure"
}

# The last CTest summary line of the step's output, as the step's note.
ctest_note() { grep -E 'tests passed|tests failed' "$step_log" | tail -n 1 >"$note_file" || true; }

run_ctest() {
  local preset=$1 status=0
  ctest_dir=build/$preset
  if [ "$preset" = win32 ]; then
    # Each Windows program is one CTest test; count what GoogleTest ran in them under Wine.
    ctest --preset win32 --verbose || status=$?
    local cases
    cases=$(grep -E '^[0-9]+: \[  PASSED  \] [0-9]+ test' "$step_log" | awk '{ n += $5 } END { print n + 0 }')
    { grep -E 'tests passed|tests failed' "$step_log" | tail -n 1 | tr -d '\n'; echo ", $cases GoogleTest cases under Wine"; } >"$note_file"
  else
    ctest --preset "$preset" -j6 || status=$?
    ctest_note
  fi
  return "$status"
}

run_bindings() {
  local status=0
  scripts/bindings-test.sh build/native || status=$?
  { grep -E '^[0-9]+ passed' "$step_log" | paste -sd ';' -; } >"$note_file"
  return "$status"
}

run_console_api() {
  local status=0
  ctest_dir=build/native
  ctest --preset native -j6 -L console || status=$?
  ctest_note
  return "$status"
}

# The page in a real browser: playwright-core from npm (package-lock.json)
# drives the Chromium on PATH; the screenshot goes to the build, not docs/.
run_console_browser() {
  local status=0
  (cd tests/console/browser && npm ci --prefer-offline --no-audit --no-fund) || return 1
  CONSOLE_SCREENSHOT=build/native/console.png POSHOST=build/native/tools/poshost/poshost \
    CERTIFICATION_SCREENSHOT=build/native/certification-console.png \
    POSCTL=build/native/tools/posctl/posctl node --test tests/console/browser/console.test.mjs \
    tests/console/browser/certification.test.mjs || status=$?
  grep -E '^# (pass|fail) ' "$step_log" | paste -sd ',' - >"$note_file"
  return "$status"
}

run_soak() {
  local status=0
  scripts/soak.sh 1 || status=$?
  { sed -n 's/^calls: \(.*\)/\1 calls/p; s/^bookings: \(.*\)/\1 bookings/p' "$step_log" | paste -sd ',' -; } >"$note_file"
  return "$status"
}

# The same minute with poshost killed (SIGKILL) at random moments and started
# again on its files, its journal compared with its books after each kill.
run_soak_kill() {
  local status=0
  SOAK_OUT=build/soak-kill scripts/soak.sh 1 64 kill || status=$?
  { sed -n 's/^calls: \(.*\)/\1 calls/p; s/^restarts: \(.*\)/\1 kills/p' "$step_log" | paste -sd ',' -; } >"$note_file"
  return "$status"
}

run_fuzz() {
  local status=0
  scripts/fuzz.sh 30 || status=$?
  echo "$(grep -c ' runs in ' "$step_log" || true) targets" >"$note_file"
  return "$status"
}

groups=()
for preset in "${presets[@]}"; do
  case "$preset" in
    native | native-asan | native-tsan) groups+=(native) ;;
    win32) groups+=(native win32) ;;
    fuzz) groups+=(native fuzz) ;;
    bench) groups+=(native bench) ;;
    sdk) groups+=(native win32 sdk) ;;
    bindings) groups+=(native bindings) ;;
    console) groups+=(native console) ;;
    soak) groups+=(native) ;;
    *) echo "test.sh: unknown preset '$preset'" >&2; exit 2 ;;
  esac
done
read -r -a groups <<<"$(printf '%s\n' "${groups[@]}" | sort -u | tr '\n' ' ')"
step "install-deps ${groups[*]}" scripts/install-deps.sh "${groups[@]}" || exit 1

# Every C and C++ file as .clang-format lays it out.
check_format() {
  local files
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
  clang-format --dry-run -Werror "${files[@]}"
}
step "format: clang-format" check_format || failed+=(format)

for preset in "${presets[@]}"; do
  case "$preset" in
    fuzz)
      step "fuzz: every target 30 s" run_fuzz || failed+=("$preset")
      ;;
    soak)
      { step "soak: 1 minute, a restart" run_soak &&
        step "soak: 1 minute, killed and restarted" run_soak_kill; } || failed+=("$preset")
      ;;
    bindings)
      { step "bindings: configure" cmake --preset native &&
        step "bindings: build" cmake --build --preset native --target poscomm poshost -- -j6 &&
        step "bindings: test" run_bindings; } || failed+=("$preset")
      ;;
    sdk)
      step "sdk: install, ABI, packages" scripts/sdk.sh || failed+=("$preset")
      ;;
    console)
      { step "console: configure" cmake --preset native &&
        step "console: build" cmake --build --preset native --target poshost posctl \
          poshost_console_tests -- -j6 &&
        step "console: API tests" run_console_api &&
        step "console: browser test" run_console_browser; } || failed+=("$preset")
      ;;
    bench)
      # Only built, so that the benchmarks keep compiling.
      { step "bench: configure" cmake --preset bench &&
        step "bench: build" cmake --build --preset bench --target frame_transform_bench \
          frame_kernels_bench transaction_bench loopback_load -- -j6; } || failed+=("$preset")
      ;;
    *)
      { step "$preset: configure" cmake --preset "$preset" &&
        step "$preset: build" cmake --build --preset "$preset" -- -k 0 -j6 &&
        step "$preset: test" run_ctest "$preset"; } || failed+=("$preset")
      ;;
  esac
done
rm -f "$step_log" "$note_file"

echo
echo "===== summary ($((SECONDS - started)) s; every step's output in $log)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED presets: ${failed[*]}"
  exit 1
fi
echo "all presets passed: ${presets[*]}"
