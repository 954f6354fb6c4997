#!/usr/bin/env bash
# Two Ixo programs side by side, each on a profile of its own, against local
# stand-ins of the account's services (identity provider, account web server,
# sync and key server), so a person can set up sync between them.
#   tools/run-sync-pair.sh                     run until both windows are closed (or Ctrl+C)
#   tools/run-sync-pair.sh --fresh             forget both profiles and the servers' state first
#   tools/run-sync-pair.sh --screenshot F.png  wait for both programs' first windows,
#                                              save one screenshot, stop everything
#   tools/run-sync-pair.sh --login NAME        the account's login (default "ixo")
# Everything lives in out/sync-pair/: the profiles first/ and second/ (kept
# between runs), the servers' directories, the Chromiums and the Wine prefix.
# Uses $DISPLAY when it answers, else a virtual display of its own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${IXO_OUT:-$root/out}
pair=$out/sync-pair
shot=""
fresh=""
login=ixo
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) shot=$(realpath -m "$2"); shift 2 ;;
    --fresh) fresh=1; shift ;;
    --login) login=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "[pair] unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$login" in
  ''|*[!A-Za-z0-9._-]*) echo "[pair] a login is letters, digits, '.', '_' or '-'" >&2; exit 2 ;;
esac

"$root/tools/build.sh" --run
web=$pair/web
sync=$pair/sync
if [ -n "$fresh" ]; then
  echo "[pair] starting afresh: both profiles and the servers' state are removed"
  rm -rf "$pair/first" "$pair/second" "$web" "$sync"
fi
mkdir -p "$pair/first" "$pair/second" "$web" "$sync"

# Two programs side by side need a wider screen than a single one.
export IXO_XVFB_SCREEN=${IXO_XVFB_SCREEN:-2560x1000x24}
. "$root/tools/wine-env.sh"
ixo_display
ixo_wine_prefix "$pair/wine"
. "$root/tools/local-services.sh"
place_tool=$out/x64/tools/ixo_place_window.exe

pids=()
stopped=""
stop_all() {
  # Not in the background subshells, which share this trap.
  [ "$BASHPID" = "$$" ] || return 0
  [ -n "$stopped" ] && return 0
  stopped=1
  echo "[pair] stopping what this run started"
  local pid
  for pid in "${pids[@]+"${pids[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  # Forgetting the authorities needs the prefix's server, so before it stops.
  ixo_services_stop
  # Only this run's prefix: its server, and every program still in it.
  wineserver -k 2>/dev/null || true
  python3 "$root/tools/ixo_chromium.py" stop --dir "$pair/chromium-first" 2>/dev/null || true
  python3 "$root/tools/ixo_chromium.py" stop --dir "$pair/chromium-second" 2>/dev/null || true
  [ -n "${IXO_XVFB_PID:-}" ] && kill "$IXO_XVFB_PID" 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

ixo_services_start "$web" "$sync" "$login"
ixo_services_trust
exe="$out/x64/Ixo/Ixo.exe"
export IXO_ENGINE_FRAMEWORK=1
export IXO_ENGINE_START_URL=${IXO_ENGINE_START_URL:-file://$root/tools/ixo_welcome.html}
start_program() {
  local name=$1 data=$pair/$1 address
  # The ports change with every start of the servers.
  ixo_services_write "$data"
  # A Chromium of its own: its own cookies, so each signs in by itself; its
  # pages take the local servers' certificate.
  address=$(python3 "$root/tools/ixo_chromium.py" start --dir "$pair/chromium-$name" \
    --trust-cert "$web/test-server.pem")
  IXO_ENGINE_CHROMIUM=$address wine "$exe" "--user-data-dir=$(winepath -w "$data")" \
    </dev/null >"$pair/$name.out" 2>&1 &
  pids+=($!)
}
start_program first
start_program second

# The Windows process of the program started with argument $1, else nothing:
# Wine starts a program given by a Unix path through start.exe, so it is
# found by its own command line.
program_pid() {
  local proc
  for proc in /proc/[0-9]*; do
    if tr '\0' '\n' 2>/dev/null < "$proc/cmdline" | grep -qxF -- "$1"; then
      printf '%s' "${proc#/proc/}"
      return 0
    fi
  done
}
# Each program's windows (the first-run window, then the browser, settings)
# go to its own half of the screen as they appear; Wine names each X
# window's process. Small ones (menus, pop-ups) stay where they open.
screen_width=$(xdpyinfo | awk '/dimensions:/ && !w { split($2, d, "x"); w = d[1] } END { print w }')
arguments=("--user-data-dir=$(winepath -w "$pair/first")" "--user-data-dir=$(winepath -w "$pair/second")")
program_pids=()
placed=" "
shown=(0 0)
place_new_windows() {
  local n window windows
  for n in 0 1; do
    [ -n "${program_pids[$n]:-}" ] || program_pids[$n]=$(program_pid "${arguments[$n]}")
    [ -n "${program_pids[$n]}" ] || continue
    windows=$(xdotool search --onlyvisible --pid "${program_pids[$n]}" 2>/dev/null) || true
    for window in $windows; do
      case "$placed" in *" $window "*) continue ;; esac
      local WIDTH=0 HEIGHT=0
      eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
      [ "$WIDTH" -ge 500 ] && [ "$HEIGHT" -ge 400 ] || continue
      shown[$n]=1
      placed="$placed$window "
      wine "$place_tool" "$window" $((n * screen_width / 2 + 20)) 20 </dev/null >/dev/null 2>&1 || true
    done
  done
}
for i in $(seq 1 600); do
  place_new_windows
  [ "${shown[0]}" = 1 ] && [ "${shown[1]}" = 1 ] && break
  if ! kill -0 "${pids[0]}" 2>/dev/null || ! kill -0 "${pids[1]}" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ "${shown[0]}" != 1 ] || [ "${shown[1]}" != 1 ]; then
  echo "[pair] a program showed no window; see $pair/first.out, $pair/second.out and" \
       "chrome_debug.log in $pair/first and $pair/second" >&2
  exit 1
fi

if [ -n "$shot" ]; then
  ixo_settled_screenshot "$shot"
  echo "[pair] screenshot saved to $shot"
  exit 0
fi

cat <<EOF

Two programs are running: "first" on the left, "second" on the right
(profiles in $pair/first and $pair/second, display $DISPLAY).
  1. In each first-run window, sign in: login "$login", password "secret",
     then Sign in (click a field once more if typing does not show), and
     go through the first-run pages. (A profile signed in before skips this.)
  2. On the first: open Settings (F10 or the toolbar's menu button, or
     Ctrl+,) and press "Set up sync". Continue: the recovery code is shown.
     Copy it, say it is saved and type it back.
  3. On the second: Settings > "Set up sync", choose to use the recovery
     code and type the code from the first.
  4. Make a Space on the first: it appears on the second after its next round.
The servers keep their state only while this runs: profiles signed in or
set up on an earlier run no longer match them, so use --fresh to start over. Close both windows or press Ctrl+C to stop.
EOF
# Until both programs have ended, placing the windows they open next.
while kill -0 "${pids[0]}" 2>/dev/null || kill -0 "${pids[1]}" 2>/dev/null; do
  place_new_windows
  sleep 1
done
