#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under Wine.
# Extra arguments go to ctest (for example -R foundation).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${IXO_OUT:-$root/out}
"$root/tools/build.sh"

. "$root/tools/wine-env.sh"
export TZ=UTC
ixo_display
jobs=$(nproc)

ixo_wine_prefix "$out/wine-test" desktop
trap 'wineserver -k 2>/dev/null || true; kill ${IXO_XVFB_PID:-} 2>/dev/null || true' EXIT

status=0
# x86 first, so the x64 summary closes the run.
for arch in x86 x64; do
  if ctest --test-dir "$out/$arch" -N 2>/dev/null | grep -q 'Total Tests: [1-9]'; then
    ctest --test-dir "$out/$arch" --output-on-failure -j "$jobs" "$@" || status=1
  fi
done
exit $status
