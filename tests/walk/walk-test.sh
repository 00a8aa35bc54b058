#!/usr/bin/env bash
# The walk as a test: KELDRIX against the development service, as keldrix-demo inside the lab's client
# namespace, driven only through AT-SPI (tools/walk/walk.py checks each step's state and screenshot). The
# development service checks the client namespace is as before; this checks the machine's own routes, rules
# and DNS are, and that no process of this run is left: everything the run starts (the tunnel host, openvpn,
# charon, the demo user's session) lives in the lab's namespaces, so what is left in them is this run's, and
# tunnels other runs on the machine start or end meanwhile are none of its business. The lab's namespaces must
# be gone too. The run must end by itself within LIMIT seconds, whichever steps it walks (every step when STEPS
# is empty): past that it is stopped and fails.
#   walk-test.sh KELDRIX DEVSERVICE_DIR SHOTS_DIR LIMIT [STEPS]
set -uo pipefail
app="$1" devservice_dir="$2" shots="$3" limit="$4" steps="${5:-}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

skip() { echo "walk test skipped: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root (network namespaces, a tun device, the user keldrix-demo)"
for tool in ip openvpn Xvfb trayer setpriv dbus-run-session gnome-keyring-daemon swanctl timeout; do
  command -v "$tool" >/dev/null 2>&1 || skip "missing tool: $tool"
done
[[ -c /dev/net/tun ]] || skip "no /dev/net/tun"
/usr/bin/python3 -c 'import pyatspi, PIL.ImageGrab' 2>/dev/null || skip "missing python3-pyatspi or python3-pil"

machine() {
  ip route show table all
  ip -6 route show table all
  ip rule
  echo "resolv.conf:"
  cat /etc/resolv.conf 2>/dev/null
}
machine_before="$(machine)"
run="$(mktemp -d /tmp/kxwalk.XXXXXX)"
holder=""
trap '[[ -z "$holder" ]] || kill "$holder" 2>/dev/null; rm -rf "$run"' EXIT

# Run inside the lab before the session: notes the lab's namespaces and holds them open with a process of its
# own (descriptors 3 to 5) until this script has looked into them, so no namespace made meanwhile by another run
# can take one of their numbers.
hold_lab() {
  printf '%s\n' "$LAB_CLI" "$LAB_SRV" "$LAB_TGT" >"$run/names"
  setsid sleep infinity 3<"/run/netns/$LAB_CLI" 4<"/run/netns/$LAB_SRV" 5<"/run/netns/$LAB_TGT" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$run/holder"
}
# The processes in this run's namespaces, but the holder. Compared by file identity (-ef), without a process
# per entry: on a busy machine that took a minute a pass.
left_in_lab() {
  local entry fd
  [[ -n "$holder" ]] || return 0
  for entry in /proc/[0-9]*; do
    [[ "${entry#/proc/}" == "$holder" ]] && continue
    for fd in 3 4 5; do
      if [[ "$entry/ns/net" -ef "/proc/$holder/fd/$fd" ]]; then
        echo "${entry#/proc/}"
        break
      fi
    done
  done
  return 0
}
export -f hold_lab
export run

bash "$repo/tools/walk/demo-user.sh"
rm -rf "$shots"
install -d -o keldrix-demo -g keldrix-demo -m 0755 "$shots"

export KX_WALK_STEPS="$steps"
echo "steps: ${steps:-every step}"
status=0
KELDRIX_APP="$app" KELDRIX_BUILD_DIR="$(cd "$devservice_dir/../.." && pwd)" \
  timeout --kill-after=120 "$limit" bash "$repo/tools/devservice.sh" --check-restored -- \
  bash -c 'hold_lab && exec bash "$0" walk "$1"' "$repo/tools/walk/session.sh" "$shots" || status=$?
holder="$(cat "$run/holder" 2>/dev/null)"
[[ -n "$holder" ]] || echo "note: the lab's namespaces were never noted; no check of what this run left"

if [[ $status -eq 124 || $status -eq 137 ]]; then
  echo "FAIL: the walk did not end by itself within $limit s; it was stopped"
elif [[ $status -ne 0 ]]; then
  echo "FAIL: the walk or the development service ended with $status (see above)"
fi

for _ in $(seq 100); do
  [[ -z "$(left_in_lab)" ]] && break
  sleep 0.1
done
left="$(left_in_lab)"
if [[ -n "$left" ]]; then
  echo "FAIL: processes of this run outlived the session:"
  ps -o pid,user,comm,args -p "$(paste -sd, <<<"$left")"
  status=1
fi
while read -r name; do
  if [[ -e "/run/netns/$name" ]]; then
    echo "FAIL: the lab's namespace $name outlived the session"
    status=1
  fi
done < <(cat "$run/names" 2>/dev/null)
if [[ "$(machine)" != "$machine_before" ]]; then
  echo "FAIL: the machine's routes, rules or DNS changed:"
  diff <(echo "$machine_before") <(machine)
  status=1
fi
echo "screenshots: $(ls "$shots" | tr '\n' ' ')"
[[ $status -eq 0 ]] && echo "walk test: the walk (${steps:-every step}) passed and ended; the machine is as before"
exit "$status"
