#!/usr/bin/env bash
# Sets up, builds and starts Ixo under Wine on the stand-in engine, pointed at
# local stand-ins of the account's services: "Sign in" takes the login "ixo"
# with the password "secret".
#   tools/run.sh                      run until the window is closed
#   tools/run.sh --screenshot F.png   wait for the window, save a screenshot, exit
#   tools/run.sh --fresh              forget the profile (out/run-data) and the
#                                     local servers' accounts first
# Uses $DISPLAY when it answers, else a virtual display of its own.
set -euo pipefail
# A shell without job control starts its background jobs with Ctrl+C's
# signal ignored, and a shell cannot trap a signal ignored at its start: so
# `tools/run.sh &` would run on through every SIGINT. Start once more with
# the default handling, which the trap below then takes over.
if [ -z "${IXO_RUN_SIGNALS_RESET:-}" ]; then
  IXO_RUN_SIGNALS_RESET=1 exec env --default-signal=INT,QUIT "$0" "$@"
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${IXO_OUT:-$root/out}
shot=""
fresh=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) shot=$(realpath -m "$2"); shift 2 ;;
    --fresh) fresh=1; shift ;;
    *) args+=("$1"); shift ;;
  esac
done

"$root/tools/build.sh" --run
. "$root/tools/wine-env.sh"
ixo_display
ixo_wine_prefix "$out/wine-run"
. "$root/tools/local-services.sh"

exe="$out/x64/Ixo/Ixo.exe"
# The stand-in engine serves the client's delegate, as the real engine would.
export IXO_ENGINE_FRAMEWORK=1
# IXO_ENGINE_SIDEBAR_EXTENSION=1 in the caller's environment adds the
# built-in sidebar extension; off by default, since new tabs then open its
# new-tab page, which the stand-in leaves blank.
chromium_dir=$out/chromium-run
stop_all() {
  local chromium_stopping
  # Forgetting the authorities needs the prefix's server, so before it stops.
  ixo_services_untrust
  # Only this run's prefix: its server, and the program when still running
  # (before its Chromium, which it would miss).
  wineserver -k 2>/dev/null || true
  python3 "$root/tools/ixo_chromium.py" stop --dir "$chromium_dir" &
  chromium_stopping=$!
  ixo_services_stop
  wait "$chromium_stopping" || true
  [ -n "${IXO_XVFB_PID:-}" ] && kill "$IXO_XVFB_PID" 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# A user-data directory of this tree's own, kept between runs: its first run
# shows the first-run window, and the browser opens once it is finished.
data_dir=$out/run-data
if [ -n "$fresh" ]; then
  echo "[run] starting afresh: the profile $data_dir and the servers' state are removed"
  rm -rf "$data_dir" "$out/run-services"
fi
mkdir -p "$data_dir"
# The identity provider, account web server and sync server keep their
# accounts and ports from run to run, with a new authority each run; the
# prefix trusts that authority until the end and the profile is pointed at
# them.
services=""
trust=()
if ixo_services_start "$out/run-services/web" "$out/run-services/sync" ixo; then
  services=1
  trust=(--trust-cert "$out/run-services/web/test-server.pem")
fi
# Its pages come from a headless Chromium of this run's own, stopped at the
# end; without one the engine paints plain pages and says why. Its pages take
# the local servers' certificate, as they serve the sign-in page. It starts
# while the prefix takes the authorities.
python3 "$root/tools/ixo_chromium.py" start --dir "$chromium_dir" \
  "${trust[@]+"${trust[@]}"}" >/dev/null &
chromium_starting=$!
if [ -n "$services" ] && ixo_services_trust; then
  ixo_services_write "$data_dir"
else
  echo "[run] the local servers did not start: signing in cannot work this run" >&2
  ixo_services_stop
  rm -f "$data_dir/ixo_services.json"
fi
if wait "$chromium_starting"; then
  IXO_ENGINE_CHROMIUM=$(cat "$chromium_dir/address")
  export IXO_ENGINE_CHROMIUM
fi
export IXO_ENGINE_START_URL=${IXO_ENGINE_START_URL:-file://$root/tools/ixo_welcome.html}
args=("--user-data-dir=$(winepath -w "$data_dir")" "${args[@]+"${args[@]}"}")
# In the background, so Ctrl+C reaches the trap at once.
wine "$exe" "${args[@]+"${args[@]}"}" &
pid=$!
if [ -z "$shot" ]; then
  status=0
  wait $pid || status=$?
  exit $status
fi

found=""
for i in $(seq 1 300); do
  # The shell window (titled "Ixo"), not the engine's own window before it is hosted.
  if xdotool search --onlyvisible --name '^Ixo$' >/dev/null 2>&1; then found=1; break; fi
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if [ -z "$found" ]; then
  echo "[run] Ixo showed no window" >&2
  exit 1
fi
# The engine's own window shows first and the shell's first paint takes a
# moment, so wait for a settled, painted screen.
ixo_settled_screenshot "$shot"
echo "[run] screenshot saved to $shot"
