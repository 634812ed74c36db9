#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test both platforms.
# Installs nothing when everything is there already.
set -euo pipefail

packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcrypto++-dev libcrypto++-utils libcli11-dev nlohmann-json3-dev
  mingw-w64 g++-mingw-w64-i686 mingw-w64-tools wine wine32:i386 valgrind clang
  libclang-rt-14-dev libwine-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
