#!/usr/bin/env bash
# Sets up, builds and starts Ixo under Wine on the stand-in engine.
#   tools/run.sh                      run until the window is closed
#   tools/run.sh --screenshot F.png   wait for the window, save a screenshot, exit
# Uses $DISPLAY when it answers, else a virtual display of its own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${IXO_OUT:-$root/out}
shot=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) shot=$(realpath -m "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

"$root/tools/build.sh"
. "$root/tools/wine-env.sh"
ixo_display
ixo_wine_prefix "$out/wine-run"

exe="$out/x64/Ixo/Ixo.exe"
# The stand-in engine serves the client's delegate, as the real engine would.
export IXO_ENGINE_FRAMEWORK=1
# Its pages come from a headless Chromium of this run's own, stopped at the end;
# without one the engine paints plain pages and says why.
chromium_dir=$out/chromium-run
if address=$(python3 "$root/tools/ixo_chromium.py" start --dir "$chromium_dir"); then
  export IXO_ENGINE_CHROMIUM=$address
fi
trap 'python3 "$root/tools/ixo_chromium.py" stop --dir "$chromium_dir"; kill ${IXO_XVFB_PID:-} 2>/dev/null || true' EXIT
export IXO_ENGINE_START_URL=${IXO_ENGINE_START_URL:-file://$root/tools/ixo_welcome.html}
# A user-data directory of this tree's own, kept between runs: its first run
# shows the first-run window, and the browser opens once it is finished.
data_dir=$out/run-data
mkdir -p "$data_dir"
args=("--user-data-dir=$(winepath -w "$data_dir")" "${args[@]+"${args[@]}"}")
if [ -z "$shot" ]; then
  wine "$exe" "${args[@]+"${args[@]}"}"
  exit $?
fi

wine "$exe" "${args[@]+"${args[@]}"}" &
pid=$!
found=""
for i in $(seq 1 300); do
  # The shell window (titled "Ixo"), not the engine's own window before it is hosted.
  if xdotool search --onlyvisible --name '^Ixo$' >/dev/null 2>&1; then found=1; break; fi
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if [ -z "$found" ]; then
  echo "[run] Ixo showed no window" >&2
  wineserver -k 2>/dev/null || true
  exit 1
fi
# The engine's own window shows first and the shell's first paint takes a
# moment, so wait for a settled, painted screen.
ixo_settled_screenshot "$shot"
echo "[run] screenshot saved to $shot"
wineserver -k 2>/dev/null || true
wait $pid 2>/dev/null || true
