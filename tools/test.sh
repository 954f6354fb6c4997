#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under Wine.
# Extra arguments go to ctest (for example -R foundation).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${IXO_OUT:-$root/out}
"$root/tools/build.sh"

. "$root/tools/wine-env.sh"
export TZ=UTC
mkdir -p "$out"
xvfb_logs=$out/xvfb-logs
rm -rf "$xvfb_logs"
mkdir -p "$xvfb_logs"
IXO_XVFB_LOG=$xvfb_logs/shared.log ixo_display
jobs=$(nproc)

# Areas that move the pointer, take the foreground or type real keys each get
# a desktop of their own for their run (ctest resource "desktop"): an X display
# and a Wine prefix with its own server, so several run side by side. The
# other areas share the first display and prefix.
desktops=${IXO_TEST_DESKTOPS:-$((jobs / 2))}
[ "$desktops" -ge 1 ] 2>/dev/null || desktops=1
[ "$desktops" -le 4 ] || desktops=4
export IXO_TEST_DESKTOPS_DIR=$out/test-desktops
rm -rf "$IXO_TEST_DESKTOPS_DIR"
mkdir -p "$IXO_TEST_DESKTOPS_DIR"
prefixes=("$out/wine-test")
xvfbs=(${IXO_XVFB_PID:-})
stop_all() {
  local p
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  kill "${xvfbs[@]}" 2>/dev/null || true
}
trap stop_all EXIT

# A server left by a run that was killed still holds the X display of that
# run: its programs would fail on the new one.
WINEPREFIX=$out/wine-test wineserver -k 2>/dev/null || true
ixo_wine_prefix "$out/wine-test" desktop
setups=()
slots=""
for k in $(seq 1 "$desktops"); do
  IXO_XVFB_LOG=$xvfb_logs/desktop-$k.log ixo_start_xvfb
  xvfbs+=("$IXO_NEW_XVFB_PID")
  prefix=$out/wine-test-$k
  prefixes+=("$prefix")
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  printf 'DISPLAY=%s\nWINEPREFIX=%s\n' "$IXO_NEW_DISPLAY" "$prefix" > "$IXO_TEST_DESKTOPS_DIR/$k.env"
  (export DISPLAY=$IXO_NEW_DISPLAY; ixo_wine_prefix "$prefix" desktop) &
  setups+=($!)
  slots+="${slots:+,}{\"id\":\"$k\",\"slots\":1}"
done
for pid in "${setups[@]}"; do wait "$pid"; done
resources=$IXO_TEST_DESKTOPS_DIR/resources.json
echo "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"desktop\":[$slots]}]}" > "$resources"

status=0
# x86 first, so the x64 summary closes the run.
for arch in x86 x64; do
  if ctest --test-dir "$out/$arch" -N 2>/dev/null | grep -q 'Total Tests: [1-9]'; then
    ctest --test-dir "$out/$arch" --output-on-failure -j "$jobs" --resource-spec-file "$resources" "$@" ||
      status=1
  fi
done
# What the X servers said (a refused client, a lost connection) explains a
# window that could not be made.
if [ "$status" -ne 0 ]; then
  for log in "$xvfb_logs"/*.log; do
    [ -s "$log" ] || continue
    echo "[test] X server log $(basename "$log"):"
    tail -n 40 "$log"
  done
  # Last, so that a run whose output is seen only by its end names what failed.
  python3 "$root/tools/test_failures.py" "$out/x86" "$out/x64" || true
fi
exit $status
