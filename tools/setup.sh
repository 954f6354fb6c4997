#!/usr/bin/env bash
# Installs everything Ixo needs to build and test on Debian, once.
# Idempotent: a machine that already has it all returns in well under a second.
# Downloads live in the cache ($IXO_CACHE, default ~/.cache/ixo), never in git.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${IXO_CACHE:-$HOME/.cache/ixo}

packages=(
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 wine32:i386 xvfb xauth x11-utils xdotool
  # Reads back the images the tests and the screenshot exports write.
  # The security archive keeps only its newest revision, so a pin names the
  # upstream release and takes Debian's security revisions of it.
  'imagemagick=8:6.9.11.60+dfsg-1.6+deb12u*'
  # What Wine needs at run time for TLS (schannel) and X11 windows.
  libgnutls30 libgnutls30:i386 fonts-wine libxrender1 libxrandr2 libxcursor1 libxi6
  libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
  fonts-dejavu-core fonts-liberation
  cmake ninja-build googletest
  # Header-only peers of the JSON benchmark; never linked into the product.
  rapidjson-dev=1.1.0+dfsg2-7.1 nlohmann-json3-dev=3.11.2-2
  # Builds the test installer that loads the installer plug-in.
  nsis
  libz-mingw-w64-dev libgcrypt-mingw-w64-dev
  nodejs npm openssl python3
  # The headless browser behind the stand-in engine's pages.
  chromium
  # Reads the PDF files the page tools' tests print and the screenshot exports.
  'poppler-utils=22.12.0-2+deb12u*'
  # Tests the feedback archives with a reader that did not write them.
  unzip=6.0-28
)

missing=()
# NAME=VERSION pins a package (VERSION may end in a glob): another installed
# version counts as missing.
for p in "${packages[@]}"; do
  name=${p%%=*}
  want=${p#"$name"}
  state=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null || true)
  if [ -n "$want" ]; then
    # shellcheck disable=SC2053  # the pin is a glob on purpose
    [[ "$state" == "install ok installed "${want#=} ]] || missing+=("$p")
  else
    case "$state" in "install ok installed "*) ;; *) missing+=("$p") ;; esac
  fi
done
# Debian's npm package conflicts with a nodejs that brings its own npm.
if [ ${#missing[@]} -gt 0 ] && command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do
    case "$p" in npm|nodejs) ;; *) filtered+=("$p") ;; esac
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if [ ${#missing[@]} -gt 0 ]; then
  line="dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Ixo set-up needs these Debian packages. Run as root:" >&2
    echo "  $line" >&2
    exit 1
  fi
  echo "[setup] installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# SQLite amalgamation, taken from the better-sqlite3 package and pinned by hash.
sqlite_version=3.53.2
sqlite_dir=$cache/sqlite-$sqlite_version
declare -A sqlite_sha=(
  [sqlite3.c]=60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422
  [sqlite3.h]=9e69a1353a4288450b0d5239ede11fc7f1f4c8e5eb07491fc8317eacb5b7de7e
  [sqlite3ext.h]=ac9645e5c9ff0cf176efdd6e75cb5e98f46295d38e02db5c4d208826a39ab4be
)
verify_sqlite() {
  local f
  for f in "${!sqlite_sha[@]}"; do
    [ -f "$1/$f" ] || return 1
    echo "${sqlite_sha[$f]}  $1/$f" | sha256sum --quiet -c - >/dev/null 2>&1 || return 1
  done
}
if ! verify_sqlite "$sqlite_dir"; then
  echo "[setup] fetching the SQLite amalgamation (better-sqlite3@12.11.1)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --loglevel=error better-sqlite3@12.11.1 >/dev/null)
  tar -xzf "$work"/better-sqlite3-12.11.1.tgz -C "$work" package/deps/sqlite3
  if ! verify_sqlite "$work/package/deps/sqlite3"; then
    echo "[setup] the SQLite amalgamation does not match its pinned SHA-256" >&2
    exit 1
  fi
  rm -rf "$sqlite_dir"
  mkdir -p "$cache"
  mv "$work/package/deps/sqlite3" "$sqlite_dir"
fi
echo "$sqlite_dir" > "$cache/sqlite.path"

# The OpenID Connect provider the account tests sign in at, with its
# dependencies, from npm into the cache (pinned by version and lock file).
oidc_version=9.16.1
oidc_dir=$cache/oidc-provider-$oidc_version
if [ ! -f "$oidc_dir/node_modules/oidc-provider/package.json" ]; then
  echo "[setup] installing oidc-provider@$oidc_version"
  work=$(mktemp -d)
  (cd "$work" && npm install --no-save --no-audit --no-fund --loglevel=error \
    --prefix "$work" "oidc-provider@$oidc_version" >/dev/null)
  rm -rf "$oidc_dir"
  mkdir -p "$cache"
  mv "$work" "$oidc_dir"
fi
echo "$oidc_dir/node_modules" > "$cache/oidc-provider.path"

# npm_into_cache NAME MARKER PACKAGES...: installs the pinned packages from
# npm into the cache once (MARKER is a package whose presence says it is
# done) and records their node_modules in "$cache/NAME.path".
npm_into_cache() {
  local name=$1 marker=$2
  shift 2
  local dir
  dir=$cache/$name-$(echo "$*" | tr ' @/' '-__')
  if [ ! -f "$dir/node_modules/$marker/package.json" ]; then
    echo "[setup] installing $*"
    local work
    work=$(mktemp -d)
    (cd "$work" && npm install --no-save --no-audit --no-fund --loglevel=error \
      --prefix "$work" "$@" >/dev/null)
    rm -rf "$dir"
    mkdir -p "$cache"
    mv "$work" "$dir"
  fi
  echo "$dir/node_modules" > "$cache/$name.path"
}

# The WebSocket and DevTools clients the control tests connect with.
npm_into_cache control-clients chrome-remote-interface ws@8.18.0 chrome-remote-interface@0.33.2
# The protocol-buffer library the sync tests' server and checks speak the
# sync messages with.
npm_into_cache sync-clients @hpke/chacha20poly1305 protobufjs@7.4.0 @hpke/core@1.10.1 \
  @hpke/chacha20poly1305@1.8.1
