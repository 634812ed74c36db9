#!/usr/bin/env bash
# Builds the Debian packages libposcomm2, libposcomm-dev and poscomm-tools
# from a copy of the tree (dpkg-buildpackage writes beside the source folder,
# so the copy keeps that inside build/deb) and checks them with lintian.
# Usage: scripts/package-deb.sh [OUTDIR]   (default build/deb; the .deb files land there)
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(mkdir -p "${1:-build/deb}" && cd "${1:-build/deb}" && pwd)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
src=$out/poscomm-$version
rm -rf "$src" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$src"
# What git knows of (committed or not yet), without any build output.
git ls-files -co --exclude-standard -z | grep -zv '^build/\|^dist/' | xargs -0 cp --parents -t "$src"

jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
echo "=== dpkg-buildpackage (poscomm $version)"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b) \
  >"$out/build.log" 2>&1 || { tail -n 60 "$out/build.log"; echo "package build failed: $out/build.log"; exit 1; }
grep -E '^dpkg-(gensymbols|shlibdeps): warning' "$out/build.log" || true

echo "=== lintian"
status=0
lintian --fail-on error "$out"/*.changes || status=$?
[ $status -eq 0 ] || { echo "lintian found errors"; exit 1; }
ls -1 "$out"/*.deb
