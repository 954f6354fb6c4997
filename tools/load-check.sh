#!/usr/bin/env bash
# Runs the test suite (tools/test.sh) held to a few cores with N busy
# processes on the same cores, to show whether a test depends on an idle
# machine. Usage: tools/load-check.sh [N] [ctest arguments...]; N is 8
# unless given, the cores 0-7 unless IXO_LOAD_CORES names others.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
busy_count=8
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  busy_count=$1
  shift
fi
cores=${IXO_LOAD_CORES:-0-7}

busy=()
stop_busy() {
  [ ${#busy[@]} -eq 0 ] && return 0
  kill "${busy[@]}" 2>/dev/null || true
  wait "${busy[@]}" 2>/dev/null || true
  busy=()
}
trap stop_busy EXIT
trap 'stop_busy; exit 130' INT TERM

for _ in $(seq 1 "$busy_count"); do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  busy+=($!)
done
echo "[load-check] $busy_count busy processes on cores $cores"
start=$(date +%s)
status=0
taskset -c "$cores" "$root/tools/test.sh" "$@" || status=$?
stop_busy
echo "[load-check] tests took $(( $(date +%s) - start )) s beside $busy_count busy processes; exit $status"
exit $status
