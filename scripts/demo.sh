#!/usr/bin/env bash
# A demonstration on one machine: builds the library, the host simulator and
# the command-line client, starts the simulator on a free loopback port with
# throw-away keys, runs a few transactions through posctl and shows the
# answers. Installs what a fresh machine lacks of the native toolchain first.
# Usage: scripts/demo.sh [--console PORT]
#   --console PORT  also serves poshost's console on 127.0.0.1:PORT, paces the
#                   transactions a second apart to watch them arrive, and keeps
#                   poshost running at the end until Enter is pressed
set -euo pipefail
cd "$(dirname "$0")/.."

console_port=""
if [ "${1:-}" = --console ]; then
  console_port=${2:?"--console needs a port"}
fi

scripts/install-deps.sh native

# The build's output goes to a log; a terminal sees ninja's progress on one
# line, anything else a line at every tenth. A failed build shows its log
# without the progress lines: the compiler's own words.
echo "=== building poscomm, poshost and posctl"
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
show_progress() {
  local line shown=0 done total= tenth
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$build_log"
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    [ "${BASH_REMATCH[2]}" = "${total:-}" ] || shown=0  # ninja again, after a new cmake run
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    if [ -t 1 ]; then
      printf '\r\033[K    %s' "${line:0:100}"
    else
      tenth=$((done * 10 / total))
      if [ "$tenth" -gt "$shown" ]; then
        echo "    $done of $total build steps"
        shown=$tenth
      fi
    fi
  done
  [ -t 1 ] && printf '\r\033[K'
  return 0
}
started=$SECONDS
if ! cmake --preset native >"$build_log" 2>&1; then
  echo "=== configuring the build failed:" >&2
  cat "$build_log" >&2
  exit 1
fi
: >"$build_log"
if ! cmake --build --preset native --target poscomm poshost posctl 2>&1 | show_progress; then
  echo "=== the build failed:" >&2
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$build_log" >&2 || true
  exit 1
fi
echo "=== built in $((SECONDS - started)) s"
bin=build/native/tools
poshost=$bin/poshost/poshost
posctl=$bin/posctl/posctl

# Keys for this run only; the library and the simulator read the same ones.
random_text() { LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c "$1" || true; }
random_pairs() {
  local pairs=() i
  for i in 1 2 3 4 5 6 7 8; do pairs+=("$(LC_ALL=C tr -dc '0-9' </dev/urandom | head -c 2 || true)"); done
  (IFS=,; echo "${pairs[*]}")
}
export POSCOMM_CIPHER_PHRASE_24="$(random_text 24)"
export POSCOMM_CIPHER_PHRASE_12="$(random_text 12)"
export POSCOMM_ENVELOPE_DEFAULT_KEY="$(random_pairs)"

run_dir=$(mktemp -d)
host_pid=""
stop_host() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  rm -rf "$run_dir" "$build_log"
}
trap stop_host EXIT

console_option=()
[ -n "$console_port" ] && console_option=(--console "$console_port")
"$poshost" --listen 127.0.0.1:0 "${console_option[@]}" >"$run_dir/poshost.out" \
  2>"$run_dir/poshost.log" &
host_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n '1s/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$run_dir/poshost.out")
  [ -n "$port" ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "poshost did not start:" >&2
  cat "$run_dir/poshost.log" >&2
  exit 1
fi
echo "=== poshost listening on 127.0.0.1:$port"
if [ -n "$console_port" ]; then
  sleep 0.2
  echo "=== $(sed -n 2p "$run_dir/poshost.out"): open it now to watch the transactions"
  sleep 3
fi

export POSCTL_HOST=127.0.0.1 POSCTL_PORT=$port POSCTL_MID=1234567890 POSCTL_TID=12345678
export POSCTL_OWNIP=127.0.0.1
echo "=== posctl's connection for every step below (with this run's keys in the environment):"
echo "export POSCTL_HOST=$POSCTL_HOST POSCTL_PORT=$POSCTL_PORT POSCTL_MID=$POSCTL_MID POSCTL_TID=$POSCTL_TID POSCTL_OWNIP=$POSCTL_OWNIP"

approved_card=4938410000000018   # the simulator's test cards (docs/poshost.md)
declined_card=4938410000000059   # declined 05 DO NOT HONOUR
campaign_card=4938410000003004   # campaign messages; three KOI campaigns

# posctl COMMAND ARGS... with the exit status it must end with: shows the
# answer and keeps it in $answer for the next step.
answer=""
step() {
  local expected=$1 title=$2
  shift 2
  [ -n "$console_port" ] && sleep 1
  echo
  echo "--- $title"
  echo "\$ $posctl $*"
  local status=0
  answer=$("$posctl" "$@" 2>"$run_dir/posctl.err") || status=$?
  [ -n "$answer" ] && echo "$answer"
  cat "$run_dir/posctl.err" >&2
  if [ "$status" -ne "$expected" ]; then
    echo "posctl ended with $status, expected $expected" >&2
    exit 1
  fi
}
field() { awk -v name="$1" '$1 == name { print $2 }' <<<"$answer"; }

step 0 "Authorisation of 150.00" auth --ccno $approved_card --expdate 3012 --cvc 123 --amount 15000
step 0 "Its capture" capture --hostlogkey "$(field hostlogkey)" --authcode "$(field authcode)" \
  --amount 15000
step 0 "A sale of 42.50, with campaign messages" sale --ccno $campaign_card --expdate 3012 \
  --cvc 123 --amount 4250
step 0 "Its reversal" reverse --hostlogkey "$(field hostlogkey)" --trancode 5
step 0 "A point inquiry, as JSON" point-inquiry --ccno $approved_card --expdate 3012 --json
step 1 "A declined sale" sale --ccno $declined_card --expdate 3012 --cvc 123 --amount 9900
step 0 "A KOI campaign inquiry" koi-inquiry --ccno $campaign_card
step 0 "A VFT plan inquiry, 3 instalments" vft-inquiry --ccno $approved_card --vftcode VF06 \
  --amount 30000 --instnumber 3
step 0 "The VFT sale on that plan" vft-sale --ccno $approved_card --expdate 3012 --cvc 123 \
  --vftcode VF06 --amount 30000 --instnumber 3
echo
if [ -n "$console_port" ] && [ -t 0 ]; then
  read -r -p "=== done; the console stays up: press Enter to stop poshost " _
fi
echo "=== done; stopping poshost"
cat <<EOT

To try it by hand: start the same host on a port of your own with the fake keys of
docs/poscomm.keys.example, and run a sale against it from a second terminal.

  export POSCOMM_KEYFILE=\$PWD/docs/poscomm.keys.example
  $poshost --listen 127.0.0.1:7000

  export POSCOMM_KEYFILE=\$PWD/docs/poscomm.keys.example
  export POSCTL_PORT=7000 POSCTL_MID=1234567890 POSCTL_TID=12345678
  $posctl sale --ccno $approved_card --expdate 3012 --cvc 123 --amount 4250

More in README.md ("Try it by hand") and docs/poshost.md.
EOT
