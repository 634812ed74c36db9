#!/usr/bin/env bash
# Registers posauto.dll in the build's Wine prefix, runs the VBScript and the
# JScript client with cscript (first with poscomm.dll out of reach, then
# against the native poshost through poscomm.dll when poshost is built), and
# unregisters it again.
# Usage: run_script_clients.sh POSAUTO_DLL POSCOMM_DLL SCRIPT_DIR [POSHOST]
set -u
posauto_dll=$1 poscomm_dll=$2 script_dir=$3 poshost=${4:-}

dir=$PWD
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
export WINEPREFIX="$dir/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Throw-away keys, shared by poscomm.dll and poshost.
export POSCOMM_CIPHER_PHRASE_24="TESTPHRASE-24-CHARACTERS" POSCOMM_CIPHER_PHRASE_12="TESTPHRASE12"
export POSCOMM_ENVELOPE_DEFAULT_KEY="11,22,33,44,55,66,77,88"
unset POSCOMM_KEYFILE

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
winpath() { echo "Z:${1//\//\\}"; }

stage="$dir/tests/posauto_script_clients"
rm -rf "$stage"
mkdir -p "$stage/alone" "$stage/with_library"
cp "$posauto_dll" "$stage/alone/posauto.dll"
cp "$script_dir"/posauto_client.vbs "$script_dir"/posauto_client.js "$stage/alone/"
cp "$script_dir"/posauto_client.vbs "$script_dir"/posauto_client.js "$stage/with_library/"
cp "$poscomm_dll" "$stage/with_library/poscomm.dll"
examples="$script_dir/../../../examples"
cp "$examples/sale.vbs" "$examples/sale.js" "$stage/with_library/"
server=$(winpath "$stage/alone/posauto.dll")

clsid='HKCR\CLSID\{F2A2ECEB-9452-4E2E-B2BF-83FA183E67F9}'
iid='HKCR\Interface\{D005A0E5-8368-4AB7-8793-C9967EB72608}'
libid='HKCR\TypeLib\{E50E7EAC-A662-4EFA-AC46-97A7879F26A2}'
progid='HKCR\posauto.QELTarvixClass'
query() { timeout 60 wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }

# Runs one script client in a folder; its last line must be "N passed, 0 failed".
run_client() {
  local folder=$1 script=$2; shift 2
  local output
  output=$(cd "$folder" && timeout 300 wine cscript //nologo "$script" "$@" </dev/null 2>&1 | tr -d '\r')
  local status=$?
  echo "$output" | grep -v '^$' | sed "s|^|  $script $1: |"
  local summary
  summary=$(echo "$output" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1)
  if [ -z "$summary" ]; then
    fail "$script $*: no summary line (a script error?)"
  elif ! echo "$summary" | grep -q ' 0 failed$' || [ $status -ne 0 ]; then
    fail "$script $*: $summary"
  fi
}

for attempt in 1 2; do
  timeout 120 wine regsvr32 /s "$server" </dev/null >/dev/null 2>&1 \
    || fail "regsvr32, attempt $attempt"
done
query "$clsid\\InprocServer32" | grep -q 'ThreadingModel.*Apartment' || fail "threading model"
query "$clsid\\InprocServer32" | grep -qi 'alone\\posauto.dll' || fail "server path"
query "$progid\\CLSID" | grep -qi 'F2A2ECEB-9452-4E2E-B2BF-83FA183E67F9' || fail "ProgID to class"
query "$clsid\\ProgID" | grep -q 'posauto.QELTarvixClass' || fail "class to ProgID"
query "$clsid\\VersionIndependentProgID" | grep -q 'posauto.QELTarvixClass' \
  || fail "version-independent ProgID"
query "$clsid\\TypeLib" | grep -qi 'E50E7EAC' || fail "class to type library"
query "$iid\\TypeLib" | grep -qi 'E50E7EAC' || fail "interface registered with its type library"
# The automation marshaller serves the interface.
query "$iid\\ProxyStubClsid32" | grep -qi '00020424-0000-0000-C000-000000000046' \
  || fail "interface marshalled from its type library"
query "$libid\\1.0\\409\\win32" | grep -qi 'posauto.dll' || fail "type library registered"

# poscomm.dll is not in the folder, nor on the system's search path.
run_client "$stage/alone" posauto_client.vbs missing
run_client "$stage/alone" posauto_client.js missing

if [ -n "$poshost" ] && [ -x "$poshost" ]; then
  log="$stage/poshost.log"
  coproc POSHOST { exec "$poshost" --listen 127.0.0.1:0 --log "$log" 2>&1; }
  read -r -t 20 line <&"${POSHOST[0]}" || line=""
  port=${line##*:}
  if [[ "$line" == "listening on 127.0.0.1:"* ]]; then
    # poscomm.dll beside the script client: found through the current folder.
    run_client "$stage/with_library" posauto_client.vbs host "$port"
    run_client "$stage/with_library" posauto_client.js host "$port"
    # The examples of the README, as a user runs them.
    for example in sale.vbs sale.js; do
      output=$(cd "$stage/with_library" && timeout 120 wine cscript //nologo "$example" 127.0.0.1 \
        "$port" 1234567890 12345678 4938410000000018 3012 123 1000 </dev/null 2>&1 | tr -d '\r')
      status=$?
      echo "$output" | sed "s|^|  $example: |"
      if [ $status -ne 0 ] || ! echo "$output" | grep -q '^approved *1$'; then
        fail "example $example"
      fi
    done
  else
    fail "poshost did not start: $line"
  fi
  kill "$POSHOST_PID" 2>/dev/null
  wait "$POSHOST_PID" 2>/dev/null
elif [ -n "${CI:-}" ]; then
  fail "poshost is not built (native preset): CI must run the transactions against it"
else
  echo "poshost is not built (native preset): the transactions against it are left out"
fi

for attempt in 1 2; do
  timeout 120 wine regsvr32 /u /s "$server" </dev/null >/dev/null 2>&1 \
    || fail "regsvr32 /u, attempt $attempt"
done
for key in "$clsid" "$progid" "$iid" "$libid"; do
  timeout 60 wine reg query "$key" </dev/null >/dev/null 2>&1 && fail "still registered: $key"
done

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "script clients passed"
