#!/usr/bin/env bash
# Sets up the machine when needed and builds both trees:
#   out/x64  the program, client, stand-ins and tests; installation tree out/x64/Ixo
#   out/x86  the installer plug-in
#   tools/build.sh --run   only what tools/run.sh runs (x64 target ixo_run)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"
cache=${IXO_CACHE:-$HOME/.cache/ixo}
sqlite_dir=$(cat "$cache/sqlite.path")
out=${IXO_OUT:-$root/out}
targets=()
if [ "${1:-}" = --run ]; then targets=(ixo_run); fi

configure() {
  local arch=$1 triple=$2
  if [ ! -f "$out/$arch/build.ninja" ]; then
    cmake -S "$root" -B "$out/$arch" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$triple.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DIXO_ARCH="$arch" -DIXO_SQLITE_DIR="$sqlite_dir" >/dev/null
  fi
  cmake --build "$out/$arch" ${targets[@]+--target "${targets[@]}"} -- -k 0
}
configure x64 x86_64-w64-mingw32
# The installer plug-in is not part of a run.
[ ${#targets[@]} -gt 0 ] || configure x86 i686-w64-mingw32
