#!/usr/bin/env bash
# Runs a test program inside the client namespace of a fresh lab (lab.sh),
# with the lab's settings in the environment (LAB_*; LAB_SCRIPT is lab.sh),
# and tears the lab down afterwards. Without root or a needed tool the program
# runs as is, with KX_LAB_SKIP saying why, so it can skip cleanly.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"


reason=""
[[ $(id -u) == 0 ]] || reason="needs root (network namespaces)"
for tool in ip openvpn openssl python3 curl; do
  command -v "$tool" >/dev/null 2>&1 || reason="${reason:-missing tool: $tool}"
done
[[ -c /dev/net/tun ]] || reason="${reason:-no /dev/net/tun}"
if [[ -n "$reason" ]]; then
  KX_LAB_SKIP="$reason" exec "$@"
fi

dir="$(mktemp -d /tmp/kxlab.XXXXXX)"
cleanup() {
  bash "$here/lab.sh" down "$dir" >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! bash "$here/lab.sh" up "$dir" >"$dir/up.log" 2>&1; then
  cat "$dir/up.log" >&2
  echo "in-lab: the lab did not come up" >&2
  exit 1
fi
set -a
# shellcheck disable=SC1091
source "$dir/lab.env"
set +a
export LAB_SCRIPT="$here/lab.sh"
ip netns exec "$LAB_CLI" "$@"
