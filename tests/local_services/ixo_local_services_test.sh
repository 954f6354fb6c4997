#!/usr/bin/env bash
# The account the local services keep lasts from one start to the next: the
# name the first run stores with the account web server (as the client's PUT
# does it) is what the profile answers after the servers start again, while
# another login starts from its own seeded profile. A sign-in (its refresh
# token and access token) and the sync account made with it still answer
# after the servers start again, at the hosts the profile was pointed at. The
# provider signs in only the login of the start.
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

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# A request to the sync and key server as the client sends it, with the
# bearer token $1; prints the status and then the body.
sync_request() {
  local token=$1 method=$2 path=$3 body=${4-}
  curl -sS --cacert "$work/sync/test-ca.pem" -X "$method" -H "Authorization: Bearer $token" \
    -H 'Content-Type: application/json' ${body:+--data-binary "$body"} \
    -w '\n%{http_code}' "https://127.0.0.1:$(cat "$work/sync/tlsport")$path"
}

json_member() {
  python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"
}

client=$root/tests/local_services/ixo_oidc_client.py
ixo_services_start "$work/web" "$work/sync" ixo || { echo "FAILED: the local services did not start"; exit 1; }
hosts_before=$ixo_services_json
signed_in=$(python3 "$client" sign-in "$work/web/test-ca.pem" "$(cat "$work/web/oidc-port")" ixo) ||
  { echo "FAILED: signing in"; exit 1; }
# Another login: the other servers have no account for it, so the provider
# refuses it as it refuses a wrong password.
if refused=$(python3 "$client" sign-in "$work/web/test-ca.pem" "$(cat "$work/web/oidc-port")" other 2>&1); then
  fail "a login the services have no account for was signed in"
else
  case "$refused" in
    *'/login: 403 '*) echo "ok: another login is refused" ;;
    *) fail "another login: $refused" ;;
  esac
fi
access=$(json_member "$signed_in" access_token)
refresh=$(json_member "$signed_in" refresh_token)
made=$(sync_request "$access" PUT /keys/v1/account \
  '{"recovery_salt":"c2FsdA","kdf_version":1,"kdf_params":{},"recovery_ark_envelope":"ZW52"}')
[ "${made##*$'\n'}" = 200 ] || fail "the sync account was not made: $made"
curl -fsS -X POST "http://127.0.0.1:$(cat "$work/sync/port")/control/put" \
  --data-binary '{"tag":"space-1","sealedPayload":"c2VhbGVk"}' >/dev/null || fail "storing an entity"
ixo_services_stop

ixo_services_start "$work/web" "$work/sync" ixo || { echo "FAILED: the local services did not start again"; exit 1; }
[ "$ixo_services_json" = "$hosts_before" ] ||
  fail "the hosts moved from $hosts_before to $ixo_services_json"
if refreshed=$(python3 "$client" refresh "$work/web/test-ca.pem" "$(cat "$work/web/oidc-port")" "$refresh"); then
  echo "ok: the refresh token still answers"
  # The refreshed token, and the one taken before the restart.
  for token in "$(json_member "$refreshed" access_token)" "$access"; do
    kept=$(sync_request "$token" GET /keys/v1/account)
    case "$kept" in
      *'"recovery_salt":"c2FsdA"'*$'\n'200) echo "ok: the sync account answers" ;;
      *) fail "the sync account after the restart: $kept" ;;
    esac
  done
else
  fail "the refresh token no longer answers"
fi
entities=$(curl -fsS "http://127.0.0.1:$(cat "$work/sync/port")/control/entities")
case "$entities" in
  *'"tag":"space-1"'*) echo "ok: the stored entity is kept" ;;
  *) fail "the stored entities after the restart: $entities" ;;
esac
ixo_services_stop
[ "$failures" -eq 0 ]
