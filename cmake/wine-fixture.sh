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
    # The server needs the prefix folder to exist, even before wineboot fills it.
    mkdir -p "$WINEPREFIX"
    # A server left on this build's own prefix (an interrupted run, a program
    # started by hand) would keep ours from starting: end it first.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    # In the foreground of a background job, so that its process can be watched;
    # detached from CTest's pipes, so that CTest does not wait for it.
    wineserver -f -p </dev/null >/dev/null 2>&1 &
    server=$!
    if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i </dev/null >/dev/null 2>&1; fi
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    # Without a persistent server every Wine start whose output goes through a
    # pipe waits for a fresh server to wind down.
    if ! kill -0 "$server" 2>/dev/null; then
      echo "no persistent Wine server for $WINEPREFIX" >&2
      exit 1
    fi
    echo "wine prefix ready: $WINEPREFIX"
    ;;
  stop)
    wineserver -k || true
    ;;
esac
