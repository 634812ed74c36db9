#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, by group, and nothing when
# everything is there already.
# Usage: scripts/install-deps.sh [group...]   (default: all)
#   native   the Linux toolchain and the libraries of the library, the tools
#            and their tests (what scripts/demo.sh needs), and a locale with a
#            decimal comma for the locale test
#   bench    Google Benchmark
#   win32    mingw-w64 and Wine (32-bit Windows build and its tests)
#   fuzz     clang and its sanitizer runtimes (scripts/fuzz.sh)
#   valgrind Valgrind (scripts/valgrind.sh)
#   sdk      what installs and packages the SDK and checks it (scripts/sdk.sh):
#            abigail-tools, the Debian packaging tools, lintian, pkg-config,
#            zip, man
#   bindings Python's pytest, pip, setuptools, wheel and venv (and the wheel files
#            of setuptools and wheel, for a venv of another python3), and mono's
#            C# compiler
#            (the Python and .NET bindings' tests)
#   console  Debian's Chromium, and Node.js with npm when the machine has none
#            (the browser test of poshost's console)
#   all      every group
set -euo pipefail

declare -A group
group[native]="cmake ninja-build g++ googletest libgtest-dev libgmock-dev libssl-dev
  libcrypto++-dev libcrypto++-utils libcli11-dev nlohmann-json3-dev libsqlite3-dev sqlite3 locales pkg-config libcpp-httplib-dev
  libyaml-cpp-dev python3 clang-format"
group[bench]="libbenchmark-dev"
group[win32]="mingw-w64 g++-mingw-w64-i686 mingw-w64-tools wine wine32:i386 libwine-dev"
group[fuzz]="clang libclang-rt-14-dev"
group[valgrind]="valgrind"
group[bindings]="python3-pytest python3-pip python3-setuptools python3-wheel python3-venv python3-setuptools-whl
  python3-wheel-whl mono-mcs"
group[console]="chromium"
group[sdk]="abigail-tools dpkg-dev debhelper lintian pkg-config zip unzip man-db"
all_groups=(native bench win32 fuzz valgrind bindings console sdk)

# The locale whose decimal point is a comma (TextToDouble's locale test).
comma_locale=de_DE

wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(all)
packages=()
for name in "${wanted[@]}"; do
  if [ "$name" = all ]; then
    for g in "${all_groups[@]}"; do packages+=(${group[$g]}); done
  elif [ -n "${group[$name]+set}" ]; then
    packages+=(${group[$name]})
  else
    echo "install-deps.sh: unknown group '$name' (groups: ${all_groups[*]} all)" >&2
    exit 2
  fi
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Node.js and npm come from Debian only where no other install provides them.
if [[ " ${packages[*]} " == *" chromium "* ]] && ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
    $sudo dpkg --add-architecture i386
  fi
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ " ${packages[*]} " == *" locales "* ]] && ! locale -a 2>/dev/null | grep -ix "$comma_locale\.utf-\?8" >/dev/null; then
  echo "generating the locale $comma_locale.UTF-8"
  $sudo localedef -i "$comma_locale" -c -f UTF-8 "$comma_locale.UTF-8"
fi
