#!/usr/bin/env bash
# Builds the Windows SDK folder dist/poscomm-VERSION-win32/ and its zip from
# the win32 preset: the two DLLs, the import libraries and the export list,
# the header, the type library, the registration scripts, the examples and
# a README for Windows integrators.
# Usage: scripts/package-win32.sh   (builds poscomm.dll and posauto.dll when needed)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(poscomm VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=build/win32
[ -f $build/CMakeCache.txt ] || cmake --preset win32 >/dev/null
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
cmake --build --preset win32 --target poscomm posauto -- -j"$jobs" >/dev/null

name=poscomm-$version-win32
out=dist/$name
rm -rf "$out" "dist/$name.zip"
mkdir -p "$out/include/poscomm" "$out/lib" "$out/examples"

cp $build/poscomm/poscomm.dll $build/posauto/com/posauto.dll "$out/"
i686-w64-mingw32-strip --strip-debug "$out/poscomm.dll" "$out/posauto.dll"
cp $build/posauto/com/generated/posauto/com/posauto.tlb "$out/"
cp poscomm/api/poscomm.h "$out/include/poscomm/"
# The export list as callers link against it: each undecorated name with the
# byte count of its arguments (the build's own list maps names to bodies).
{
  echo "LIBRARY poscomm.dll"
  echo "EXPORTS"
  sed -n 's/^ *\(Qel_[A-Za-z0-9_]*\) *= *Qel_[A-Za-z0-9_]*\(@[0-9]*\).*/    \1\2/p' poscomm/api/poscomm.def
} >"$out/lib/poscomm.def"
[ "$(grep -c '^    Qel_' "$out/lib/poscomm.def")" -eq 15 ] || { echo "poscomm.def: not 15 exports"; exit 1; }
# poscomm.lib binds _Qel_X@N to the undecorated export Qel_X, as a stdcall
# declaration of poscomm.h expects; libposcomm.dll.a is the one of the link.
i686-w64-mingw32-dlltool --kill-at --input-def "$out/lib/poscomm.def" --dllname poscomm.dll \
  --output-lib "$out/lib/poscomm.lib"
cp $build/poscomm/libposcomm.dll.a "$out/lib/"

cp examples/sale.vbs examples/sale.js examples/sale_win32.cpp tests/consumer/sale.c "$out/examples/"
cp docs/poscomm.keys.example "$out/"
for file in packaging/win32/README.txt packaging/win32/register.cmd packaging/win32/unregister.cmd; do
  # Windows line ends for the texts a Windows user opens.
  sed 's/$/\r/' "$file" >"$out/$(basename "$file")"
done
for file in "$out"/examples/* "$out/poscomm.keys.example" "$out/include/poscomm/poscomm.h" "$out/lib/poscomm.def"; do
  sed -i 's/\r*$/\r/' "$file"
done

(cd dist && rm -f "$name.zip" && zip -qr "$name.zip" "$name")
echo "dist/$name/ and dist/$name.zip"
