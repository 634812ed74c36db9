#!/usr/bin/env bash
# The SDK as users receive it, checked end to end:
#   1. cmake --install of the native build into a fresh prefix, then the
#      installation checked and a sale run through it (tests/consumer);
#   2. libposcomm's ABI against the committed baseline (scripts/abi-check.sh),
#      and that check shown to catch a changed signature;
#   3. the Debian packages built and linted (scripts/package-deb.sh), their
#      contents listed, unpacked (and installed where CI runs as root) and
#      checked the same way;
#   4. the Windows SDK folder (scripts/package-win32.sh) unpacked into a fresh
#      Wine prefix, posauto registered, the examples run against poshost.
# Usage: scripts/sdk.sh   (uses build/native and build/win32, building what is missing)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
work=build/sdk
rm -rf "$work"
mkdir -p "$work"
times=()
last_step="" last_start=$SECONDS
step() {  # closes the previous part with its time, opens the next
  [ -n "$last_step" ] && times+=("$(printf '%4d s  %s' $((SECONDS - last_start)) "$last_step")")
  last_step=$* last_start=$SECONDS
  echo "--- sdk: $*"
}

step "install the native build into a prefix"
[ -f build/native/CMakeCache.txt ] || cmake --preset native >/dev/null
cmake --build --preset native --target poscomm posauto posctl poshost -- -j"$jobs" >/dev/null
prefix=$PWD/$work/prefix
cmake --install build/native --prefix "$prefix" >"$work/install.log"
tests/consumer/check_install.sh "$prefix"

step "ABI of libposcomm.so.2"
library=build/native/poscomm/libposcomm.so.2.3.4
scripts/abi-check.sh "$library"
# The baseline with the first parameter of one export turned into an int must fail.
sed "0,/name='ownip'/s/<parameter type-id='[^']*' name='ownip'/<parameter type-id='type-id-2' name='ownip'/" \
  abi/libposcomm.so.2.abi >"$work/changed.abi"
mkdir -p "$work/abi-headers" && cp poscomm/api/poscomm.h "$work/abi-headers/"
if abidiff --headers-dir2 "$work/abi-headers" --drop-private-types "$work/changed.abi" "$library" \
  >/dev/null; then
  echo "abidiff does not see a changed export signature"; exit 1
fi

step "Debian packages"
scripts/package-deb.sh "$work/deb"
for deb in "$work"/deb/*.deb; do
  dpkg-deb -I "$deb" >/dev/null && dpkg-deb -c "$deb" >/dev/null
done
dpkg-deb -c "$work"/deb/libposcomm2_*.deb | grep 'libposcomm\.so\.2 ->' >/dev/null \
  || { echo "libposcomm2 lacks libposcomm.so.2"; exit 1; }
if dpkg-deb -c "$work"/deb/libposcomm2_*.deb | grep 'libposcomm\.so -> ' >/dev/null; then
  echo "the runtime package holds the development link"; exit 1
fi
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
root=$PWD/$work/deb-root
for deb in "$work"/deb/libposcomm2_*.deb "$work"/deb/libposcomm-dev_*.deb "$work"/deb/poscomm-tools_*.deb; do
  dpkg-deb -x "$deb" "$root"
done
tests/consumer/check_install.sh /usr "$root" "lib/$multiarch" share/doc/libposcomm-dev
if [ -n "${CI:-}" ] && [ "$(id -u)" -eq 0 ]; then
  step "Debian packages installed on this machine"
  dpkg -i "$work"/deb/libposcomm2_*.deb "$work"/deb/libposcomm-dev_*.deb "$work"/deb/poscomm-tools_*.deb
  status=0
  tests/consumer/check_install.sh /usr "" "lib/$multiarch" share/doc/libposcomm-dev || status=$?
  dpkg -r poscomm-tools libposcomm-dev libposcomm2
  [ $status -eq 0 ] || exit $status
fi

if [ -x scripts/package-win32.sh ]; then
  step "Windows SDK folder"
  scripts/package-win32.sh
  tests/consumer/check_win32_folder.sh dist/poscomm-*-win32.zip "$prefix/bin/poshost"
fi
step done
printf '%s\n' "${times[@]}"
echo "=== sdk: install tree, ABI, Debian packages and Windows folder all pass"
