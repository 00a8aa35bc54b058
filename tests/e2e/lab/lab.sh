#!/usr/bin/env bash
# A throwaway network lab for tunnel tests: three network namespaces, a test
# PKI, a real openvpn server and an HTTP target reachable only through the
# tunnel. Everything lives under one directory and one unique id; `down`
# removes it all and kills only the processes that `up` recorded.
#
#   lab.sh up DIR                 build the lab, write DIR/lab.env
#   lab.sh down DIR               tear everything down
#   lab.sh server-start DIR       start the openvpn server (done by up)
#   lab.sh server-stop DIR        stop the openvpn server only
#   lab.sh link DIR up|down       the client's uplink to the server
#   lab.sh spawn DIR NS NAME CMD...   run CMD in namespace NS (cli|srv|tgt) in the
#                                 background, record its PID as NAME
#   lab.sh kill DIR NAME          stop a process started by spawn
#
# Settings (environment, for up):
#   LAB_USER, LAB_PASS   the account the server accepts (default u1 / p"w\ 1)
#   LAB_API_HOST         host name of the web API, mapped to the server (adm.kx.test)
#
# Topology (addresses are fixed; names carry the unique id):
#   cli 10.201.0.2/24 (MAC 02:00:00:00:00:01) --- srv 10.201.0.1/24
#   srv 10.202.0.1/24 --- tgt 10.202.0.2/24, 203.0.113.10/32 on its loopback
#   tgt routes the tunnels' address pools back through srv (10.8.0.0/24 of the
#   openvpn server, 10.9.0.0/24 for an IKEv2 responder a test runs in srv) but
#   has no route to 10.201.0.0/24, so the target answers the client only
#   through a tunnel.
#   IPv6 on the uplink only: cli fd00:201::2/64 with its default route via srv
#   fd00:201::1, and srv answers on 2001:db8:202::10 (its loopback), an IPv6
#   destination no tunnel of the lab carries.
set -euo pipefail

cmd="${1:?usage: lab.sh up|down|server-start|server-stop|link|spawn|kill DIR ...}"
dir="${2:?lab directory}"
shift 2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

die() { echo "lab: $*" >&2; exit 1; }

load() {
  [[ -f "$dir/lab.env" ]] || die "no lab in $dir"
  # shellcheck disable=SC1091
  source "$dir/lab.env"
}

record_pid() { echo "$2" >"$dir/pids/$1"; }

stop_pid() {
  local name="$1" file="$dir/pids/$1" pid
  [[ -f "$file" ]] || return 0
  pid="$(cat "$file")"
  rm -f "$file"
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

wait_for() { # wait_for SECONDS COMMAND...
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

make_pki() {
  local p="$dir/pki"
  mkdir -p "$p"
  (
    cd "$p"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
      -keyout ca.key -out ca.crt -subj "/CN=KELDRIX lab CA $LAB_ID" 2>/dev/null
    issue() { # issue NAME SUBJECT EXTENSIONS
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
        -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
      printf '%s\n' "$3" >"$1.ext"
      openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial \
        -days 2 -out "$1.crt" -extfile "$1.ext" 2>/dev/null
    }
    issue server "/CN=vpn.kx.test" $'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth'
    # Signed by the same CA but not made for a server (no extended key usage, which TLS
    # itself lets pass): a server showing it must be refused by the client's own check.
    issue peer "/CN=vpn.kx.test" $'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature'
    issue api "/CN=$LAB_API_HOST" $'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:'"$LAB_API_HOST"',IP:10.201.0.1'
    openvpn --genkey tls-crypt ta.key
    chmod 600 ./*.key
  )
}

write_client_profile() {
  {
    echo "client"
    echo "dev tun"
    echo "proto udp"
    echo "remote 10.201.0.1 1194"
    echo "nobind"
    echo "remote-cert-tls server"
    echo "data-ciphers AES-256-GCM"
    echo "auth-user-pass"
    echo "verb 3"
    echo "<ca>"; cat "$dir/pki/ca.crt"; echo "</ca>"
    echo "<tls-crypt>"; cat "$dir/pki/ta.key"; echo "</tls-crypt>"
  } >"$dir/client.ovpn"
  chmod 600 "$dir/client.ovpn"
}

write_check_script() {
  printf '%s' "$LAB_USER" >"$dir/auth/user"
  printf '%s' "$LAB_PASS" >"$dir/auth/pass"
  chmod 600 "$dir/auth/user" "$dir/auth/pass"
  cat >"$dir/auth/check.sh" <<CHECK
#!/usr/bin/env bash
# openvpn hands a file: line 1 user name, line 2 password.
{ IFS= read -r user; IFS= read -r pass; } <"\$1"
[[ "\$user" == "\$(cat '$dir/auth/user')" && "\$pass" == "\$(cat '$dir/auth/pass')" ]]
CHECK
  chmod 700 "$dir/auth/check.sh"
}

server_start() { # server_start [CERTIFICATE NAME]
  load
  local cert="${1:-server}"
  [[ -f "$dir/pids/server" ]] && return 0
  : >"$dir/server.log"
  ip netns exec "$LAB_SRV" openvpn --dev tun --dev-type tun --proto udp --port 1194 --local 10.201.0.1 \
    --server 10.8.0.0 255.255.255.0 --topology subnet \
    --ca "$dir/pki/ca.crt" --cert "$dir/pki/$cert.crt" --key "$dir/pki/$cert.key" --dh none \
    --tls-crypt "$dir/pki/ta.key" --data-ciphers AES-256-GCM \
    --keepalive 1 5 \
    --push "dhcp-option DNS 10.8.0.1" --push "route 192.0.2.0 255.255.255.0" \
    --verify-client-cert none --username-as-common-name \
    --auth-user-pass-verify "$dir/auth/check.sh" via-file --script-security 2 \
    --tmp-dir "$dir/auth" --log "$dir/server.log" --verb 3 &
  record_pid server $!
  wait_for 10 grep -q "Initialization Sequence Completed" "$dir/server.log" || die "openvpn server did not come up"
}

lab_up() {
  for tool in ip openvpn openssl python3 curl; do
    command -v "$tool" >/dev/null || die "missing tool: $tool"
  done
  [[ $(id -u) == 0 ]] || die "needs root"
  [[ -c /dev/net/tun ]] || die "no /dev/net/tun"
  mkdir -p "$dir/pids" "$dir/auth"
  chmod 700 "$dir" "$dir/auth"
  local id="${LAB_ID:-$(head -c3 /dev/urandom | od -An -tx1 | tr -d ' \n')}"
  cat >"$dir/lab.env" <<ENV
LAB_ID=$id
LAB_DIR=$dir
LAB_CLI=kx$id-cli
LAB_SRV=kx$id-srv
LAB_TGT=kx$id-tgt
LAB_CLI_IF=eth0
LAB_SRV_IF=v$id-s
LAB_API_HOST=${LAB_API_HOST:-adm.kx.test}
LAB_SERVER_IP=10.201.0.1
LAB_CLIENT_IP=10.201.0.2
LAB_CLIENT_MAC=02:00:00:00:00:01
LAB_TARGET_IP=203.0.113.10
LAB_TARGET6_IP=2001:db8:202::10
LAB_IKEV2_POOL=10.9.0.0/24
LAB_PROFILE=$dir/client.ovpn
LAB_CA=$dir/pki/ca.crt
LAB_API_CERT=$dir/pki/api.crt
LAB_API_KEY=$dir/pki/api.key
ENV
  printf 'LAB_USER=%q\nLAB_PASS=%q\n' "${LAB_USER:-u1}" "${LAB_PASS:-p\"w\\ 1}" >>"$dir/lab.env"
  chmod 600 "$dir/lab.env"
  load

  for ns in "$LAB_CLI" "$LAB_SRV" "$LAB_TGT"; do ip netns add "$ns"; done
  for ns in "$LAB_CLI" "$LAB_SRV" "$LAB_TGT"; do ip -n "$ns" link set lo up; done

  # cli <-> srv; the client's interface looks like a primary Ethernet card.
  ip link add "v$id-c" type veth peer name "$LAB_SRV_IF"
  ip link set "v$id-c" netns "$LAB_CLI"
  ip link set "$LAB_SRV_IF" netns "$LAB_SRV"
  ip -n "$LAB_CLI" link set "v$id-c" name "$LAB_CLI_IF"
  ip -n "$LAB_CLI" link set "$LAB_CLI_IF" address "$LAB_CLIENT_MAC"
  ip -n "$LAB_CLI" addr add 10.201.0.2/24 dev "$LAB_CLI_IF"
  ip -n "$LAB_SRV" addr add 10.201.0.1/24 dev "$LAB_SRV_IF"
  ip -n "$LAB_CLI" link set "$LAB_CLI_IF" up
  ip -n "$LAB_SRV" link set "$LAB_SRV_IF" up
  ip -n "$LAB_CLI" route add default via 10.201.0.1
  ip -n "$LAB_CLI" addr add fd00:201::2/64 dev "$LAB_CLI_IF" nodad
  ip -n "$LAB_SRV" addr add fd00:201::1/64 dev "$LAB_SRV_IF" nodad
  ip -n "$LAB_CLI" -6 route add default via fd00:201::1
  ip -n "$LAB_SRV" addr add "$LAB_TARGET6_IP/128" dev lo

  # srv <-> tgt
  ip link add "w$id-s" type veth peer name "w$id-t"
  ip link set "w$id-s" netns "$LAB_SRV"
  ip link set "w$id-t" netns "$LAB_TGT"
  ip -n "$LAB_SRV" addr add 10.202.0.1/24 dev "w$id-s"
  ip -n "$LAB_TGT" addr add 10.202.0.2/24 dev "w$id-t"
  ip -n "$LAB_SRV" link set "w$id-s" up
  ip -n "$LAB_TGT" link set "w$id-t" up
  ip -n "$LAB_TGT" addr add 203.0.113.10/32 dev lo
  ip -n "$LAB_TGT" route add 10.8.0.0/24 via 10.202.0.1
  ip -n "$LAB_TGT" route add "$LAB_IKEV2_POOL" via 10.202.0.1
  ip -n "$LAB_SRV" route add 203.0.113.10/32 via 10.202.0.2
  ip netns exec "$LAB_SRV" sysctl -qw net.ipv4.ip_forward=1

  # Files that `ip netns exec` binds over /etc inside the client namespace.
  mkdir -p "/etc/netns/$LAB_CLI/ssl/certs"
  printf 'nameserver 10.201.0.53\n' >"/etc/netns/$LAB_CLI/resolv.conf"
  printf '127.0.0.1 localhost\n10.201.0.1 %s\n' "$LAB_API_HOST" >"/etc/netns/$LAB_CLI/hosts"

  make_pki
  cp "$dir/pki/ca.crt" "/etc/netns/$LAB_CLI/ssl/certs/kx-lab-ca.pem"
  cp "$dir/pki/ca.crt" "/etc/netns/$LAB_CLI/ssl/certs/ca-certificates.crt"
  openssl rehash "/etc/netns/$LAB_CLI/ssl/certs" >/dev/null 2>&1 || true
  # Only the trust store differs: the client keeps the system's OpenSSL settings.
  if [[ -f /etc/ssl/openssl.cnf ]]; then cp /etc/ssl/openssl.cnf "/etc/netns/$LAB_CLI/ssl/"; fi
  write_client_profile
  write_check_script

  # The target: answers /whoami with the caller's address.
  ip netns exec "$LAB_TGT" python3 "$here/target.py" 203.0.113.10 8080 >"$dir/target.log" 2>&1 &
  record_pid target $!
  wait_for 5 ip netns exec "$LAB_TGT" bash -c 'exec 3<>/dev/tcp/203.0.113.10/8080' || die "target did not come up"

  server_start
}

lab_down() {
  [[ -f "$dir/lab.env" ]] || return 0
  load
  if [[ -d "$dir/pids" ]]; then
    for f in "$dir"/pids/*; do
      [[ -e "$f" ]] && stop_pid "$(basename "$f")"
    done
  fi
  for ns in "$LAB_CLI" "$LAB_SRV" "$LAB_TGT"; do
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "/etc/netns/$ns"
  done
  rm -rf "$dir/pki" "$dir/auth" "$dir/client.ovpn"
}

case "$cmd" in
  up) lab_up ;;
  down) lab_down ;;
  server-start) server_start "${1:-server}" ;;
  server-stop) load; stop_pid server ;;
  link)
    load
    ip -n "$LAB_SRV" link set "$LAB_SRV_IF" "${1:?up|down}"
    ;;
  spawn)
    load
    ns="${1:?namespace cli|srv|tgt}" name="${2:?name}"; shift 2
    case "$ns" in cli) ns="$LAB_CLI" ;; srv) ns="$LAB_SRV" ;; tgt) ns="$LAB_TGT" ;; esac
    # Empty the output files now, not in the background child: a caller that
    # waits for a line in them must never read an earlier run's words.
    : >"$dir/$name.out"
    : >"$dir/$name.err"
    ip netns exec "$ns" "$@" >>"$dir/$name.out" 2>>"$dir/$name.err" </dev/null &
    record_pid "$name" $!
    echo $!
    ;;
  kill) load; stop_pid "${1:?name}" ;;
  *) die "unknown command $cmd" ;;
esac
