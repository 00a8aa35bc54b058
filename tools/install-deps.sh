#!/usr/bin/env bash
# Puts everything KELDRIX needs on a Debian 12 machine. Idempotent and quiet
# when all is there. Run as root (or through sudo).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang lld libclang-rt-14-dev clang-format clang-tidy ccache
  qt6-base-dev qt6-svg-dev libqt6sql6-sqlite qt6-webengine-dev qcoro-qt6-dev nlohmann-json3-dev libssl-dev
  qtkeychain-qt6-dev libsecret-1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  locales # locale sources: a test reads numbers under a comma-decimal locale
  # tunnel engines and the network tools the tunnel layers drive
  openvpn iproute2 iputils-ping procps psmisc
  strongswan-swanctl strongswan-charon charon-systemd libcharon-extra-plugins
  libcharon-extauth-plugins libstrongswan-standard-plugins strongswan-pki
  # tests: servers, PKI, Secret Service, display, fonts
  python3 openssl curl iperf3 dbus dbus-x11 gnome-keyring xvfb xauth libx11-dev
  libnss3-tools
  # the walk: accessibility bus and its Python binding, a tray host, screenshots
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 trayer python3-pil
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  # A nodejs build that bundles npm (e.g. NodeSource) conflicts with Debian's npm package.
  [[ "$p" == npm ]] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Pretendard faces the interface uses (OFL), from the npm registry.
fonts="$repo/.deps/node_modules/pretendard/dist/public/static/alternative"
if [[ ! -f "$fonts/Pretendard-SemiBold.ttf" ]]; then
  echo "installing: pretendard fonts"
  mkdir -p "$repo/.deps"
  npm install --silent --no-audit --no-fund --prefix "$repo/.deps" pretendard@1.3.9 >/dev/null
fi

# Only root and members of the group keldrix may use the tunnel host; the
# developer who ran this through sudo becomes one (effective at the next login).
getent group keldrix >/dev/null || groupadd --system keldrix
if [[ -n "${SUDO_USER:-}" && "${SUDO_USER}" != root ]] && ! id -nG "$SUDO_USER" | tr ' ' '\n' | grep -qx keldrix; then
  usermod -aG keldrix "$SUDO_USER"
  echo "added $SUDO_USER to the group keldrix: log in again to use the tunnel host"
fi

# The tunnel host runs as a systemd service where systemd runs.
if [[ -f "$repo/platform/tunneld/keldrix-tunneld.service" && -d /etc/systemd/system ]]; then
  install -m 0644 "$repo/platform/tunneld/keldrix-tunneld.service" /etc/systemd/system/keldrix-tunneld.service
fi
exit 0
