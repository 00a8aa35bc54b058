#!/bin/sh
# package-charon.sh ROOT DIR (root): the machine's own charon (/usr/lib/ipsec/charon, as its
# strongSwan unit starts it) with the machine's own /etc/strongswan.conf and strongswan.d plus what
# the package unpacked in ROOT puts there, after the package's ESP probe, as the unit's drop-in runs
# it. charon runs in a network namespace of its own (UDP 500/4500, routing table 220, ipsec0) and a
# mount namespace of its own: /run is a scratch tmpfs (charon's pid file and sockets, the probe's
# file) and /etc/resolv.conf a scratch copy. Checked: the plugins charon loaded (VICI stats), and an
# IKEv2 tunnel to a responder in a second namespace: the CHILD_SA installed, ipsec0 where ESP runs in
# userspace, a packet through the tunnel, the server's DNS in the tunnel host's file. DIR is made
# here and holds everything else.
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$1
dir=$2

# wait_for SECONDS COMMAND...
wait_for() {
    tries=$(($1 * 10))
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# The client side, inside its own network and mount namespaces.
if [ "${3:-}" = inside ]; then
    cp -a /etc/strongswan.d "$dir/strongswan.d"
    install -m 644 "$root/usr/share/keldrix/strongswan/keldrix.conf" "$dir/strongswan.d/keldrix.conf"
    mount --bind "$dir/strongswan.d" /etc/strongswan.d
    if [ -e /etc/resolv.conf ]; then
        cp /etc/resolv.conf "$dir/resolv.conf"
        cp /etc/resolv.conf "$dir/resolv.conf.before"
        mount --bind "$dir/resolv.conf" /etc/resolv.conf
    fi
    mount -t tmpfs -o mode=755 kx-package-run /run
    # The tunnel host's runtime folder, which its unit makes.
    mkdir -m 755 /run/keldrix-tunneld

    charon=""
    trap '[ -z "$charon" ] || kill "$charon" 2>/dev/null || true' EXIT
    trap 'exit 130' INT TERM
    start_charon() { # start_charon PROGRAM LOG: as its unit starts it, the probe first
        "$root/usr/lib/keldrix/charon-esp-probe" 2>>"$dir/probe.log"
        rm -f /run/charon.vici
        "$1" >"$2" 2>&1 &
        charon=$!
        wait_for 15 swanctl --stats || { cat "$2" >&2; fail "$1 did not come up"; }
    }
    stop_charon() {
        kill "$charon"
        wait "$charon" 2>/dev/null || true
        charon=""
    }
    plugins() { swanctl --stats 2>/dev/null | sed -n 's/^loaded plugins: //p'; }
    has_plugin() { echo " $1 " | grep -q " $2 "; }

    # strongswan-starter.service's charon, of the package strongswan-charon the package depends on.
    start_charon /usr/lib/ipsec/charon "$dir/charon.log"
    loaded=$(plugins)
    echo "loaded plugins: $loaded"
    # The machine's own set stays (stroke serves ipsec.conf), with all the tunnel host needs.
    missing=""
    for plugin in stroke vici kernel-netlink eap-identity eap-mschapv2 attr resolve; do
        has_plugin "$loaded" "$plugin" || missing="$missing $plugin"
    done
    if [ -f /run/keldrix-strongswan/libipsec.conf ]; then
        has_plugin "$loaded" kernel-libipsec || missing="$missing kernel-libipsec(the probe found no ESP)"
    else
        ! has_plugin "$loaded" kernel-libipsec || fail "charon loaded kernel-libipsec on a kernel with ESP"
    fi
    [ -z "$missing" ] || fail "charon lacks the plugins:$missing"

    SWANCTL_DIR="$dir/client-swanctl" swanctl --load-all --noprompt >"$dir/load.log" 2>&1 \
        || { cat "$dir/load.log" >&2; fail "swanctl --load-all"; }
    swanctl --initiate --child kx --timeout 30 >"$dir/initiate.log" 2>&1 \
        || { cat "$dir/initiate.log" "$dir/charon.log" >&2; fail "no IKEv2 tunnel to the responder"; }
    swanctl --list-sas >"$dir/sas" 2>/dev/null
    grep -q 'kx:.*INSTALLED' "$dir/sas" || { cat "$dir/sas" >&2; fail "the CHILD_SA is not installed"; }
    if has_plugin "$loaded" kernel-libipsec; then
        ip link show ipsec0 >/dev/null 2>&1 || fail "no ipsec0 with ESP in userspace"
    fi
    ping -c 1 -W 5 10.204.1.1 >"$dir/ping.log" 2>&1 || { cat "$dir/ping.log" >&2; fail "no packet through the tunnel"; }
    grep -q 10.205.0.53 /run/keldrix-tunneld/charon-dns.conf 2>/dev/null \
        || fail "the server's DNS did not reach the tunnel host's file"
    if [ -f "$dir/resolv.conf.before" ]; then
        cmp -s "$dir/resolv.conf" "$dir/resolv.conf.before" || fail "charon wrote /etc/resolv.conf"
    fi
    stop_charon

    # strongswan.service's charon-systemd reads charon's settings through its own section.
    start_charon /usr/sbin/charon-systemd "$dir/charon-systemd.log"
    loaded=$(plugins)
    if [ -f /run/keldrix-strongswan/libipsec.conf ]; then
        has_plugin "$loaded" kernel-libipsec || fail "charon-systemd did not load kernel-libipsec"
    fi
    has_plugin "$loaded" vici || fail "charon-systemd lacks vici"
    stop_charon

    # Without the probe's file the machine's own choice holds: Debian's says no.
    rm -f /run/keldrix-strongswan/libipsec.conf /run/charon.vici
    /usr/lib/ipsec/charon >"$dir/charon-kernel.log" 2>&1 &
    charon=$!
    wait_for 15 swanctl --stats || { cat "$dir/charon-kernel.log" >&2; fail "charon did not come up again"; }
    loaded=$(plugins)
    ! has_plugin "$loaded" kernel-libipsec || fail "kernel-libipsec loaded without the probe's file"
    has_plugin "$loaded" stroke || fail "charon lacks stroke"
    stop_charon
    echo "charon as packaged: plugins and an IKEv2 tunnel ok"
    exit 0
fi

for tool in /usr/lib/ipsec/charon /usr/sbin/charon-systemd /usr/sbin/swanctl /usr/bin/pki; do
    [ -x "$tool" ] || { echo "charon with the package's settings skipped: no $tool"; exit 77; }
done
mkdir -m 700 "$dir"
id=$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')
cli="kxpkg$id-c"
srv="kxpkg$id-s"
responder=""
cleanup() {
    if [ -n "$responder" ]; then
        kill "$responder" 2>/dev/null || true
        wait "$responder" 2>/dev/null || true
    fi
    ip netns del "$cli" 2>/dev/null || true
    ip netns del "$srv" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$cli"
ip netns add "$srv"
ip -n "$cli" link set lo up
ip -n "$srv" link set lo up
ip link add "kp$id-c" type veth peer name "kp$id-s"
ip link set "kp$id-c" netns "$cli"
ip link set "kp$id-s" netns "$srv"
ip -n "$cli" addr add 10.204.0.2/24 dev "kp$id-c"
ip -n "$srv" addr add 10.204.0.1/24 dev "kp$id-s"
ip -n "$cli" link set "kp$id-c" up
ip -n "$srv" link set "kp$id-s" up
# What the tunnel reaches: only the responder's side of it.
ip -n "$srv" addr add 10.204.1.1/32 dev lo

# The responder: a CA, the gateway's certificate for its address, EAP-MSCHAPv2 for the user.
sw="$dir/responder/swanctl"
mkdir -p "$sw/x509ca" "$sw/x509" "$sw/private" "$dir/client-swanctl/x509ca"
printf 'pki {\n  load = random nonce openssl pem pkcs1 x509 pubkey\n}\n' >"$dir/pki.conf"
(
    cd "$dir"
    export STRONGSWAN_CONF="$dir/pki.conf"
    pki --gen --type ecdsa --size 256 --outform pem >ca.key
    pki --self --ca --lifetime 2 --in ca.key --type ecdsa --dn 'C=XX, O=KELDRIX Test, CN=Package CA' --outform pem >ca.pem
    pki --gen --type ecdsa --size 256 --outform pem >gw.key
    pki --pub --in gw.key --type ecdsa | pki --issue --lifetime 2 --cacert ca.pem --cakey ca.key \
        --dn 'C=XX, O=KELDRIX Test, CN=10.204.0.1' --san 10.204.0.1 --flag serverAuth --flag ikeIntermediate \
        --outform pem >gw.pem
) || fail "pki"
cp "$dir/ca.pem" "$sw/x509ca/"
cp "$dir/ca.pem" "$dir/client-swanctl/x509ca/"
cp "$dir/gw.pem" "$sw/x509/"
cp "$dir/gw.key" "$sw/private/"
cat >"$dir/responder/strongswan.conf" <<EOF
charon {
  load_modular = no
  load = random nonce openssl kdf pem pkcs1 x509 revocation constraints pubkey kernel-libipsec kernel-netlink socket-default vici eap-identity eap-mschapv2 attr
  plugins {
    vici {
      socket = unix://$dir/responder/charon.vici
    }
  }
  filelog {
    log {
      path = $dir/responder/charon.log
      default = 1
      ike = 2
      flush_line = yes
    }
  }
}
swanctl {
  load = random nonce openssl pem pkcs1 x509 pubkey
  plugins {
    vici {
      socket = unix://$dir/responder/charon.vici
    }
  }
}
EOF
cat >"$sw/swanctl.conf" <<'EOF'
connections {
  gw {
    version = 2
    local_addrs = 10.204.0.1
    pools = vpool
    send_certreq = no
    local {
      auth = pubkey
      certs = gw.pem
      id = 10.204.0.1
    }
    remote {
      auth = eap-mschapv2
      eap_id = %any
    }
    children {
      net {
        local_ts = 10.204.1.0/24
      }
    }
  }
}
pools {
  vpool {
    addrs = 10.205.0.0/24
    dns = 10.205.0.53
  }
}
secrets {
  eap-user {
    id = kxuser
    secret = "kx-package-secret"
  }
}
EOF
# The client's side, loaded the way the tunnel host loads its connections: EAP-MSCHAPv2, the
# gateway's certificate checked against the CA, a virtual address and the server's DNS.
cat >"$dir/client-swanctl/swanctl.conf" <<'EOF'
connections {
  kx {
    version = 2
    remote_addrs = 10.204.0.1
    vips = 0.0.0.0
    local {
      auth = eap-mschapv2
      eap_id = kxuser
    }
    remote {
      auth = pubkey
      id = 10.204.0.1
    }
    children {
      kx {
        remote_ts = 10.204.1.0/24
      }
    }
  }
}
secrets {
  eap-kx {
    id = kxuser
    secret = "kx-package-secret"
  }
}
EOF

ip netns exec "$srv" env STRONGSWAN_CONF="$dir/responder/strongswan.conf" /usr/sbin/charon-systemd \
    >"$dir/responder.out" 2>&1 &
responder=$!
wait_for 15 test -S "$dir/responder/charon.vici" || { cat "$dir/responder.out" >&2; fail "the responder did not come up"; }
STRONGSWAN_CONF="$dir/responder/strongswan.conf" SWANCTL_DIR="$sw" swanctl --load-all --noprompt >"$dir/responder-load.log" 2>&1 \
    || { cat "$dir/responder-load.log" >&2; fail "the responder's connection did not load"; }

status=0
ip netns exec "$cli" unshare --mount --propagation private sh "$0" "$root" "$dir" inside || status=$?
[ "$status" -eq 0 ] || [ ! -f "$dir/responder/charon.log" ] || tail -n 40 "$dir/responder/charon.log" >&2
exit "$status"
