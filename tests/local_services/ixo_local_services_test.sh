#!/usr/bin/env bash
# The account the local services keep lasts from one start to the next: the
# name the first run stores with the account web server (as the client's PUT
# does it) is what the profile answers after the servers start again, while
# another login starts from its own seeded profile.
#   ixo_local_services_test.sh ROOT WORK
set -uo pipefail
root=$1
work=$2
out=${IXO_OUT:-$root/out}
rm -rf "$work"
mkdir -p "$work"
. "$root/tools/local-services.sh"
trap ixo_services_stop EXIT
failures=0

# The profile the account web server answers now, as "name".
profile_name() {
  local port
  port=$(awk '$1 == "https" { print $2 }' "$work/web/ports")
  curl -fsS --cacert "$work/web/test-ca.pem" "https://127.0.0.1:$port/api/auth/profile" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["data"]["name"])'
}

set_name() {
  local port
  port=$(awk '$1 == "https" { print $2 }' "$work/web/ports")
  curl -fsS --cacert "$work/web/test-ca.pem" -X PUT -H 'Content-Type: application/json' \
    --data-binary "{\"name\":\"$1\"}" "https://127.0.0.1:$port/api/auth/profile" >/dev/null
}

expect_name() {
  local what=$1 want=$2 got
  got=$(profile_name)
  if [ "$got" != "$want" ]; then
    echo "FAILED: $what: the profile's name is \"$got\", not \"$want\""
    failures=$((failures + 1))
  else
    echo "ok: $what: \"$got\""
  fi
}

# Each case: the login of the start, what the first run stores (or nothing),
# and the name the profile then answers.
cases=(
  "ixo|Ada Lovelace|Ada Lovelace|a fresh account takes the chosen name"
  "ixo||Ada Lovelace|the next start keeps it"
  "ixo||Ada Lovelace|and the one after"
  "other||other@example.test|another login starts from its own profile"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r login chosen want what <<<"$entry"
  if ! ixo_services_start "$work/web" "$work/sync" "$login"; then
    echo "FAILED: the local services did not start"
    exit 1
  fi
  [ -n "$chosen" ] && set_name "$chosen"
  expect_name "$what" "$want"
  ixo_services_stop
done
[ "$failures" -eq 0 ]
