#!/usr/bin/env bash
# Two Ixo programs side by side, each on a profile of its own, against local
# stand-ins of the account's services (identity provider, account web server,
# sync and key server), so a person can set up sync between them.
#   tools/run-sync-pair.sh                     run until both windows are closed (or Ctrl+C)
#   tools/run-sync-pair.sh --fresh             forget both profiles and the servers' state first
#   tools/run-sync-pair.sh --screenshot F.png  wait for both programs' first windows,
#                                              save one screenshot, stop everything
#   tools/run-sync-pair.sh --login NAME        the account's login (default "ixo")
#   tools/run-sync-pair.sh --restart first|second
#                                              while a pair runs, start that one program
#                                              again after its windows were closed
# Everything lives in out/sync-pair/: the profiles first/ and second/ (kept
# between runs), the servers' directories, the Chromiums and the Wine prefix.
# Uses $DISPLAY when it answers, else a virtual display of its own.
set -euo pipefail
# Started in the background by a shell without job control, the script would
# inherit Ctrl+C's signal ignored and could not trap it: start once more with
# the default handling, as tools/run.sh does.
if [ -z "${IXO_RUN_SIGNALS_RESET:-}" ]; then
  IXO_RUN_SIGNALS_RESET=1 exec env --default-signal=INT,QUIT "$0" "$@"
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${IXO_OUT:-$root/out}
pair=$out/sync-pair
shot=""
fresh=""
login=ixo
restart=""
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) shot=$(realpath -m "$2"); shift 2 ;;
    --fresh) fresh=1; shift ;;
    --login) login=$2; shift 2 ;;
    --restart) restart=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "[pair] unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$restart" in
  ''|first|second) ;;
  *) echo "[pair] --restart takes first or second" >&2; exit 2 ;;
esac
case "$login" in
  ''|*[!A-Za-z0-9._-]*) echo "[pair] a login is letters, digits, '.', '_' or '-'" >&2; exit 2 ;;
esac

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
exe="$out/x64/Ixo/Ixo.exe"
export IXO_ENGINE_FRAMEWORK=1
export IXO_ENGINE_START_URL=${IXO_ENGINE_START_URL:-file://$root/tools/ixo_welcome.html}
# Starts the program $1 on its profile with a Chromium of its own (its own
# cookies, so each signs in by itself; its pages take the local servers'
# certificate). The profile already names the servers' ports.
launch_program() {
  local name=$1 data=$pair/$1 address
  address=$(python3 "$root/tools/ixo_chromium.py" start --dir "$pair/chromium-$name" \
    --trust-cert "$pair/web/test-server.pem")
  IXO_ENGINE_CHROMIUM=$address wine "$exe" "--user-data-dir=$(winepath -w "$data")" \
    </dev/null >"$pair/$name.out" 2>&1 &
}

# Into the running pair: its display and prefix, its servers' ports; its
# loop places the new program's windows and waits for it.
if [ -n "$restart" ]; then
  session=$pair/session
  running=""
  [ -f "$session" ] && running=$(sed -n 's/^pid=//p' "$session")
  if [ -z "$running" ] || ! kill -0 "$running" 2>/dev/null; then
    echo "[pair] no pair is running: start one with tools/run-sync-pair.sh" >&2
    exit 1
  fi
  DISPLAY=$(sed -n 's/^display=//p' "$session")
  export DISPLAY
  . "$root/tools/wine-env.sh"
  export WINEPREFIX=$pair/wine
  if [ -n "$(program_pid "--user-data-dir=$(winepath -w "$pair/$restart")")" ]; then
    echo "[pair] \"$restart\" is still running" >&2
    exit 1
  fi
  launch_program "$restart"
  echo "[pair] \"$restart\" started again on $pair/$restart"
  exit 0
fi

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
  rm -f "$pair/session"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

ixo_services_start "$web" "$sync" "$login"
ixo_services_trust
start_program() {
  # The hosts of this start (the last start's ports, when they were free).
  ixo_services_write "$pair/$1"
  launch_program "$1"
  pids+=($!)
}
start_program first
start_program second
# What --restart needs of this run.
printf 'pid=%s\ndisplay=%s\n' "$$" "$DISPLAY" > "$pair/session"
# Each program's windows (the first-run window, then the browser, settings)
# go to its own half of the screen as they appear, made smaller where they
# would not fit in it; Wine names each X window's process. Small ones
# (menus, pop-ups) stay where they open.
read -r screen_width screen_height < <(xdpyinfo |
  awk '/dimensions:/ && !w { split($2, d, "x"); w = d[1]; h = d[2] } END { print w, h }')
half=$((screen_width / 2))
arguments=("--user-data-dir=$(winepath -w "$pair/first")" "--user-data-dir=$(winepath -w "$pair/second")")
program_pids=()
placed=" "
shown=(0 0)
place_new_windows() {
  local n window windows
  for n in 0 1; do
    # A program started again (--restart) is a new process.
    if [ -n "${program_pids[$n]:-}" ] && ! kill -0 "${program_pids[$n]}" 2>/dev/null; then
      program_pids[$n]=""
    fi
    [ -n "${program_pids[$n]:-}" ] || program_pids[$n]=$(program_pid "${arguments[$n]}")
    [ -n "${program_pids[$n]}" ] || continue
    windows=$(xdotool search --onlyvisible --pid "${program_pids[$n]}" 2>/dev/null) || true
    for window in $windows; do
      # By process too: a program started again may get the same X window id.
      case "$placed" in *" ${program_pids[$n]}:$window "*) continue ;; esac
      local WIDTH=0 HEIGHT=0
      eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
      [ "$WIDTH" -ge 500 ] && [ "$HEIGHT" -ge 400 ] || continue
      shown[$n]=1
      placed="$placed${program_pids[$n]}:$window "
      local size=() width=$((half - 20)) height=$((screen_height - 20))
      if [ "$WIDTH" -gt "$width" ] || [ "$HEIGHT" -gt "$height" ]; then
        size=($((WIDTH < width ? WIDTH : width)) $((HEIGHT < height ? HEIGHT : height)))
      fi
      wine "$place_tool" "$window" $((n * half + 10)) 10 "${size[@]+"${size[@]}"}" \
        </dev/null >/dev/null 2>&1 || true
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
The servers keep the account between runs: profiles signed in and set up
on an earlier run go on syncing; --fresh starts over.
A program whose windows were closed starts again alone with
  tools/run-sync-pair.sh --restart first   (or second)
Close both windows or press Ctrl+C to stop.
EOF
# Until both programs have ended, placing the windows they open next; a
# program started again with --restart counts as running.
running_programs() {
  local n
  for n in 0 1; do
    [ -n "$(program_pid "${arguments[$n]}")" ] && return 0
  done
  return 1
}
while kill -0 "${pids[0]}" 2>/dev/null || kill -0 "${pids[1]}" 2>/dev/null || running_programs; do
  place_new_windows
  sleep 1
done
