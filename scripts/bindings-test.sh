#!/usr/bin/env bash
# The Python and .NET bindings against a poshost of their own, on the native
# build: installs the Python package offline into the build folder and runs its
# pytest cases, then builds the C# binding with mono's mcs and runs its test
# program. Usage: scripts/bindings-test.sh [build folder, default build/native]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/native}
library=$build/poscomm/libposcomm.so
poshost=$build/tools/poshost/poshost
out=$build/bindings
rm -rf "$out"
mkdir -p "$out/dotnet"

# Debian's interpreter, whose site packages hold python3-pytest (another
# python3 may come first on PATH).
python=/usr/bin/python3
echo "--- python: pip install (offline) and pytest"
# From a copy, since setuptools builds inside the source folder.
cp -r bindings/python "$out/python-source"
"$python" -m pip install --quiet --no-build-isolation --no-index --no-warn-script-location \
  --target "$out/python" "$out/python-source"
(cd bindings/python &&
  PYTHONPATH="$PWD/../../$out/python" POSCOMM_LIBRARY="$PWD/../../$library" \
  POSHOST="$PWD/../../$poshost" "$python" -m pytest -q -p no:cacheprovider tests)

echo "--- dotnet: mcs and the mono test program"
mcs -nologo -warnaserror -target:library -out:"$out/dotnet/Poscomm.dll" bindings/dotnet/Poscomm.cs
mcs -nologo -warnaserror -r:"$out/dotnet/Poscomm.dll" -out:"$out/dotnet/PoscommTests.exe" \
  bindings/dotnet/tests/PoscommTests.cs
# With the versioned runtime library in the build, bind it the way an
# installation does (Poscomm.dll.config); else through the development name.
if [ -e "$library.2" ]; then cp bindings/dotnet/Poscomm.dll.config "$out/dotnet/"; fi
LD_LIBRARY_PATH="$(dirname "$library")" mono "$out/dotnet/PoscommTests.exe" "$poshost"
