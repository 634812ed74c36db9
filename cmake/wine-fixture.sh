#!/usr/bin/env bash
# start: prepares the build's private Wine prefix and keeps a Wine server running;
# stop: ends it. Run by CTest from inside the build folder.
set -e
dir=$PWD
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
export WINEPREFIX="$dir/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
case "$1" in
  start)
    # Detach the server from CTest's pipes, so that CTest does not wait for it.
    wineserver -p </dev/null >/dev/null 2>&1 &
    if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i </dev/null >/dev/null 2>&1; fi
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    echo "wine prefix ready: $WINEPREFIX"
    ;;
  stop)
    wineserver -k || true
    ;;
esac
