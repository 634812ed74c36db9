#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's private prefix.
# WINEPREFIX defaults to <build>/wineprefix, found from the current directory
# (CTest runs each test in its build folder).
set -e
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  export WINEPREFIX="$dir/wineprefix"
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec wine "$@"
