#!/usr/bin/env bash
# The end-to-end suites under Valgrind memcheck: the exports against the host
# simulator, the raw fault host, the load test and the secrets checks of the
# programs. Any invalid read or write, use of an undefined value or leak fails
# the run. The host simulator runs as its own process, outside Valgrind;
# the tests' waits and time bounds grow by POSCOMM_TEST_TIME_SCALE.
# Usage: scripts/valgrind.sh [program...]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset native >/dev/null
cmake --build --preset native >/dev/null

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(poscomm_e2e_tests
  poscomm_fault_tests poscomm_load_tests poscomm_program_secrets_tests)

export POSCOMM_TEST_TIME_SCALE=${POSCOMM_TEST_TIME_SCALE:-20}
mkdir -p build/valgrind
failed=0
for program in "${programs[@]}"; do
  path=build/native/tests/$program
  [ -x "$path" ] || { echo "$program: not built, skipped"; continue; }
  log=build/valgrind/$program.log
  start=$(date +%s)
  if valgrind --tool=memcheck --error-exitcode=97 --leak-check=full \
       --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
       --track-origins=yes --trace-children=no --log-file="$log" \
       "$path" --gtest_brief=1 >"build/valgrind/$program.out" 2>&1; then
    status=clean
  else
    status=FAILED
    failed=1
  fi
  errors=$(grep -o 'ERROR SUMMARY: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo '?')
  lost=$(grep -o 'definitely lost: [0-9,]* bytes' "$log" | tail -1 || echo 'definitely lost: 0 bytes')
  printf '%-32s %-7s %s errors, %s, %ss\n' "$program" "$status" "$errors" "$lost" $(( $(date +%s) - start ))
  [ $status = FAILED ] && tail -30 "build/valgrind/$program.out" && grep -A12 -m3 '^==[0-9]*== [A-Z]' "$log" | head -60
done
exit $failed
