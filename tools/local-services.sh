# Sourced by tools/run.sh and tools/run-sync-pair.sh: local stand-ins of the
# account's services (identity provider, account web server, sync and key
# server), trusted by the Wine prefix, for programs pointed at them by
# ixo_services.json (docs/local-services.md). Needs $root and $out.
#   ixo_services_start WEB SYNC LOGIN  start the servers in the directories WEB
#                                      and SYNC, with an account for LOGIN (the
#                                      provider signs in no other login)
#   ixo_services_trust                 $WINEPREFIX trusts their authorities
#   ixo_services_write DATA            DATA/ixo_services.json points at them
#   ixo_services_untrust               $WINEPREFIX forgets them again
#   ixo_services_stop                  forget the authorities, stop the servers
# The account lasts from one start to the next: the account web server keeps
# its profile (the name the first run chose) in WEB/accounts.json, the
# identity provider its grants, sessions and tokens in WEB/oidc-models.json
# and its signing key in WEB/oidc-key.json, the sync server its store and
# key account in SYNC/store.json; the servers listen on the ports of the
# last start (WEB/ixo_services.json) when they are free.
# Each start makes new authorities.

ixo_services_cache=${IXO_CACHE:-$HOME/.cache/ixo}
ixo_services_oidc_modules=$(head -n 1 "$ixo_services_cache/oidc-provider.path" 2>/dev/null || true)
ixo_services_sync_modules=$(head -n 1 "$ixo_services_cache/sync-clients.path" 2>/dev/null || true)
ixo_services_trust_tool=$out/x64/tools/ixo_trust_cert.exe
ixo_services_web=""
ixo_services_sync=""
ixo_services_trusted=()
ixo_services_json=""

ixo_services_start() {
  local login=$3 sync_started https_port control_port oidc_port sync_port sync_tls_port
  local last_oidc last_account last_sync_tls
  ixo_services_web=$1
  ixo_services_sync=$2
  mkdir -p "$ixo_services_web" "$ixo_services_sync"
  # The profiles were pointed at these hosts, and the provider's tokens name it.
  last_oidc=$(ixo_services_last_port identityHost)
  last_account=$(ixo_services_last_port accountHost)
  last_sync_tls=$(ixo_services_last_port syncHost)
  # The account web server (and the certificate the provider serves on), then
  # the identity provider; beside them the sync and key server. Each writes
  # its ports. Each step returns on failure, so a caller can go on without
  # the servers.
  node "$root/tests/sync/server/ixo_sync_server.mjs" "$ixo_services_sync_modules" start \
    --dir "$ixo_services_sync" --keep "$ixo_services_sync/store.json" \
    ${last_sync_tls:+--tls-port "$last_sync_tls"} >/dev/null &
  sync_started=$!
  python3 "$root/tests/net/server/ixo_test_server.py" start --dir "$ixo_services_web" \
    --keep "$ixo_services_web/accounts.json" ${last_account:+--https-port "$last_account"} >/dev/null &&
    node "$root/tests/account/oidc/ixo_oidc_provider.mjs" start --dir "$ixo_services_web" \
      --modules "$ixo_services_oidc_modules" --jwt-access-tokens \
      --keep "$ixo_services_web/oidc-models.json" ${last_oidc:+--port "$last_oidc"} \
      --login "$login" >/dev/null ||
    { wait "$sync_started"; return 1; }
  wait "$sync_started" || return 1
  https_port=$(awk '$1 == "https" { print $2 }' "$ixo_services_web/ports")
  control_port=$(awk '$1 == "http" { print $2 }' "$ixo_services_web/ports")
  oidc_port=$(cat "$ixo_services_web/oidc-port")
  sync_port=$(cat "$ixo_services_sync/port")
  sync_tls_port=$(cat "$ixo_services_sync/tlsport")

  # The account's profile, for the login the provider signs in, unless an
  # earlier start kept this login's: the name the first run asks for stays.
  ixo_services_profile_kept "$login" ||
    curl -fsS -X PUT "http://127.0.0.1:$control_port/_ixo/route?path=%2Fapi%2Fauth%2Fprofile&merge=data" \
      --data-binary "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"$login\",\"name\":\"$login@example.test\",\"email\":\"$login@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}" \
      >/dev/null || return 1
  # The sync server takes the provider's own access tokens, checking each with
  # the provider's keys, and tells the other programs of a commit at once.
  python3 - "$ixo_services_web/test-ca.pem" "$oidc_port" <<'EOF' |
import json, sys
print(json.dumps({"jwks": "https://127.0.0.1:%s/jwks" % sys.argv[2], "ca": open(sys.argv[1]).read()}))
EOF
    curl -fsS -X POST "http://127.0.0.1:$sync_port/control/token-issuer" --data-binary @- >/dev/null &&
    curl -fsS -X POST "http://127.0.0.1:$sync_port/control/stream-on-commit" --data-binary 1 \
      >/dev/null || return 1
  ixo_services_json="{\"identityHost\":\"127.0.0.1:$oidc_port\",\"accountHost\":\"127.0.0.1:$https_port\",\"syncHost\":\"127.0.0.1:$sync_tls_port\"}"
  printf '%s\n' "$ixo_services_json" > "$ixo_services_web/ixo_services.json"
}

# The port of the host $1 the last start pointed the profiles at, if any.
ixo_services_last_port() {
  python3 - "$ixo_services_web/ixo_services.json" "$1" <<'EOF' 2>/dev/null || true
import json, sys
print(json.load(open(sys.argv[1]))[sys.argv[2]].rpartition(":")[2])
EOF
}

# Whether the account web server kept a profile of the login $1.
ixo_services_profile_kept() {
  python3 - "$ixo_services_web/accounts.json" "$1" <<'EOF' 2>/dev/null
import base64, json, sys
route = json.load(open(sys.argv[1]))["/api/auth/profile"]
profile = json.loads(base64.b64decode(route["body"]))
sys.exit(0 if profile["data"]["auth0_id"] == sys.argv[2] else 1)
EOF
}

# The program's own requests go through Windows' certificate checks: the
# prefix trusts this start's two authorities until ixo_services_stop.
# Both at once, as each start of Wine takes a while.
ixo_services_trust() {
  local cert started=() ok=1
  for cert in "$ixo_services_web/test-ca.der" "$ixo_services_sync/test-ca.der"; do
    ixo_services_trusted+=("$cert")
    wine "$ixo_services_trust_tool" "$(winepath -w "$cert")" </dev/null &
    started+=($!)
  done
  for cert in "${started[@]}"; do wait "$cert" || ok=""; done
  [ -n "$ok" ]
}

ixo_services_write() {
  printf '%s\n' "$ixo_services_json" > "$1/ixo_services.json"
}

# Forgets the authorities again; before the prefix's server stops.
ixo_services_untrust() {
  local cert removing=()
  for cert in "${ixo_services_trusted[@]+"${ixo_services_trusted[@]}"}"; do
    wine "$ixo_services_trust_tool" --remove "$(winepath -w "$cert")" </dev/null >/dev/null 2>&1 &
    removing+=($!)
  done
  ixo_services_trusted=()
  # Only these: the caller's programs may still run in the background.
  for cert in "${removing[@]+"${removing[@]}"}"; do wait "$cert" || true; done
}

ixo_services_stop() {
  local stopping=() pid
  ixo_services_untrust
  [ -n "$ixo_services_web" ] || return 0
  node "$root/tests/sync/server/ixo_sync_server.mjs" "$ixo_services_sync_modules" stop \
    --dir "$ixo_services_sync" >/dev/null 2>&1 &
  stopping+=($!)
  node "$root/tests/account/oidc/ixo_oidc_provider.mjs" stop --dir "$ixo_services_web" \
    --modules "$ixo_services_oidc_modules" >/dev/null 2>&1 &
  stopping+=($!)
  python3 "$root/tests/net/server/ixo_test_server.py" stop --dir "$ixo_services_web" \
    >/dev/null 2>&1 &
  stopping+=($!)
  ixo_services_web=""
  for pid in "${stopping[@]}"; do wait "$pid" || true; done
}
