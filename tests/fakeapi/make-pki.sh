#!/usr/bin/env bash
# Makes a throw-away PKI for the fake web API:
#   make-pki.sh <dir> [subjectAltName...]     (default: DNS:localhost IP:127.0.0.1)
# Writes <dir>/ca.pem, <dir>/ca.key, <dir>/server.pem, <dir>/server.key.
set -euo pipefail
dir="$1"
shift
sans=("$@")
if ((${#sans[@]} == 0)); then
  sans=(DNS:localhost IP:127.0.0.1)
fi
san_list="$(IFS=,; echo "${sans[*]}")"
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -keyout ca.key -out ca.pem -subj "/CN=KELDRIX test CA $$" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout server.key -out server.csr -subj "/CN=${sans[0]#*:}" 2>/dev/null
cat > server.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$san_list
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -out server.pem -extfile server.ext 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 600 ca.key server.key
