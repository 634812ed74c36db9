#!/usr/bin/env bash
# The Python and .NET bindings against a poshost of their own, on the native
# build: installs the Python package offline into a venv in the build folder
# as its README says and runs its pytest cases against it, then builds the C#
# binding with mono's mcs and runs its test program.
# Usage: scripts/bindings-test.sh [build folder, default build/native]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/native}
library=$build/poscomm/libposcomm.so
poshost=$build/tools/poshost/poshost
out=$build/bindings
rm -rf "$out"
mkdir -p "$out/dotnet"

# The documented install, offline: a venv of Debian's interpreter (another
# python3 may come first on PATH) that sees Debian's setuptools, wheel and
# pytest, and pip building with them.
echo "--- python: a venv, pip install --no-build-isolation (offline) and pytest"
/usr/bin/python3 -m venv --system-site-packages "$out/venv"
python=$PWD/$out/venv/bin/python
# From a copy, since setuptools builds inside the source folder.
cp -r bindings/python "$out/python-source"
"$python" -m pip install --quiet --no-build-isolation --no-index --no-warn-script-location \
  "$out/python-source"
# the installed package and its command, not the source folder
[ -x "$out/venv/bin/poscomm-sale" ] || { echo "poscomm-sale was not installed" >&2; exit 1; }
(cd "$out" && "$python" -c 'import poscomm, sys; sys.exit(0 if "/venv/" in poscomm.__file__ else 1)')
# Any other python3 (the first on PATH, which may not be Debian's): a venv of
# its own, given setuptools and wheel from Debian's wheel files first, as the
# package's README says.
other=$PWD/$out/venv-path-python
python3 -m venv "$other"
"$other/bin/python" -m pip install --quiet --no-index --find-links /usr/share/python-wheels \
  setuptools wheel
cp -r bindings/python "$out/python-source-2"
"$other/bin/python" -m pip install --quiet --no-build-isolation --no-index \
  --no-warn-script-location "$out/python-source-2"
(cd "$out" && "$other/bin/python" -c 'import poscomm')
echo "installed with $(python3 --version) too"
(cd bindings/python &&
  POSCOMM_LIBRARY="$PWD/../../$library" POSHOST="$PWD/../../$poshost" \
  "$python" -m pytest -q -p no:cacheprovider tests)

echo "--- dotnet: mcs and the mono test program"
mcs -nologo -warnaserror -target:library -out:"$out/dotnet/Poscomm.dll" bindings/dotnet/Poscomm.cs
mcs -nologo -warnaserror -r:"$out/dotnet/Poscomm.dll" -out:"$out/dotnet/PoscommTests.exe" \
  bindings/dotnet/tests/PoscommTests.cs
# With the versioned runtime library in the build, bind it the way an
# installation does (Poscomm.dll.config); else through the development name.
if [ -e "$library.2" ]; then cp bindings/dotnet/Poscomm.dll.config "$out/dotnet/"; fi
LD_LIBRARY_PATH="$(dirname "$library")" mono "$out/dotnet/PoscommTests.exe" "$poshost"
