#!/usr/bin/env bash
# Compares the ABI of a built libposcomm.so.2 with the baseline kept in
# abi/libposcomm.so.2.abi, and fails on any difference: an export added,
# removed, or with a changed signature breaks every program built against
# libposcomm.so.2. The library needs its debug information (native preset,
# RelWithDebInfo) for signatures to be compared.
#
#   scripts/abi-check.sh LIBRARY            compare (CI does this)
#   scripts/abi-check.sh --update LIBRARY   write LIBRARY's ABI as the new baseline
#
# Update the baseline only on purpose: a compatible addition within 2.x, or
# together with a new SOVERSION (libposcomm.so.3) for an incompatible change.
# Commit the new abi/libposcomm.so.2.abi with the change that needs it.
set -euo pipefail
cd "$(dirname "$0")/.."

update=0
if [ "${1:-}" = --update ]; then update=1; shift; fi
library=${1:?usage: scripts/abi-check.sh [--update] LIBRARY}
baseline=abi/libposcomm.so.2.abi
# Only what the public header declares counts.
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
cp poscomm/api/poscomm.h "$headers/"

if [ $update -eq 1 ]; then
  mkdir -p abi
  # The exports and the types they reach; source paths without the checkout's folder.
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --headers-dir "$headers" \
    --drop-private-types --exported-interfaces-only "$library" | sed "s|path='$PWD/|path='|" \
    >"$baseline"
  echo "wrote $baseline"
  exit 0
fi

status=0
abidiff --no-show-locs --headers-dir2 "$headers" --drop-private-types "$baseline" "$library" \
  || status=$?
if [ $status -ne 0 ]; then
  echo "libposcomm's ABI differs from $baseline (abidiff status $status)." >&2
  echo "If the change is deliberate: scripts/abi-check.sh --update $library" >&2
  exit 1
fi
echo "ABI of $library matches $baseline"
