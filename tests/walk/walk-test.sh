#!/usr/bin/env bash
# The walk as a test: KELDRIX against the development service, as keldrix-demo inside the lab's client
# namespace, driven only through AT-SPI (tools/walk/walk.py checks each step's state and screenshot). The
# development service checks the client namespace is as before; this checks the machine's own routes, rules,
# DNS and tunnel processes are, and that nothing of the demo user is left running.
#   walk-test.sh KELDRIX DEVSERVICE_DIR SHOTS_DIR
set -uo pipefail
app="$1" devservice_dir="$2" shots="$3"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

skip() { echo "WalkNetnsTest skipped: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root (network namespaces, a tun device, the user keldrix-demo)"
for tool in ip openvpn Xvfb trayer setpriv dbus-run-session gnome-keyring-daemon swanctl; do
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
tunnel_processes() {
  for name in openvpn charon charon-systemd keldrix-tunneld; do pgrep -x "$name"; done | sort
}
machine_before="$(machine)"
tunnels_before="$(tunnel_processes)"

bash "$repo/tools/walk/demo-user.sh"
rm -rf "$shots"
install -d -o keldrix-demo -g keldrix-demo -m 0755 "$shots"

# Every step.
export KX_WALK_STEPS=""
status=0
KELDRIX_APP="$app" KELDRIX_BUILD_DIR="$(cd "$devservice_dir/../.." && pwd)" \
  bash "$repo/tools/devservice.sh" --check-restored -- bash "$repo/tools/walk/session.sh" walk "$shots" || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: the walk or the development service ended with $status (see above)"
fi

for _ in $(seq 100); do
  pgrep -u keldrix-demo >/dev/null || break
  sleep 0.1
done
if pgrep -u keldrix-demo >/dev/null; then
  echo "FAIL: processes of keldrix-demo outlived the session:"
  ps -o pid,comm,args -u keldrix-demo
  status=1
fi
if [[ "$(machine)" != "$machine_before" ]]; then
  echo "FAIL: the machine's routes, rules or DNS changed:"
  diff <(echo "$machine_before") <(machine)
  status=1
fi
# Others' tunnels may end meanwhile; none of this run may be left.
left="$(comm -13 <(echo "$tunnels_before") <(tunnel_processes))"
if [[ -n "$left" ]]; then
  echo "FAIL: tunnel processes left behind:"
  ps -o pid,comm,args -p "$(echo $left | tr ' ' ',')"
  status=1
fi
echo "screenshots: $(ls "$shots" | tr '\n' ' ')"
[[ $status -eq 0 ]] && echo "WalkNetnsTest: the walk passed; the machine is as before"
exit "$status"
