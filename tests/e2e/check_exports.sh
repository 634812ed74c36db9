#!/usr/bin/env sh
# libposcomm.so exports the Qel_ functions and nothing else.
# Usage: check_exports.sh LIBRARY NAME...
library=$1
shift
exported=$(nm -D --defined-only "$library" | awk '{print $3}')
status=0
for name in "$@"; do
  echo "$exported" | grep -qx "$name" || { echo "missing export: $name"; status=1; }
done
others=$(echo "$exported" | grep -v '^Qel_' | grep -v '^$')
[ -z "$others" ] || { echo "exported beyond the API:"; echo "$others"; status=1; }
exit $status
