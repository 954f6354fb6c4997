#!/bin/sh
# sign_test_installer.sh INSTALLER DIR: copies INSTALLER to DIR/installer.exe
# and writes, for a fresh key pair and a second unrelated one, the base64 raw
# public keys (key.txt, other-key.txt) and the base64 Ed25519 signatures of
# the installer (installer.sig, other.sig).
set -e
installer=$1
dir=$2
mkdir -p "$dir"
cp "$installer" "$dir/installer.exe"
for name in key other-key; do
  openssl genpkey -algorithm ed25519 -out "$dir/$name.pem"
  openssl pkey -in "$dir/$name.pem" -pubout -outform DER | tail -c 32 | base64 -w0 > "$dir/$name.txt"
done
openssl pkeyutl -sign -rawin -inkey "$dir/key.pem" -in "$dir/installer.exe" | base64 -w0 > "$dir/installer.sig"
openssl pkeyutl -sign -rawin -inkey "$dir/other-key.pem" -in "$dir/installer.exe" | base64 -w0 > "$dir/other.sig"
