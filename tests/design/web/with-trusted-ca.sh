#!/usr/bin/env bash
# Runs a test with a certificate authority made for this run and trusted the way a user's desktop
# trusts one: imported into the NSS database of a fresh $HOME (~/.pki/nssdb), which the web engine
# consults. Hands the test a server certificate for 127.0.0.1 and localhost through
# KELDRIX_TEST_TLS_DIR (ca.pem, server.pem, server.key).
set -euo pipefail

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
tls="$home/tls"
mkdir -p "$tls" "$home/.pki/nssdb"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=KELDRIX test CA $$" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' >"$tls/ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
  -extfile "$tls/ext" -out "$tls/server.pem" 2>/dev/null

certutil -N -d "sql:$home/.pki/nssdb" --empty-password
certutil -A -d "sql:$home/.pki/nssdb" -n "KELDRIX test CA" -t "C,," -i "$tls/ca.pem"

export HOME="$home" KELDRIX_TEST_TLS_DIR="$tls"
"$@"
