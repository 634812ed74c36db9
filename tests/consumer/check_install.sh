#!/usr/bin/env bash
# Checks an installed poscomm as its users meet it: the files are where the
# packages say, the library is libposcomm.so.2 with the fifteen exports, the
# manual pages render and name every option the tools accept, and a program
# built against the installation (once through find_package, once through
# pkg-config) runs an approved sale against the installed poshost, as does
# the C++ client of the automation class.
# Usage: check_install.sh PREFIX [ROOT] [LIBDIR] [DOCDIR]
#   PREFIX  the installation prefix (/usr for the Debian packages)
#   ROOT    where that prefix is unpacked when it is not installed in place
#   LIBDIR  the library folder below PREFIX (default lib, Debian lib/<multiarch>)
#   DOCDIR  the documents folder below PREFIX (default share/doc/poscomm)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
prefix=$1 root=${2:-} libdir=${3:-lib} docdir=${4:-share/doc/poscomm}
top=$root$prefix lib=$root$prefix/$libdir

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Throw-away keys, shared by the library and poshost.
export POSCOMM_CIPHER_PHRASE_24="TESTPHRASE-24-CHARACTERS" POSCOMM_CIPHER_PHRASE_12="TESTPHRASE12"
export POSCOMM_ENVELOPE_DEFAULT_KEY="11,22,33,44,55,66,77,88"
unset POSCOMM_KEYFILE POSAUTO_POSCOMM
# An unpacked (not installed) tree is reached by the loader through the path.
[ -n "$root" ] && export LD_LIBRARY_PATH=$lib

# The files of the installation.
for file in "$libdir/libposcomm.so.2.3.4" "$libdir/libposcomm.so.2" "$libdir/libposcomm.so" \
  "$libdir/libposauto.so.2" "$libdir/libposauto.so" include/poscomm/poscomm.h \
  include/posauto/qel_tarvix_class.h include/posauto/automation_error.h \
  include/posauto/posauto_export.h "$libdir/cmake/poscomm/poscommConfig.cmake" \
  "$libdir/cmake/poscomm/poscommConfigVersion.cmake" "$libdir/pkgconfig/poscomm.pc" \
  bin/posctl bin/poshost share/man/man1/posctl.1 share/man/man1/poshost.1 \
  share/man/man3/poscomm.3 share/poscomm/poscomm.keys.example "$docdir/README.md" \
  "$docdir/poscomm.keys.example" "$docdir/examples/sale.c" \
  "$docdir/examples/sale.vbs" "$docdir/examples/sale_client.cpp"; do
  [ -e "$top/$file" ] || [ -e "$top/$file.gz" ] || fail "not installed: $prefix/$file"
done
soname=$(readelf -d "$lib/libposcomm.so.2.3.4" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libposcomm.so.2 ] || fail "SONAME of libposcomm.so.2.3.4: '$soname'"
[ "$(readlink -f "$lib/libposcomm.so")" = "$(readlink -f "$lib/libposcomm.so.2.3.4")" ] \
  || fail "libposcomm.so does not lead to libposcomm.so.2.3.4"
"$source_dir/tests/e2e/check_exports.sh" "$lib/libposcomm.so.2" Qel_CCTransaction \
  Qel_CCTransaction_KOI Qel_CCExTransaction Qel_CCExTransaction_KOI Qel_CCReturn \
  Qel_CCReversal Qel_Reversal2 Qel_PointTransaction Qel_PointReturn Qel_PointReversal \
  Qel_Reversal3 Qel_Return Qel_VFTTransaction_KOI Qel_VFTTransaction \
  Qel_KOIInquiryTransaction || fail "exports of libposcomm.so.2"

# The manual pages render without complaint and name every option and command.
page() { local f=$top/share/man/$1; [ -e "$f" ] || f=$f.gz; echo "$f"; }
render() { LC_ALL=C MANWIDTH=100 man --warnings -l "$1" 2>"$work/man.err"; }
for name in man1/posctl.1 man1/poshost.1 man3/poscomm.3; do
  render "$(page $name)" >"$work/$(basename $name).txt" || fail "man -l $name"
  [ -s "$work/man.err" ] && { fail "man -l $name warns:"; cat "$work/man.err"; }
  grep -q '^NAME' "$work/$(basename $name).txt" || fail "$name has no NAME section"
done
covers() {  # covers PAGE_TEXT WORD...
  local text=$1; shift
  for word in "$@"; do grep -qF -- "$word" "$text" || fail "$(basename "$text" .txt) lacks $word"; done
}
covers "$work/poshost.1.txt" $("$top/bin/poshost" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
commands=$("$top/bin/posctl" --help | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z0-9-]*\).*/\1/p')
[ -n "$commands" ] || fail "posctl --help lists no commands"
covers "$work/posctl.1.txt" $commands $("$top/bin/posctl" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
for command in $commands; do
  covers "$work/posctl.1.txt" $("$top/bin/posctl" "$command" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
done
# Every export and helper of the header, every setting of the README's configuration table.
readme=$top/$docdir/README.md; [ -e "$readme" ] || readme=$readme.gz
covers "$work/poscomm.3.txt" $(grep -oE 'Qel_[A-Za-z0-9_]+|static inline [a-z ]+\* *Qel[A-Za-z]+' \
  "$top/include/poscomm/poscomm.h" | grep -oE 'Qel[A-Za-z0-9_]+' | sort -u) \
  $(zcat -f "$readme" | sed -n '/^## Configuration/,/^## [^C]/p' | grep -oE 'POSCOMM_[A-Z0-9_]+' | sort -u)

# The installed README speaks of the installation, not of a source tree.
if zcat -f "$readme" | grep -nE 'build/native|\]\(docs/|`docs/|scripts/' >"$work/readme.paths"; then
  fail "the installed README names paths of the source tree:"; cat "$work/readme.paths"
fi
# Without keys, the installed poshost names the example key file that came with it.
env -u POSCOMM_CIPHER_PHRASE_24 -u POSCOMM_CIPHER_PHRASE_12 -u POSCOMM_ENVELOPE_DEFAULT_KEY \
  "$top/bin/poshost" --listen 127.0.0.1:0 >/dev/null 2>"$work/nokeys.err"
[ $? -eq 2 ] && grep -qF "$top/bin/../share/poscomm/poscomm.keys.example" "$work/nokeys.err" \
  || { fail "poshost without keys does not name the installed example key file:"; cat "$work/nokeys.err"; }

# Programs built against the installation only.
cmake -S "$here" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$top" >"$work/cmake.log" 2>&1 \
  && cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 \
  || { fail "consumer through find_package"; cat "$work/cmake.log"; }
pc_flags=$(PKG_CONFIG_PATH=$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root pkg-config --cflags --libs poscomm) \
  || fail "pkg-config poscomm"
cc -Wall -Werror -o "$work/sale-pkg-config" "$here/sale.c" $pc_flags 2>"$work/cc.log" \
  || { fail "consumer through pkg-config ($pc_flags)"; cat "$work/cc.log"; }

coproc POSHOST { exec "$top/bin/poshost" --listen 127.0.0.1:0 --quiet; }
server=$POSHOST_PID
read -r -t 20 line <&"${POSHOST[0]}" || line=""
port=${line##*:}
if [[ "$line" != "listening on 127.0.0.1:"* ]]; then
  fail "the installed poshost did not start: '$line'"
else
  expect_approved() {  # expect_approved WHAT COMMAND...
    local what=$1 output status; shift
    output=$(timeout 60 "$@" 2>&1); status=$?
    echo "  $what: $(echo "$output" | tr '\n' ' ' | cut -c1-110)"
    [ $status -eq 0 ] && grep -qi approved <<<"$output" || fail "$what (status $status)"
  }
  [ -x "$work/cmake/sale" ] && expect_approved "sale (find_package)" "$work/cmake/sale" 127.0.0.1 "$port"
  # Without a run path of its own, as the README builds it.
  [ -x "$work/sale-pkg-config" ] && expect_approved "sale (pkg-config)" \
    env LD_LIBRARY_PATH="$lib" "$work/sale-pkg-config" 127.0.0.1 "$port"
  # libposauto loads libposcomm.so.2 by that name.
  [ -x "$work/cmake/sale_client" ] && expect_approved "posauto sale_client" "$work/cmake/sale_client" \
    127.0.0.1 "$port" 1234567890 12345678 4938410000000018 3012 123 1000
  expect_approved "posctl sale" "$top/bin/posctl" sale --port "$port" --mid 1234567890 \
    --tid 12345678 --ccno 4938410000000018 --expdate 3012 --cvc 123 --amount 4250
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures in the installation at $top"
  exit 1
fi
echo "installation at $top: complete, and its programs run a sale"
