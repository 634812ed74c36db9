#!/usr/bin/env bash
# Runs a Windows test program under Wine against the native host simulator:
# throw-away keys in the environment of both, poshost on a free loopback port
# (POSHOST_PORT) that knows the merchant 1234567890 by its own key list
# (POSHOST_MERCHANT_KEYS), stopped again at the end.
# Usage: run_against_poshost.sh POSHOST_EXE WINE_RUN PROGRAM [ARGS...]
set -euo pipefail
poshost=$1 wine_run=$2
shift 2
if [ ! -x "$poshost" ]; then
  echo "skipped: no native poshost at $poshost (build the native preset first, or set POSHOST_EXE)"
  exit 77
fi

random_text() { LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c "$1"; }
random_list() { local i out=""; for i in 1 2 3 4 5 6 7 8; do out+="${out:+,}$((RANDOM % 90 + 10))"; done; echo "$out"; }
export POSCOMM_CIPHER_PHRASE_24="$(random_text 24)"
export POSCOMM_CIPHER_PHRASE_12="$(random_text 12)"
export POSCOMM_ENVELOPE_DEFAULT_KEY="$(random_list)"
export POSHOST_MERCHANT_KEYS="$(random_list)"

log=$(mktemp)
"$poshost" --listen 127.0.0.1:0 --envelope-key "1234567890=$POSHOST_MERCHANT_KEYS" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
line=""
for _ in $(seq 100); do
  line=$(head -n 1 "$log")
  [ -n "$line" ] && break
  sleep 0.1
done
port=$(grep -o '[0-9]\+' <<<"$line" | tail -n 1 || true)
if [ -z "$port" ]; then
  echo "poshost did not report its port:"; cat "$log"; exit 1
fi
export POSHOST_PORT=$port
"$wine_run" "$@"
