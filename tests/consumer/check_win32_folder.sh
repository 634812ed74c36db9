#!/usr/bin/env bash
# The Windows SDK folder as a Windows integrator meets it: unpacked from its
# zip into a fresh Wine prefix, posauto registered with register.cmd, the
# VBScript example run against poshost, the C++ example (GetProcAddress) and
# the C example (header and import library) built from the folder alone and
# run against poshost too, and unregister.cmd removing the class again.
# Usage: check_win32_folder.sh ZIP POSHOST
set -uo pipefail
zip=$(realpath "$1") poshost=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(cd "$here/../.." && pwd)/build/sdk/win32
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export POSCOMM_CIPHER_PHRASE_24="TESTPHRASE-24-CHARACTERS" POSCOMM_CIPHER_PHRASE_12="TESTPHRASE12"
export POSCOMM_ENVELOPE_DEFAULT_KEY="11,22,33,44,55,66,77,88"
unset POSCOMM_KEYFILE

(cd "$work" && unzip -q "$zip") || { echo "cannot unpack $zip"; exit 1; }
sdk=$(ls -d "$work"/poscomm-*-win32)
# One Wine server for the whole check (each start would wait for a new one).
mkdir -p "$WINEPREFIX"
wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!
poshost_pid=""
trap 'kill $poshost_pid 2>/dev/null; wineserver -k 2>/dev/null; wait $server 2>/dev/null' EXIT
timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
winebin=$(command -v wine)
wine() { timeout 120 "$winebin" "$@" </dev/null 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
registered() { wine reg query 'HKCR\posauto.QELTarvixClass\CLSID' | grep '{' >/dev/null; }

(cd "$sdk" && wine cmd /c register.cmd) | sed 's/^/  register.cmd: /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "register.cmd"
registered || fail "posauto.QELTarvixClass is not registered"

coproc POSHOST { exec "$poshost" --listen 127.0.0.1:0 --quiet; }
poshost_pid=$POSHOST_PID
read -r -t 20 line <&"${POSHOST[0]}" || line=""
port=${line##*:}
sale=(127.0.0.1 "$port" 1234567890 12345678 4938410000000018 3012 123 1000)
if [[ "$line" != "listening on 127.0.0.1:"* ]]; then
  fail "poshost did not start: '$line'"
else
  # From the folder itself: poscomm.dll is found in the current folder.
  output=$(cd "$sdk" && wine cscript //nologo 'examples\sale.vbs' "${sale[@]}")
  echo "$output" | sed 's/^/  sale.vbs: /'
  grep -q '^approved *1$' <<<"$output" || fail "sale.vbs against poshost"

  i686-w64-mingw32-g++ -O2 -Wall -Wextra -Werror -static -o "$sdk/sale_win32.exe" "$sdk/examples/sale_win32.cpp" \
    || fail "examples/sale_win32.cpp does not build"
  i686-w64-mingw32-gcc -O2 -Wall -Werror -static -I"$sdk/include" -o "$sdk/sale_c.exe" \
    "$sdk/examples/sale.c" "$sdk/lib/poscomm.lib" || fail "examples/sale.c does not build with poscomm.lib"
  if [ -f "$sdk/sale_win32.exe" ]; then
    output=$(cd "$sdk" && wine sale_win32.exe "${sale[@]}"); status=$?
    echo "$output" | sed 's/^/  sale_win32.exe: /'
    [ $status -eq 0 ] || fail "sale_win32.exe against poshost (status $status)"
  fi
  if [ -f "$sdk/sale_c.exe" ]; then
    output=$(cd "$sdk" && wine sale_c.exe 127.0.0.1 "$port"); status=$?
    echo "  sale_c.exe: $output"
    [ $status -eq 0 ] || fail "sale_c.exe against poshost (status $status)"
  fi
fi

(cd "$sdk" && wine cmd /c unregister.cmd) | sed 's/^/  unregister.cmd: /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "unregister.cmd"
registered && fail "posauto.QELTarvixClass is still registered"

if [ $failures -ne 0 ]; then
  echo "$failures failures in the Windows folder"
  exit 1
fi
echo "Windows folder: registered, the examples ran a sale, unregistered"
